"""Documents for the tests of vestibar-view that run outside C++: the sample sets converted by the
built vestibar, and documents written byte by byte as the converter lays them out, with the
texts that a page or a spreadsheet could get wrong."""

import csv
import io
import os
import shutil
import subprocess

HEADER = (b"Date:     \xffStart:   Time:  Faxnumber/Fax-ID:" + b" " * 19 + b"Note:" + b" " * 12 +
          b"\x0b" + b" " * 27 + b"Filename/s:" + b" " * 42 + b"\x0b" + b"\xc4" * 80 + b"\r\n")


def padded(text, width):
    return text[:width].ljust(width, b" ")


def record_line(date, start, duration, remote, status, files):
    """A record line without its line end; the duration as written, 6 characters or 8 widened."""
    return (date + b"\xff" + start + b" " + duration + b" " + padded(remote, 27) + b" " * 9 +
            padded(status, 17) + padded(files, 53))


def paragraph(line):
    """The paragraph of a record line in the finished document, CR LF included."""
    mark = b"   " if line[130:133] == b"   " else b"..."
    return line[:80] + b"\x0b" + b" " * 27 + padded(line[80:130], 50) + mark + b"\r\n"


# Calls whose texts must reach a page and a spreadsheet as they are.
TRICKY_LINES = [
    record_line(b"1996-05-02", b"09:10:00", b"  61.0", b"<b>\"Q\" & 'R'</b>",
                b"R-OK 14400 A4 1DH", b"C:\\<script>alert(1)</script>&amp;.FAX"),
    record_line(b"1996-05-02", b"11:00:00", b" 125.0", b"FAX \"ZENTRALE\"", b"T-BUSY", b""),
    record_line(b"1996-05-03", b"08:15:00", b"   3.0", b"=SUM(A1:A9)", b"T-NOANSW", b"-1+2 _x0041_"),
    record_line(b"1996-06-30", b"23:59:00", b"%15315.0", b"+49 30 8812345", b"R-OK  9600 A4 1DN",
                b"C:\\VORN\\FAX\\F0000001.FAX C:\\VORN\\FAX\\F0000002.FAX C:\\X"),
    record_line(b"1996-07-01", b"00:00:00", b"   0.0", b"B\x9aRO SCHR\x99DER KG", b"V-OK",
                b"C:\\VORN\\VOICE\\\x84\x94\x81.VOC"),
    record_line(b"1996-07-04", b"12:00:00", b"  10.0", b"0211 334455", b"T-NOCARR", b"A,B\x07C"),
]


def tricky_document():
    """A finished document of the tricky calls with paragraphs that do not fit its layout among
    them: one split in two by a CR LF, a paragraph of one line, one holding markup."""
    paragraphs = [paragraph(line) for line in TRICKY_LINES]
    split = paragraphs[1]
    paragraphs[1] = split[:40] + b"\r\n" + split[40:]
    paragraphs.insert(3, b"just one line\r\n")
    paragraphs.insert(5, b"<i>&amp;</i>\x0b\"quoted\"\r\n")
    return HEADER + b"".join(paragraphs)


# The most characters a spreadsheet's cell holds.
LONGEST_CELL_TEXT = 32767


def long_document():
    """A finished document whose calls stand between two paragraphs that do not fit its layout,
    each one line of characters of one, two and three bytes in UTF-8 (A, \u00dc, \u2500) and
    blanks: one of 40,000 characters, more than a spreadsheet's cell holds, and one of exactly as
    many as a cell holds."""
    characters = b"A\x9a\xc4 "
    longer = characters * (40000 // len(characters))
    fitting = (characters * (LONGEST_CELL_TEXT // len(characters) + 1))[:LONGEST_CELL_TEXT]
    call = paragraph(TRICKY_LINES[0])
    return HEADER + call + longer + b"\r\n" + call + fitting + b"\r\n" + call


def unfinished_document():
    """What a run that did not finish leaves: the record lines, unsorted, the last one cut."""
    lines = [TRICKY_LINES[4], TRICKY_LINES[0], TRICKY_LINES[3], TRICKY_LINES[2]]
    return b"".join(line + b"\r\n" for line in lines) + TRICKY_LINES[5][:70]


def widest_document(calls=120):
    """A finished document whose calls fill every column the layout has: remote stations of 31
    characters, cut to the 27 that a line shows, some without a blank to break at; statuses of
    17 characters; file names of 50 characters and more, so that the second line ends in "...";
    durations widened to %10000.0 and more, which push the rest of the line two columns on; and
    letters of the code page's upper half."""
    remotes = [b"+49 (0)30 8812345-99 ZENTRALE K", b"M" * 31, b"STEUERBERATUNG K\x99HN & PARTNER",
               b"\xc4" * 31]
    durations = [b" 205.0", b"%15315.0", b"9999.9", b"%99999.0"]
    lines = []
    for n in range(calls):
        names = b"C:\\VORN\\FAX\\F%07d.FAX C:\\VORN\\FAX\\S%07d.FAX C:\\VORN\\X.FAX" % (n, n + 1)
        lines.append(record_line(b"19%02d-%02d-%02d" % (90 + n % 10, 1 + n % 12, 1 + n % 28),
                                 b"%02d:%02d:00" % (n % 24, n % 60), durations[n % 4],
                                 remotes[n % 4], b"R-OK 14400 A4 1DH" if n % 2 else
                                 b"T-NOANSW 9600 B4D", names))
    return HEADER + b"".join(paragraph(line) for line in lines)


def converted_sample(tools, folder, arguments):
    """The VESTIBAR.DOC that the built vestibar makes of the sample tool's logs."""
    shutil.rmtree(folder, ignore_errors=True)
    subprocess.run([tools.sample_logs] + arguments + [folder], check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run([tools.vestibar], cwd=folder, check=True, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL)
    return os.path.join(folder, "VESTIBAR.DOC")


def write(path, data):
    with open(path, "wb") as out:
        out.write(data)
    return path


def test_documents(tools, folder):
    """Name and files of each case: both sample sets, generated sets over ten years and a larger
    one, the tricky document, one of paragraphs longer than a spreadsheet's cell, the unfinished
    document, one of no calls, and all of them in one view."""
    os.makedirs(folder, exist_ok=True)
    samples = {
        "sample-2.23": converted_sample(tools, os.path.join(folder, "logs-2.23"),
                                        ["--generation", "2.23"]),
        "sample-3.00": converted_sample(tools, os.path.join(folder, "logs-3.00"),
                                        ["--generation", "3.00"]),
        "generated-2.23": converted_sample(
            tools, os.path.join(folder, "logs-generated-2.23"),
            ["--generation", "2.23", "--voice", "160", "--fax", "240"]),
        "generated-3.00": converted_sample(
            tools, os.path.join(folder, "logs-generated-3.00"),
            ["--generation", "3.00", "--voice", "120", "--fax-in", "160", "--fax-out", "120"]),
    }
    # More calls than one part of the page's table holds, so that sorting moves rows between
    # parts.
    samples["large"] = converted_sample(
        tools, os.path.join(folder, "logs-large"),
        ["--generation", "2.23", "--voice", "1200", "--fax", "1300", "--seed", "7"])
    tricky = write(os.path.join(folder, "TRICKY.DOC"), tricky_document())
    unfinished = write(os.path.join(folder, "UNFINISHED.DOC"), unfinished_document())
    empty = write(os.path.join(folder, "EMPTY.DOC"), HEADER)
    long = write(os.path.join(folder, "LONG.DOC"), long_document())
    cases = {name: [path] for name, path in samples.items()}
    cases["misfits"] = [tricky]
    cases["long-paragraphs"] = [long]
    cases["unfinished"] = [unfinished]
    cases["no-calls"] = [empty]
    cases["all"] = [samples["sample-2.23"], samples["sample-3.00"], tricky, unfinished]
    return cases


def csv_rows(tools, files):
    """The rows of vestibar-view --csv after its header row."""
    result = subprocess.run([tools.view, "--csv"] + files, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE)
    if result.returncode not in (0, 1) or not result.stdout:
        raise AssertionError("--csv failed: %s" % result.stderr.decode(errors="replace"))
    rows = list(csv.reader(io.StringIO(result.stdout.decode("utf-8"), newline="")))
    # Of several documents each row names its document in a last field.
    header = ["date", "start", "duration", "remote", "status", "files", "files_cut"]
    if rows[0] != header + (["document"] if len(files) > 1 else []):
        raise AssertionError("--csv header row: %r" % rows[0])
    return rows[1:]


def is_text_row(row):
    """A paragraph that does not fit: its text in the first field, the others of the call empty."""
    return all(field == "" for field in row[1:7])


def cell_text(text):
    """A text as a spreadsheet's cell holds it: whole where it fits, otherwise as much as leaves
    room for the mark of the cut, and the mark. Python counts characters as the spreadsheet does
    for the texts of a document, whose code page has no character beyond U+FFFF."""
    if len(text) <= LONGEST_CELL_TEXT:
        return text
    return text[:LONGEST_CELL_TEXT - 1] + "\u2026"


class Checks:
    """Gathers what went wrong, so that one run reports all of it."""

    def __init__(self):
        self.failures = []

    def expect(self, condition, message):
        if not condition:
            self.failures.append(message)
        return condition

    def equal(self, actual, expected, what):
        return self.expect(actual == expected, "%s: %s, expected %s"
                           % (what, shown(actual), shown(expected)))


def shown(value, longest=240):
    """A value for a message; a long one by its beginning, its length and its end."""
    text = repr(value)
    if len(text) <= longest:
        return text
    return "%s...(%d characters)...%s" % (text[:120], len(text), text[-60:])


def tools_from(arguments):
    class Tools:
        pass

    tools = Tools()
    tools.view = os.path.abspath(arguments.view)
    tools.vestibar = os.path.abspath(arguments.vestibar)
    tools.sample_logs = os.path.abspath(arguments.sample_logs)
    return tools
