#!/usr/bin/env python3
"""The page of vestibar-view --html in a real browser: Debian's chromium, headless.

For each document (both sample sets, generated sets, one with paragraphs that do not fit, an
unfinished run's, one of no calls, and all in one page; see view_documents.py) it checks that the table holds one row
per row of --csv with the same texts, that the chart has one bar group per month with calls,
that the filter box and sorting work, and that there is no script error and no request for
anything but the page itself. It leaves a screenshot, one of the print layout and a PDF print
on A4 and on Letter of each page in the output folder for a person to look at.

usage: view_page_test.py --view BIN --vestibar BIN --sample-logs BIN --out FOLDER
Exit status 0 when all holds, 1 when not, 77 (skipped) where chromium is missing.
"""

import argparse
import base64
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import browser_pipe  # noqa: E402
import view_documents  # noqa: E402

SKIPPED = 77

# The rows of the table as the DOM holds them: a call's six cells (the file names without the
# mark of their cut, and whether it is there), or a misfit's text.
ROWS_SCRIPT = """
Array.from(document.querySelectorAll('#calls .part tbody tr'))
  .map(row => {
    if (row.className === 'misfit') {
      return {misfit: row.querySelector('pre').textContent,
              mark: row.querySelector('.mark').textContent};
    }
    const cells = Array.from(row.cells);
    const files = cells[5];
    const cut = files.querySelector('.cut');
    const names = cut ? files.textContent.slice(0, -cut.textContent.length) : files.textContent;
    return {cells: cells.slice(0, 5).map(cell => cell.textContent).concat([names]),
            cut: cut !== null, count: cells.length};
  })
"""

CHART_SCRIPT = """
Array.from(document.querySelectorAll('svg.chart g.month')).map(group => ({
  month: group.dataset.month,
  bars: group.querySelectorAll('rect').length,
  title: group.querySelector('title').textContent}))
"""

# Types into the filter box and gives what it shows; each visible row must hold the text.
FILTER_SCRIPT = """
(async query => {
  const box = document.getElementById('filter');
  const settle = async done => {
    for (let waited = 0; !done() && waited < 5000; waited += 20) {
      await new Promise(next => setTimeout(next, 20));
    }
  };
  const shownText = () => document.getElementById('shown').textContent;
  box.value = query;
  box.dispatchEvent(new Event('input'));
  await settle(() => shownText() !== '');
  const rows = Array.from(document.querySelectorAll('#calls .part tbody tr'))
    .filter(row => row.cells.length === 6);
  const visible = rows.filter(row => !row.hidden);
  const wrong = visible.filter(row => !row.textContent.toLowerCase().includes(query.toLowerCase()))
    .length + rows.filter(row => row.hidden && row.textContent.toLowerCase()
    .includes(query.toLowerCase())).length;
  const shown = shownText();
  box.value = '';
  box.dispatchEvent(new Event('input'));
  await settle(() => shownText() === '');
  const back = rows.filter(row => !row.hidden).length;
  return {visible: visible.length, wrong: wrong, shown: shown, all: rows.length, back: back,
          toolsShown: !document.getElementById('tools').hidden};
})(%s)
"""

# Clicks the heading of a column twice and gives, after each click, the texts of that column's
# cells and of the column that orders its equal texts, document by document.
SORT_SCRIPT = """
((column, then) => {
  const button = document.querySelectorAll('#call-head th')[column].querySelector('button');
  const texts = () => Array.from(document.querySelectorAll('#calls .document'))
    .map(part => Array.from(part.querySelectorAll('.part tbody tr'))
      .filter(row => row.cells.length === 6)
      .map(row => [row.cells[column].textContent, then < 0 ? '' : row.cells[then].textContent]));
  button.click();
  const up = texts();
  button.click();
  const down = texts();
  return {up: up, down: down};
})(%d, %d)
"""

# The columns a click on a heading sorts, by their places: the durations by their number, the
# dates with their starts, the remote stations by their text in any letter case.
SORTS = [
    ("duration", 2, -1, lambda texts: float(texts[0])),
    ("date and start", 0, 1, lambda texts: texts[0] + " " + texts[1]),
    ("remote station", 3, -1, lambda texts: texts[0].lower()),
]

# The computed style of each cell of the first call's row and of each heading of the table.
COLUMN_STYLES_SCRIPT = """
(() => {
  const styled = cell => {
    const style = getComputedStyle(cell);
    return [style.textAlign, style.whiteSpace, /monospace/.test(style.fontFamily)];
  };
  const row = Array.from(document.querySelectorAll('#calls .part tbody tr'))
    .find(row => !row.classList.contains('misfit'));
  return {cells: row ? Array.from(row.cells).map(styled) : null,
          headings: Array.from(document.querySelectorAll('#call-head th')).map(styled)};
})()
"""

# How the stylesheet sets each column's cells: where they stand, whether they keep to one line,
# and whether in a monospace font. The headings stand as their cells do.
COLUMN_STYLES = [
    ("date", ["left", "nowrap", False]),
    ("start", ["left", "nowrap", False]),
    ("duration", ["right", "nowrap", False]),
    ("remote station", ["left", "normal", False]),
    ("status", ["left", "normal", False]),
    ("file names", ["left", "normal", True]),
]

# Where the lines of the heading break: the text before each break, whether it ends at a folder
# separator or a blank, and whether the part of the name it falls in is wider than the heading
# (which may then break within).
HEADING_BREAKS_SCRIPT = """
(() => {
  const heading = document.querySelector('h1');
  const breaks = [];
  const walker = document.createTreeWalker(heading, NodeFilter.SHOW_TEXT);
  let text = '', lastTop = null;
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    for (let i = 0; i < node.length; i++) {
      const range = document.createRange();
      range.setStart(node, i);
      range.setEnd(node, i + 1);
      const top = range.getClientRects()[0].top;
      if (lastTop !== null && top > lastTop + 2) {
        const part = node.parentElement;
        breaks.push({before: text, clean: /[\\/ ]$/.test(text),
                     partTooWide: part !== heading &&
                                  part.getBoundingClientRect().width >= heading.clientWidth - 1});
      }
      lastTop = top;
      text += node.data[i];
    }
  }
  return breaks;
})()
"""

# The colour of each result in the summary's table and of each status in the table of calls,
# with the colour that marks a failure.
COLOURS_SCRIPT = """
(() => {
  const probe = document.createElement('span');
  probe.style.color = 'var(--failed)';
  document.body.appendChild(probe);
  const failed = getComputedStyle(probe).color;
  probe.remove();
  const cells = Array.from(document.querySelectorAll(
    '.kinds tbody tr, #calls .part tbody tr:not(.misfit)')).map(row => {
    const kinds = row.closest('.kinds') !== null;
    const cell = kinds ? row.querySelector('.result') : row.cells[4];
    return {kind: kinds ? row.cells[0].textContent : row.cells[4].textContent.slice(0, 1),
            result: kinds ? cell.textContent : cell.textContent.replace(/^.-/, '').split(' ')[0],
            failed: getComputedStyle(cell).color === failed};
  });
  const caption = document.querySelector('.remotes caption').textContent;
  const stations = document.querySelectorAll('.remotes tbody td.remote').length;
  return {cells: cells, caption: caption, stations: stations};
})()
"""

FAX_KINDS = ("fax received", "fax sent", "R", "T")

A4 = (8.27, 11.69)
LETTER = (8.5, 11.0)


def expected_rows(rows):
    expected = []
    for row in rows:
        if view_documents.is_text_row(row):
            expected.append({"misfit": row[0]})
        else:
            expected.append({"cells": row[:6], "cut": row[6] == "yes"})
    return expected


def check_rows(checks, name, dom_rows, csv_rows):
    checks.equal(len(dom_rows), len(csv_rows), name + ": table rows against --csv rows")
    for index, (dom, row) in enumerate(zip(dom_rows, expected_rows(csv_rows))):
        where = "%s: row %d" % (name, index + 1)
        if "misfit" in row:
            checks.equal(dom.get("misfit"), row["misfit"], where + " (a misfit's text)")
            checks.expect("does not fit" in dom.get("mark", ""), where + ": misfit not marked")
        else:
            checks.equal(dom.get("count"), 6, where + " cells")
            checks.equal(dom.get("cells"), row["cells"], where)
            checks.equal(dom.get("cut"), row["cut"], where + " mark of cut file names")


def check_chart(checks, name, groups, csv_rows):
    calls = [row for row in csv_rows if not view_documents.is_text_row(row)]
    months = sorted({row[0][:7] for row in calls})
    checks.equal([group["month"] for group in groups], months, name + ": chart's month groups")
    total = 0
    for group in groups:
        checks.expect(group["bars"] >= 1, name + ": month %s without a bar" % group["month"])
        total += int(group["title"].split(": ")[1].split(" ")[0])
    checks.equal(total, len(calls), name + ": calls in the chart's months")


def check_heading(checks, name, browser):
    """A long path in the heading breaks after a folder separator or a blank, at any width."""
    for width in (1280, 794, 600):
        browser.call("Emulation.setDeviceMetricsOverride",
                     {"width": width, "height": 900, "deviceScaleFactor": 1, "mobile": False})
        for line_break in browser.evaluate(HEADING_BREAKS_SCRIPT):
            checks.expect(line_break["clean"] or line_break["partTooWide"],
                          "%s: at %d pixels the heading breaks after %r" %
                          (name, width, line_break["before"]))


def check_colours(checks, name, browser):
    """Only a fax whose result is not OK shows in the colour of a failure; the caption of the
    stations says how many the table shows."""
    shown = browser.evaluate(COLOURS_SCRIPT)
    for cell in shown["cells"]:
        failed = cell["kind"] in FAX_KINDS and cell["result"] != "OK"
        checks.equal(cell["failed"], failed,
                     "%s: %s %s in the colour of a failure" % (name, cell["kind"], cell["result"]))
    if shown["stations"] > 0:
        checks.expect("(%d of " % shown["stations"] in shown["caption"],
                      "%s: the caption of the stations: %r" % (name, shown["caption"]))


def check_quiet(checks, name, browser, url):
    """No script error, no console complaint (a blocked request makes one), no other request."""
    for event in browser.events:
        method, params = event["method"], event["params"]
        if method == "Runtime.exceptionThrown":
            checks.expect(False, "%s: script error: %s" % (name, params["exceptionDetails"]))
        elif method == "Runtime.consoleAPICalled" and params["type"] in ("error", "warning"):
            checks.expect(False, "%s: console %s: %s" % (name, params["type"], params["args"]))
        elif method == "Log.entryAdded" and params["entry"]["level"] in ("error", "warning"):
            checks.expect(False, "%s: browser log: %s" % (name, params["entry"]["text"]))
        elif method == "Network.requestWillBeSent":
            checks.equal(params["request"]["url"], url, name + ": a request")


def filter_queries(calls):
    """What the filter box is tried with: a remote station from the middle of the calls, a call's
    date, with which its row's text begins, and the month of the last call, which begins the rows
    of that month."""
    remotes = [row[3] for row in calls if row[3]]
    queries = [remotes[len(remotes) // 2] if remotes else "V-OK"]
    if calls:
        queries += [calls[len(calls) // 2][0], calls[-1][0][:7]]
    return queries


def check_script(checks, name, browser, csv_rows):
    calls = [row for row in csv_rows if not view_documents.is_text_row(row)]
    for query in filter_queries(calls):
        filtered = browser.evaluate(FILTER_SCRIPT % repr(query))
        checks.expect(filtered["toolsShown"], name + ": the script did not show the filter box")
        checks.equal(filtered["wrong"], 0, name + ": rows the filter %r got wrong" % query)
        if calls:
            checks.expect(filtered["visible"] >= 1, name + ": filter %r shows nothing" % query)
            checks.equal(filtered["shown"],
                         "%d of %d calls shown" % (filtered["visible"], len(calls)),
                         name + ": count the filter %r shows" % query)
        checks.equal(filtered["back"], filtered["all"],
                     name + ": rows back after the filter %r" % query)
    for column_name, column, then, key in SORTS:
        order = browser.evaluate(SORT_SCRIPT % (column, then))
        for body, texts in enumerate(order["up"]):
            values = [key(cell_texts) for cell_texts in texts]
            checks.equal(values, sorted(values),
                         name + ": document %d sorted by %s" % (body, column_name))
        for body, texts in enumerate(order["down"]):
            values = [key(cell_texts) for cell_texts in texts]
            checks.equal(values, sorted(values, reverse=True),
                         name + ": document %d sorted by %s, downwards" % (body, column_name))


def check_column_styles(checks, name, browser):
    """Each column's cells, and its heading, are set as the stylesheet says for that column."""
    shown = browser.evaluate(COLUMN_STYLES_SCRIPT)
    expected = [style for _, style in COLUMN_STYLES]
    if shown["cells"] is not None:
        checks.equal(shown["cells"], expected, name + ": the styles of a call's cells")
    checks.equal([style[0] for style in shown["headings"]], [style[0] for style in expected],
                 name + ": where the headings stand")


def keep_pictures(checks, name, browser, folder):
    """A screenshot, the print layout on screen, and PDF prints on A4 and Letter."""
    made = []
    height = browser.evaluate("document.documentElement.scrollHeight")
    for suffix, media, width in (("", "screen", 1280), ("-print", "print", 794)):
        browser.call("Emulation.setEmulatedMedia", {"media": media})
        browser.call("Emulation.setDeviceMetricsOverride",
                     {"width": width, "height": 900, "deviceScaleFactor": 1, "mobile": False})
        height = browser.evaluate("document.documentElement.scrollHeight")
        shot = browser.call("Page.captureScreenshot", {
            "format": "png", "captureBeyondViewport": True,
            "clip": {"x": 0, "y": 0, "width": width, "height": min(height, 4000), "scale": 1}})
        made.append(write_picture(folder, name + suffix + ".png", shot["data"], b"\x89PNG"))
    browser.call("Emulation.setEmulatedMedia", {"media": ""})
    for paper, (width, height) in (("a4", A4), ("letter", LETTER)):
        pdf = browser.call("Page.printToPDF", {
            "paperWidth": width, "paperHeight": height, "printBackground": True,
            "marginTop": 0.4, "marginBottom": 0.4, "marginLeft": 0.4, "marginRight": 0.4}, 120)
        made.append(write_picture(folder, "%s-%s.pdf" % (name, paper), pdf["data"], b"%PDF-"))
    for path, ok in made:
        checks.expect(ok, "%s: %s was not made" % (name, path))
    return [path for path, _ in made]


def write_picture(folder, file_name, data, signature):
    path = os.path.join(folder, file_name)
    content = base64.b64decode(data)
    with open(path, "wb") as out:
        out.write(content)
    return path, content.startswith(signature) and len(content) > 1000


def main():
    parser = argparse.ArgumentParser()
    for option in ("--view", "--vestibar", "--sample-logs", "--out"):
        parser.add_argument(option, required=True)
    arguments = parser.parse_args()
    chromium = browser_pipe.find_chromium()
    if chromium is None:
        print("SKIPPED: chromium is not installed; scripts/install-deps.sh installs it")
        return SKIPPED
    tools = view_documents.tools_from(arguments)
    out = os.path.abspath(arguments.out)
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    cases = view_documents.test_documents(tools, os.path.join(out, "documents"))
    # A document deep in folders of long names, as the page's heading shows it.
    deep = os.path.join(out, "documents", "a-folder-of-faxes-kept-for-years",
                        "archive-of-1996-and-1997-and-1998")
    os.makedirs(deep)
    cases["long-folder"] = [shutil.copy(cases["sample-2.23"][0], deep)]
    checks = view_documents.Checks()
    with browser_pipe.Browser(chromium) as browser:
        for name, files in cases.items():
            page = os.path.join(out, name + ".html")
            made = subprocess.run([tools.view, "--html", "-o", page] + files,
                                  stderr=subprocess.PIPE)
            if not checks.expect(made.returncode in (0, 1) and os.path.exists(page),
                                 "%s: no page: %s" % (name, made.stderr.decode())):
                continue
            csv_rows = view_documents.csv_rows(tools, files)
            url = "file://" + page
            browser.load(url)
            check_rows(checks, name, browser.evaluate(ROWS_SCRIPT), csv_rows)
            check_chart(checks, name, browser.evaluate(CHART_SCRIPT), csv_rows)
            check_colours(checks, name, browser)
            check_column_styles(checks, name, browser)
            # The pictures show the page as it opens, before the script's tools are used; the
            # large page's would only take long.
            pictures = [] if name == "large" else keep_pictures(checks, name, browser, out)
            check_script(checks, name, browser, csv_rows)
            check_heading(checks, name, browser)
            check_quiet(checks, name, browser, url)
            print("%s: %d rows; %s" % (name, len(csv_rows), ", ".join(pictures) or "no pictures"))
    for failure in checks.failures:
        print("FAILED: " + failure)
    print("%d pages checked in %s; %d failures" % (len(cases), chromium, len(checks.failures)))
    return 1 if checks.failures else 0


if __name__ == "__main__":
    sys.exit(main())
