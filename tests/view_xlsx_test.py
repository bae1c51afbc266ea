#!/usr/bin/env python3
"""The spreadsheet of vestibar-view --xlsx, read back with openpyxl (python3-openpyxl).

For each document (both sample sets, generated sets, one with tricky texts and paragraphs that do
not fit, one of paragraphs longer than a cell holds, an unfinished run's, one of no calls, and all
in one workbook) it checks the sheet against --csv row by row: the date a date, the start a time,
the duration a number, the other cells text, so that a remote such as +49 30 8812345 or
=SUM(A1:A9) stays what it is; a misfit's text in the first cell, cut where a cell holds less; no
text longer than a cell holds; the header row frozen and filtered.

With --zlib-view, a vestibar-view built with the Windows build's own workbook writer (over zlib),
its workbook of each document is checked so too and compared with libxlsxwriter's cell for cell
(compare_workbooks.py: values, types, number formats, fonts, column widths, the frozen header row
and the filter), so that neither writer drifts from the other unseen.

usage: view_xlsx_test.py --view BIN --vestibar BIN --sample-logs BIN [--zlib-view BIN] --out FOLDER
Exit status 0 when all holds, 1 when not, 77 (skipped) where openpyxl is missing or the build
has no --xlsx.
"""

import argparse
import datetime
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import compare_workbooks  # noqa: E402
import view_documents  # noqa: E402

SKIPPED = 77
HEADER = ["date", "start", "duration", "remote", "status", "files", "files_cut"]


def text_or_empty(value):
    """A text cell's text. The file holds each control character as _xHHHH_, as Excel does, and
    openpyxl 3.0 gives that form as it stands (while it reads _x005F_, the escaped underscore of
    a literal _xHHHH_), so the control characters are read here."""
    if value is None:
        return ""

    def control(found):
        code = int(found.group(1), 16)
        return chr(code) if code < 0x20 else found.group(0)

    return re.sub(r"_x([0-9A-Fa-f]{4})_", control, value)


def check_call(checks, where, cells, row):
    date, start, duration = cells[0], cells[1], cells[2]
    if checks.expect(isinstance(date.value, datetime.datetime), where + ": date is no date: %r"
                     % (date.value,)):
        checks.equal(date.value.date().isoformat(), row[0], where + " date")
        checks.equal(date.value.time(), datetime.time(0), where + " date's time")
        checks.equal(date.number_format, "yyyy-mm-dd", where + " date format")
    if checks.expect(isinstance(start.value, datetime.time), where + ": start is no time: %r"
                     % (start.value,)):
        checks.equal(start.value.isoformat(), row[1], where + " start")
        checks.equal(start.number_format, "hh:mm:ss", where + " start format")
    if checks.expect(start.data_type == "d" and duration.data_type == "n",
                     where + ": cell types %s %s" % (start.data_type, duration.data_type)):
        checks.equal(duration.value, float(row[2]), where + " duration")
    for column in range(3, 7):
        cell = cells[column]
        checks.expect(cell.value is None or cell.data_type == "s",
                      where + ": %s is no text: %r" % (HEADER[column], cell.value))
        checks.equal(text_or_empty(cell.value), row[column], where + " " + HEADER[column])


def check_workbook(checks, name, path, csv_rows, several):
    """Of several documents each row names its document in a last column, as --csv does."""
    import openpyxl

    workbook = openpyxl.load_workbook(path)
    checks.equal(workbook.sheetnames, ["Calls"], name + ": sheets")
    sheet = workbook["Calls"]
    checks.equal(sheet.freeze_panes, "A2", name + ": frozen panes")
    header = HEADER + (["document"] if several else [])
    checks.equal(sheet.auto_filter.ref, "A1:%s%d" % ("H" if several else "G", len(csv_rows) + 1),
                 name + ": autofilter")
    rows = list(sheet.iter_rows())
    checks.equal([cell.value for cell in rows[0]], header, name + ": header row")
    checks.expect(all(cell.font.b for cell in rows[0]), name + ": header row not bold")
    checks.equal(len(rows) - 1, len(csv_rows), name + ": rows against --csv rows")
    for number, (cells, row) in enumerate(zip(rows[1:], csv_rows), start=2):
        where = "%s: row %d" % (name, number)
        if view_documents.is_text_row(row):
            checks.equal(cells[0].value, view_documents.cell_text(row[0]),
                         where + " (a misfit's text)")
            checks.equal([cell.value for cell in cells[1:7]], [None] * 6, where + " after a misfit")
        else:
            check_call(checks, where, cells, row)
        if several:
            checks.equal(cells[7].value, row[7], where + " document")
    check_cell_lengths(checks, name, rows)


def check_cell_lengths(checks, name, rows):
    """No text holds more characters than a spreadsheet's cell."""
    for cells in rows:
        for cell in cells:
            if isinstance(cell.value, str):
                checks.expect(len(cell.value) <= view_documents.LONGEST_CELL_TEXT,
                              "%s: cell %s holds %d characters"
                              % (name, cell.coordinate, len(cell.value)))


def check_zlib_workbook(checks, view, name, files, path, csv_rows, out):
    """The zlib writer's workbook of the same files: checked against --csv as libxlsxwriter's is,
    and the same as libxlsxwriter's, cell for cell."""
    zlib_path = os.path.join(out, "zlib", name + ".xlsx")
    os.makedirs(os.path.dirname(zlib_path), exist_ok=True)
    made = subprocess.run([os.path.abspath(view), "--xlsx", "-o", zlib_path] + files,
                          stderr=subprocess.PIPE)
    if not checks.expect(made.returncode in (0, 1) and os.path.exists(zlib_path),
                         "%s: no workbook of the zlib writer: %s" % (name, made.stderr.decode())):
        return
    check_workbook(checks, name + " (zlib)", zlib_path, csv_rows, len(files) > 1)
    cells = compare_workbooks.compare(checks, name, path, zlib_path, writer="zlib writer's")
    print("%s: %d cells of the zlib writer's workbook alike" % (name, cells))


def main():
    parser = argparse.ArgumentParser()
    for option in ("--view", "--vestibar", "--sample-logs", "--out"):
        parser.add_argument(option, required=True)
    parser.add_argument("--zlib-view")
    arguments = parser.parse_args()
    try:
        import openpyxl  # noqa: F401
    except ImportError:
        print("SKIPPED: %s has no openpyxl; scripts/install-deps.sh installs python3-openpyxl"
              % sys.executable)
        return SKIPPED
    tools = view_documents.tools_from(arguments)
    out = os.path.abspath(arguments.out)
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    cases = view_documents.test_documents(tools, os.path.join(out, "documents"))
    checks = view_documents.Checks()
    for name, files in cases.items():
        path = os.path.join(out, name + ".xlsx")
        made = subprocess.run([tools.view, "--xlsx", "-o", path] + files, stderr=subprocess.PIPE)
        if made.returncode == 2 and not os.path.exists(path):
            print("SKIPPED: this build has no --xlsx: " + made.stderr.decode().strip())
            return SKIPPED
        if not checks.expect(made.returncode in (0, 1) and os.path.exists(path),
                             "%s: no workbook: %s" % (name, made.stderr.decode())):
            continue
        csv_rows = view_documents.csv_rows(tools, files)
        check_workbook(checks, name, path, csv_rows, len(files) > 1)
        print("%s: %d rows checked in %s" % (name, len(csv_rows), path))
        if arguments.zlib_view:
            check_zlib_workbook(checks, arguments.zlib_view, name, files, path, csv_rows, out)
    for failure in checks.failures:
        print("FAILED: " + failure)
    print("%d workbooks read back with openpyxl %s; %d failures"
          % (len(cases), openpyxl.__version__, len(checks.failures)))
    return 1 if checks.failures else 0


if __name__ == "__main__":
    sys.exit(main())
