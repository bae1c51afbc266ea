#!/usr/bin/env python3
"""The spreadsheet of the Windows vestibar-view (its own writer, over zlib) against the Linux one
(libxlsxwriter), read back with openpyxl cell for cell, for the documents that view_xlsx_test.py
checks: the sheet's name, the frozen header row, the autofilter, the column widths, and each
cell's value, type, number format and font; no Windows cell holds a longer text than a cell
holds. The Windows workbook must also be a sound zip.
Where LibreOffice stands (soffice), it reads both as a second reader, into CSV.

usage: compare_workbooks.py --view BIN --vestibar BIN --sample-logs BIN --windows-view EXE
                            --wine WINE --out FOLDER
Exit status 0 when the workbooks agree, 1 when not.
"""

import argparse
import os
import shutil
import subprocess
import sys
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import view_documents  # noqa: E402


def cell_facts(cell):
    return (cell.value, cell.data_type, cell.number_format, bool(cell.font.b),
            cell.border.bottom.style)


def compare(checks, name, linux_path, windows_path, writer="Windows"):
    """The workbook of the zlib writer (the Windows build's, or a Linux program built with it)
    against libxlsxwriter's; `writer` names the first in the messages. The number of cells
    compared."""
    import openpyxl

    with zipfile.ZipFile(windows_path) as archive:
        checks.equal(archive.testzip(), None, "%s: a damaged part of the %s zip" % (name, writer))
    linux = openpyxl.load_workbook(linux_path)
    windows = openpyxl.load_workbook(windows_path)
    checks.equal(windows.sheetnames, linux.sheetnames, name + ": sheets")
    ours, theirs = windows.worksheets[0], linux.worksheets[0]
    checks.equal(ours.freeze_panes, theirs.freeze_panes, name + ": frozen panes")
    checks.equal(ours.auto_filter.ref, theirs.auto_filter.ref, name + ": autofilter")
    checks.equal((ours.max_row, ours.max_column), (theirs.max_row, theirs.max_column),
                 name + ": rows and columns")
    for letter in "ABCDEFGH":
        checks.equal(ours.column_dimensions[letter].width, theirs.column_dimensions[letter].width,
                     "%s: width of column %s" % (name, letter))
    cells = 0
    for our_row, their_row in zip(ours.iter_rows(), theirs.iter_rows()):
        for our_cell, their_cell in zip(our_row, their_row):
            cells += 1
            checks.equal(cell_facts(our_cell), cell_facts(their_cell),
                         "%s: cell %s" % (name, their_cell.coordinate))
            if isinstance(our_cell.value, str):
                checks.expect(len(our_cell.value) <= view_documents.LONGEST_CELL_TEXT,
                              "%s: the %s cell %s holds %d characters"
                              % (name, writer, our_cell.coordinate, len(our_cell.value)))
    return cells


def libreoffice_csv(path, out):
    """The sheet as LibreOffice reads it, or None where LibreOffice is not installed."""
    soffice = shutil.which("soffice")
    if soffice is None:
        return None
    os.makedirs(out, exist_ok=True)
    subprocess.run([soffice, "--headless", "--convert-to", "csv", "--outdir", out, path],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300,
                   env=dict(os.environ, HOME=out))
    made = os.path.join(out, os.path.splitext(os.path.basename(path))[0] + ".csv")
    with open(made, "rb") as text:
        return text.read()


def main():
    parser = argparse.ArgumentParser()
    for option in ("--view", "--vestibar", "--sample-logs", "--windows-view", "--wine", "--out"):
        parser.add_argument(option, required=True)
    arguments = parser.parse_args()
    tools = view_documents.tools_from(arguments)
    out = os.path.abspath(arguments.out)
    shutil.rmtree(out, ignore_errors=True)
    for system in ("linux", "windows", "libreoffice-linux", "libreoffice-windows"):
        os.makedirs(os.path.join(out, system))
    cases = view_documents.test_documents(tools, os.path.join(out, "documents"))
    checks = view_documents.Checks()
    second_reader = shutil.which("soffice") is not None
    for name, files in cases.items():
        linux_path = os.path.join(out, "linux", name + ".xlsx")
        windows_path = os.path.join(out, "windows", name + ".xlsx")
        for command, path in (([tools.view], linux_path),
                              ([arguments.wine, arguments.windows_view], windows_path)):
            made = subprocess.run(command + ["--xlsx", "-o", path] + files,
                                  stdin=subprocess.DEVNULL, stderr=subprocess.PIPE)
            checks.expect(made.returncode in (0, 1) and os.path.exists(path),
                          "%s: no workbook from %s: %s"
                          % (name, command[-1], made.stderr.decode(errors="replace")))
        if not (os.path.exists(linux_path) and os.path.exists(windows_path)):
            continue
        try:
            cells = compare(checks, name, linux_path, windows_path)
        except Exception as error:  # a workbook that cannot be read at all
            checks.expect(False, "%s: cannot be read: %s" % (name, error))
            continue
        if second_reader:
            checks.equal(libreoffice_csv(windows_path, os.path.join(out, "libreoffice-windows")),
                         libreoffice_csv(linux_path, os.path.join(out, "libreoffice-linux")),
                         name + ": LibreOffice's CSV")
        print("%s: %d cells alike" % (name, cells))
    for failure in checks.failures[:40]:
        print("FAILED: " + failure)
    print("%d workbooks compared cell for cell%s; %d differences"
          % (len(cases), " and read by LibreOffice" if second_reader else
             " (no LibreOffice here to read them too)", len(checks.failures)))
    return 1 if checks.failures else 0


if __name__ == "__main__":
    sys.exit(main())
