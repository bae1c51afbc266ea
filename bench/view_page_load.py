#!/usr/bin/env python3
"""Loads a page in headless chromium several times and prints the median times, in seconds:
  load=S      navigation start to the end of the load event
  layout=S    navigation start to the end of the first layout of the whole page after it
  paint=S     navigation start to the first contentful paint
usage: view_page_load.py PAGE [ROUNDS]"""

import os
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))

import browser_pipe  # noqa: E402

TIMES = """
new Promise(done => requestAnimationFrame(() => {
  document.documentElement.getBoundingClientRect();
  const laidOut = performance.now();
  const navigation = performance.getEntriesByType('navigation')[0];
  const paint = performance.getEntriesByName('first-contentful-paint')[0];
  done({load: navigation.loadEventEnd, layout: laidOut, paint: paint ? paint.startTime : -1,
        rows: document.querySelectorAll('#calls .part tbody tr').length});
}))
"""


def main():
    page = os.path.abspath(sys.argv[1])
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    chromium = browser_pipe.find_chromium()
    if chromium is None:
        sys.exit("chromium is not installed; scripts/install-deps.sh installs it")
    results = []
    with browser_pipe.Browser(chromium) as browser:
        for _ in range(rounds + 1):
            browser.load("file://" + page, timeout=120)
            results.append(browser.evaluate(TIMES, timeout=120))
    counted = results[1:]  # the first load warms the browser up
    median = {key: statistics.median(result[key] for result in counted) / 1000
              for key in ("load", "layout", "paint")}
    print("load=%.2f layout=%.2f paint=%.2f rows=%d" %
          (median["load"], median["layout"], median["paint"], counted[0]["rows"]))


if __name__ == "__main__":
    main()
