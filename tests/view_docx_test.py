#!/usr/bin/env python3
"""The Word document of vestibar-view --docx, read back and laid out by the programs that open it.

For each document (both sample sets, generated sets of hundreds of calls and one of 2500, one
with paragraphs that do not fit, one of paragraphs longer than a page, an unfinished run's, one
of no calls, one whose calls fill every column, and all in one file; see view_documents.py) the
file is made with SOURCE_DATE_EPOCH set, and one reader checks it:

  --reader python-docx  python3-docx reads it back: one section per document, one paragraph per
                        call (and per paragraph that does not fit) with the text view's lines of
                        it, kept together; each section's page header with the document's name,
                        the span of its calls and its header paragraph, the footer's page fields;
                        Courier New at 9 pt on every run, the font table's monospace family; A4
                        in portrait with 15 mm margins at the sides; the title and the time in
                        the properties; the same bytes when made twice
  --reader libreoffice  LibreOffice's Writer, headless, converts it to text, which must hold the
                        text view's lines of the calls, and to PDF, in which every line of a call
                        stands whole on a line of its own and every page shows the page header
                        and "Page N of M"; the same on Letter paper
  --reader abiword      AbiWord converts it to PDF, in which every line of a call stands whole on
                        a line of its own, on A4 and on Letter paper (but a line with U+FFFD,
                        which AbiWord draws as a box of its code)

A text that XML cannot hold is U+FFFD in the document: the text view's control characters count
as that. pdftotext gives the lines of a PDF as they stand on the page (-layout), so that a line
of a call that the word processor wrapped shows as two. The PDFs stay in the output folder for a person to look at.

usage: view_docx_test.py --reader READER --view BIN --vestibar BIN --sample-logs BIN --out FOLDER
Exit status 0 when all holds, 1 when not, 77 (skipped) where the reader or pdftotext is missing.
"""

import argparse
import datetime
import os
import re
import shutil
import subprocess
import sys
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import view_documents  # noqa: E402

SKIPPED = 77
EPOCH = 1700000000  # 2023-11-14 22:13:20 UTC
NO_CALLS = "The document holds no calls."
UNFINISHED = ("Left by a vestibar run that did not finish: the calls are unsorted and have no "
              "header; run vestibar again in its folder.")
A4 = (11906, 16838)  # twips
LETTER = (12240, 15840)


def shown_in_xml(text):
    """The text view's text as the Word document holds it: a control character as U+FFFD."""
    return re.sub("[\x00-\x1f\x7f-\x9f]", "\ufffd", text)


class Paragraph:
    def __init__(self, lines, call):
        self.lines = [shown_in_xml(line) for line in lines]
        self.call = call

    @property
    def text(self):
        return "\n".join(self.lines)


class Expected:
    """What the Word document of one file holds, from the text view and the CSV of that file."""

    def __init__(self, tools, path):
        self.name = path
        view = subprocess.run([tools.view, path], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        lines = view.stdout.decode("utf-8").split("\n")[:-1]
        rows = view_documents.csv_rows(tools, [path])
        self.finished = bool(lines) and lines[0].startswith("Date:")
        self.header = lines[:3] if self.finished else []
        body = lines[3:] if self.finished else lines
        self.paragraphs = []
        dates = []
        for row in rows:
            misfit = view_documents.is_text_row(row)
            count = row[0].count("\n") + 1 if misfit else 2
            self.paragraphs.append(Paragraph(body[:count], not misfit))
            body = body[count:]
            if not misfit:
                dates.append(row[0])
        if body:
            raise AssertionError("%s: text lines beyond its CSV rows: %r" % (path, body[:3]))
        if dates:
            self.title = "%s: %d call%s from %s to %s" % (path, len(dates), "" if len(dates) == 1
                                                          else "s", min(dates), max(dates))
        else:
            self.title = path + ": no calls"
        self.header_paragraphs = [self.title, Paragraph(self.header, False).text
                                  if self.finished else UNFINISHED]
        self.dates = dates

    def body_texts(self):
        return [paragraph.text for paragraph in self.paragraphs] or [NO_CALLS]

    def call_lines(self):
        return [line for paragraph in self.paragraphs if paragraph.call
                for line in paragraph.lines]


def make_docx(tools, files, path):
    """The Word document of the files, every copy of a call kept (--all), so that each section
    holds its own file's paragraphs, as the expectations of each file have them."""
    environment = dict(os.environ, SOURCE_DATE_EPOCH=str(EPOCH))
    made = subprocess.run([tools.view, "--docx", "--all", "-o", path] + files,
                          stderr=subprocess.PIPE, env=environment)
    if made.returncode not in (0, 1) or not os.path.exists(path):
        raise AssertionError("no Word document of %s: %s" % (files, made.stderr.decode()))


def with_page_size(path, out, size):
    """A copy of the Word document with another page size for every section."""
    with zipfile.ZipFile(path) as source, zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as copy:
        for entry in source.infolist():
            data = source.read(entry)
            if entry.filename == "word/document.xml":
                data = data.replace(b'<w:pgSz w:w="%d" w:h="%d"/>' % A4,
                                    b'<w:pgSz w:w="%d" w:h="%d"/>' % size)
            copy.writestr(entry, data)


# ---------------------------------------------------------------------------------------------
# python3-docx

def check_python_docx(checks, name, path, expected):
    import docx
    from docx.shared import Pt, Twips

    document = docx.Document(path)
    sections = document.sections
    checks.equal(len(sections), len(expected), name + ": sections")
    body = [paragraph.text for paragraph in document.paragraphs]
    checks.equal(body, [text for file in expected for text in file.body_texts()],
                 name + ": the paragraphs of the calls")
    for paragraph in document.paragraphs:
        checks.expect(paragraph.style.name == "Call"
                      and paragraph.style.paragraph_format.keep_together,
                      "%s: paragraph %r not in the style that keeps a call together"
                      % (name, paragraph.text[:40]))
    runs = [run for paragraph in document.paragraphs for run in paragraph.runs]
    for number, (section, file) in enumerate(zip(sections, expected), start=1):
        where = "%s: section %d" % (name, number)
        checks.equal([paragraph.text for paragraph in section.header.paragraphs],
                     file.header_paragraphs, where + " page header")
        footer = section.footer._element.xml
        checks.expect(re.search(r'w:instr=" PAGE ".*w:instr=" NUMPAGES "', footer, re.S),
                      where + ": no fields of the page and the pages in the footer")
        checks.equal("".join(run.text for run in section.footer.paragraphs[0].runs),
                     "Page  of ", where + " footer's text around its fields")
        checks.equal((section.page_width, section.page_height), (Twips(A4[0]), Twips(A4[1])),
                     where + " page size")
        checks.equal((section.left_margin, section.right_margin), (Twips(850), Twips(850)),
                     where + " side margins")
        checks.equal(section.orientation, docx.enum.section.WD_ORIENT.PORTRAIT,
                     where + " orientation")
        for part in (section.header, section.footer):
            runs += [run for paragraph in part.paragraphs for run in paragraph.runs]
    for run in runs:
        if not checks.expect((run.font.name, run.font.size) == ("Courier New", Pt(9)),
                             "%s: run %r in %s at %s" % (name, run.text[:30], run.font.name,
                                                         run.font.size)):
            break
    with zipfile.ZipFile(path) as archive:
        fonts = archive.read("word/fontTable.xml").decode()
    checks.expect('<w:font w:name="Courier New">' in fonts and '<w:family w:val="modern"/>' in fonts
                  and '<w:pitch w:val="fixed"/>' in fonts,
                  name + ": no monospace family for Courier New in the font table")
    properties = document.core_properties
    dates = [date for file in expected for date in file.dates]
    title = ", ".join(file.name for file in expected)
    if dates:
        title += ": calls %s to %s" % (min(dates), max(dates))
    checks.equal(properties.title, title, name + ": title")
    made = datetime.datetime.utcfromtimestamp(EPOCH)
    checks.equal((properties.created, properties.modified), (made, made), name + ": time")
    return len(runs)


# ---------------------------------------------------------------------------------------------
# PDF and text of the word processors

def pdf_pages(path):
    """The lines of each page as pdftotext lays them out by where they stand, blanks between words
    made one."""
    text = subprocess.run(["pdftotext", "-layout", "-enc", "UTF-8", path, "-"], check=True,
                          stdout=subprocess.PIPE).stdout.decode("utf-8")
    return [[" ".join(line.split()) for line in page.split("\n") if line.strip()]
            for page in text.split("\f")[:-1]]


def page_size(path):
    info = subprocess.run(["pdfinfo", path], check=True, stdout=subprocess.PIPE).stdout.decode()
    found = re.search(r"Page size:\s+([\d.]+) x ([\d.]+) pts", info)
    return round(float(found.group(1))), round(float(found.group(2)))


def check_unwrapped(checks, where, pages, expected, glyphless=""):
    """Every line of every call stands whole on one line of the PDF, in the order of the calls;
    but a line that holds a character of `glyphless`, which the reader draws as a box of small
    letters that pdftotext reads as lines of their own."""
    lines = [line for page in pages for line in page]
    at = 0
    checked = 0
    for file in expected:
        for line in file.call_lines():
            wanted = " ".join(line.split())
            if not wanted or any(character in glyphless for character in wanted):
                continue
            found = next((i for i in range(at, len(lines)) if lines[i] == wanted), None)
            if not checks.expect(found is not None,
                                 "%s: the line %r does not stand whole on a line of its own; near "
                                 "it: %r" % (where, wanted, lines[at:at + 3])):
                return checked
            at = found + 1
            checked += 1
    return checked


def check_headers_and_footers(checks, where, pages, expected):
    """Each page begins with its document's page header, whose lines of the header paragraph
    stand whole on lines of their own, and ends with "Page N of M". The rest of the page header
    may wrap where the page ends it (at a blank or a hyphen): it is compared without blanks."""
    def words(file):
        return "".join("".join(paragraph.split()) for paragraph in file.header_paragraphs)

    file_index = 0
    for number, page in enumerate(pages, start=1):
        text = "".join("".join(page).split())
        if not text.startswith(words(expected[file_index])) and file_index + 1 < len(expected):
            file_index += 1  # the next document's section begins on a new page
        file = expected[file_index]
        checks.expect(text.startswith(words(file)), "%s: page %d begins %r, not with its page "
                      "header %r" % (where, number, text[:160], words(file)[:160]))
        for line in file.header:
            checks.expect(" ".join(line.split()) in page[:8],
                          "%s: page %d: the header's line %r does not stand whole on a line of "
                          "its own" % (where, number, line))
        checks.equal(page[-1], "Page %d of %d" % (number, len(pages)),
                     "%s: page %d footer" % (where, number))


def libreoffice(arguments, folder, files):
    soffice = shutil.which("soffice")
    profile = "file://" + os.path.join(folder, "profile")
    result = subprocess.run([soffice, "-env:UserInstallation=" + profile, "--headless",
                             "--convert-to"] + arguments + ["--outdir", folder] + files,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=900)
    return result.stdout.decode(errors="replace")


def check_libreoffice(checks, out, made):
    folder = os.path.join(out, "libreoffice")
    os.makedirs(folder, exist_ok=True)
    letters = []
    for name in ("widest", "sample-2.23"):
        letter = os.path.join(out, name + "-letter.docx")
        with_page_size(made[name][0], letter, LETTER)
        letters.append(letter)
    paths = [path for path, _ in made.values()]
    log = libreoffice(["txt:Text (encoded):UTF8"], folder, paths)
    log += libreoffice(["pdf"], folder, paths + letters)
    for name, (path, expected) in made.items():
        base = os.path.join(folder, os.path.splitext(os.path.basename(path))[0])
        if not checks.expect(os.path.exists(base + ".txt") and os.path.exists(base + ".pdf"),
                             "%s: LibreOffice made no text or PDF of it: %s" % (name, log[-400:])):
            continue
        with open(base + ".txt", encoding="utf-8-sig") as text:
            lines = text.read().split("\n")
        wanted = [line for file in expected for text in file.body_texts()
                  for line in text.split("\n")]
        checks.equal(lines[:len(wanted)], wanted, name + ": LibreOffice's text")
        checks.expect(all(line == "" for line in lines[len(wanted):]),
                      name + ": LibreOffice's text goes on: %r" % lines[len(wanted):][:3])
        pages = pdf_pages(base + ".pdf")
        checks.equal(page_size(base + ".pdf"), (595, 842), name + ": LibreOffice's page")
        calls = check_unwrapped(checks, name + " in LibreOffice's PDF", pages, expected)
        check_headers_and_footers(checks, name + " in LibreOffice's PDF", pages, expected)
        print("%s: %d pages, %d lines of calls whole in %s.pdf" % (name, len(pages), calls, base))
    for letter, name in zip(letters, ("widest", "sample-2.23")):
        pdf = os.path.join(folder, os.path.splitext(os.path.basename(letter))[0] + ".pdf")
        if checks.expect(os.path.exists(pdf), "%s on Letter: no PDF" % name):
            checks.equal(page_size(pdf), (612, 792), name + ": LibreOffice's Letter page")
            check_unwrapped(checks, name + " on Letter in LibreOffice's PDF", pdf_pages(pdf),
                            made[name][1])


def check_abiword(checks, out, made):
    folder = os.path.join(out, "abiword")
    os.makedirs(folder, exist_ok=True)
    jobs = [(name, path, expected, (595, 842)) for name, (path, expected) in made.items()]
    for name in ("widest", "sample-2.23"):
        letter = os.path.join(out, name + "-letter.docx")
        with_page_size(made[name][0], letter, LETTER)
        jobs.append((name + " on Letter", letter, made[name][1], (612, 792)))
    for name, path, expected, size in jobs:
        pdf = os.path.join(folder, os.path.splitext(os.path.basename(path))[0] + ".pdf")
        result = subprocess.run(["abiword", "--to=pdf", "-o", pdf, path], stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, timeout=600,
                                env=dict(os.environ, HOME=folder))
        if not checks.expect(os.path.exists(pdf), "%s: AbiWord made no PDF: %s"
                             % (name, result.stdout.decode(errors="replace")[-400:])):
            continue
        checks.equal(page_size(pdf), size, name + ": AbiWord's page")
        # AbiWord takes no other font for a character that Liberation Mono lacks, such as the
        # U+FFFD of a control character: it draws a box of the character's code.
        calls = check_unwrapped(checks, name + " in AbiWord's PDF", pdf_pages(pdf), expected,
                                glyphless="\ufffd")
        print("%s: %d lines of calls whole in %s" % (name, calls, pdf))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--reader", required=True, choices=("python-docx", "libreoffice",
                                                            "abiword"))
    for option in ("--view", "--vestibar", "--sample-logs", "--out"):
        parser.add_argument(option, required=True)
    arguments = parser.parse_args()
    if arguments.reader == "python-docx":
        try:
            import docx  # noqa: F401
        except ImportError:
            print("SKIPPED: %s has no docx; scripts/install-deps.sh installs python3-docx"
                  % sys.executable)
            return SKIPPED
    else:
        program = {"libreoffice": "soffice", "abiword": "abiword"}[arguments.reader]
        for tool, package in ((program, {"soffice": "libreoffice-writer-nogui",
                                         "abiword": "abiword"}[program]),
                              ("pdftotext", "poppler-utils"), ("pdfinfo", "poppler-utils")):
            if shutil.which(tool) is None:
                print("SKIPPED: no %s here; scripts/install-deps.sh installs %s" % (tool, package))
                return SKIPPED
    tools = view_documents.tools_from(arguments)
    out = os.path.abspath(arguments.out)
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    cases = view_documents.test_documents(tools, os.path.join(out, "documents"))
    cases["widest"] = [view_documents.write(os.path.join(out, "documents", "WIDEST.DOC"),
                                            view_documents.widest_document())]
    checks = view_documents.Checks()
    made = {}
    for name, files in cases.items():
        path = os.path.join(out, name + ".docx")
        make_docx(tools, files, path)
        made[name] = (path, [Expected(tools, file) for file in files])
    if arguments.reader == "python-docx":
        for name, (path, expected) in made.items():
            runs = check_python_docx(checks, name, path, expected)
            again = os.path.join(out, name + "-again.docx")
            make_docx(tools, cases[name], again)
            with open(path, "rb") as first, open(again, "rb") as second:
                checks.expect(first.read() == second.read(),
                              name + ": other bytes the second time, with SOURCE_DATE_EPOCH set")
            print("%s: %d paragraphs and %d runs read back from %s"
                  % (name, sum(len(file.body_texts()) for file in expected), runs, path))
    elif arguments.reader == "libreoffice":
        check_libreoffice(checks, out, made)
    else:
        check_abiword(checks, out, made)
    for failure in checks.failures[:40]:
        print("FAILED: " + failure)
    print("%d Word documents checked with %s; %d failures"
          % (len(made), arguments.reader, len(checks.failures)))
    return 1 if checks.failures else 0


if __name__ == "__main__":
    sys.exit(main())
