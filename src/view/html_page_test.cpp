#include "view/html_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/test_text.h"
#include "view/html_text.h"

namespace vestibar {
namespace {

using testing::countOf;

CallEntry call(std::string date, std::string remote, std::string status, std::string files,
               bool filesCut = false) {
  CallEntry entry;
  entry.date = std::move(date);
  entry.start = "09:10:00";
  entry.duration = "205.0";
  entry.remote = std::move(remote);
  entry.status = std::move(status);
  entry.files = std::move(files);
  entry.filesCut = filesCut;
  return entry;
}

std::string pageOf(const std::vector<DocumentEntries>& documents) {
  return htmlPage(documents, summarize(documents), "2.00");
}

// The call rows of the page's table: each begins with "<tr class=" and a kind.
std::size_t callRowsIn(std::string_view page) {
  const std::string_view table = page.substr(page.find("<table class=\"calls\" id=\"call-head\""));
  return countOf(table, "<tr class=\"v") + countOf(table, "<tr class=\"r") +
         countOf(table, "<tr class=\"t") + countOf(table, "<tr class=\"o");
}

TEST(HtmlPageTest, RemoteAndFileNamesCannotBreakThePage) {
  DocumentEntries document;
  document.name = "A&B <1>.DOC";
  document.rows.emplace_back(
      call("1996-03-11", "<b>\"Q\" & 'R'", "R-OK 14400 A4 1DH", "C:\\<script>x</script>", true));
  document.rows.emplace_back(call("1996-04-01", "+49 30 8812345", "T-BUSY", "X&amp;Y"));
  document.rows.emplace_back(MisfitEntry{"</pre><i>\x0B\x0B\x0B\x0B", "it has 5 lines, not 2", 4});
  const std::string page = pageOf({document});

  for (const char* raw : {"<b>", "<script>x", "X&amp;Y", "</pre><i>", "<1>"}) {
    EXPECT_EQ(page.find(raw), std::string::npos) << raw;
  }
  EXPECT_NE(page.find("<h1><span class=\"part-of-name\">A&amp;B </span><span "
                      "class=\"part-of-name\">&lt;1&gt;.DOC</span></h1>"),
            std::string::npos);
  EXPECT_NE(page.find("<td>&lt;b&gt;&quot;Q&quot; &amp; &#39;R&#39;<td class=st>"),
            std::string::npos);
  EXPECT_NE(page.find("<td class=fn>C:\\&lt;script&gt;x&lt;/script&gt;<span class=\"cut\">"),
            std::string::npos);
  EXPECT_NE(page.find("<td class=fn>X&amp;amp;Y</tr>"), std::string::npos);
  EXPECT_NE(page.find("<p class=\"mark\">Paragraph 4 does not fit the document layout: it has 5 "
                      "lines, not 2</p><pre>\n&lt;/pre&gt;&lt;i&gt;\n\n\n\n</pre>"),
            std::string::npos);
  EXPECT_EQ(callRowsIn(page), 2u);
  EXPECT_EQ(countOf(page, "<tr class=\"misfit\">"), 1u);
}

TEST(HtmlPageTest, PageAsksForNothingFromOutside) {
  DocumentEntries document;
  document.name = "VESTIBAR.DOC";
  document.rows.emplace_back(call("1996-03-11", "http://example.com/", "R-OK", "C:\\F.FAX"));
  const std::string page = pageOf({document});
  EXPECT_NE(page.find("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src "
                      "'none';"),
            std::string::npos);
  // The one address is the remote station's text, shown in the table of calls and among the
  // stations with the most calls, and never followed.
  EXPECT_EQ(countOf(page, "http:"), 2u);
  EXPECT_NE(page.find("<td>http://example.com/<td class=st>"), std::string::npos);
  for (const char* reference : {"https:", "src=", "href=", "@import", "@font-face", "//"}) {
    const std::size_t allowed = std::string_view(reference) == "//" ? 2 : 0;
    EXPECT_EQ(countOf(page, reference), allowed) << reference;
  }
  EXPECT_EQ(countOf(page, "url("), countOf(page, "url(#")) << "only the page's own patterns";
}

// The stylesheet and the script come from files of their own, whose opening comments, for
// whoever edits them, stay out of the page.
TEST(HtmlPageTest, StyleAndScriptComeWithoutTheirFilesComments) {
  DocumentEntries document;
  document.name = "VESTIBAR.DOC";
  document.rows.emplace_back(call("1996-03-11", "", "V-OK", ""));
  const std::string page = pageOf({document});
  EXPECT_NE(page.find("<style>\n:root{"), std::string::npos);
  EXPECT_NE(page.find("<script>\n(function () {\n  'use strict';"), std::string::npos);
  EXPECT_EQ(countOf(page, "/*"), 0u);
  EXPECT_EQ(countOf(page, "embed_text"), 0u);
}

TEST(HtmlPageTest, ChartHasOneBarGroupForEachMonthWithCalls) {
  DocumentEntries document;
  document.name = "VESTIBAR.DOC";
  for (const char* date : {"1996-01-31", "1996-01-02", "1996-04-30", "1997-02-01"}) {
    document.rows.emplace_back(call(date, "", "V-OK", ""));
  }
  const std::string page = pageOf({document});
  EXPECT_EQ(countOf(page, "<g class=\"month\""), 3u);
  for (const char* month : {"1996-01", "1996-04", "1997-02"}) {
    EXPECT_NE(page.find("<g class=\"month\" data-month=\"" + std::string(month) + "\">"),
              std::string::npos)
        << month;
  }
  EXPECT_NE(page.find("<title>1996-01: 2 calls; voice 2</title>"), std::string::npos);
}

// The widths of the chart's bars: the x and width of each rect in a month's group.
std::vector<double> barWidths(std::string_view page) {
  std::vector<double> widths;
  for (std::size_t at = page.find("<g class=\"month\""); at != std::string_view::npos;
       at = page.find("<g class=\"month\"", at + 1)) {
    const std::size_t end = page.find("</g>", at);
    for (std::size_t rect = page.find("width=\"", at); rect < end;
         rect = page.find("width=\"", rect + 1)) {
      widths.push_back(std::stod(std::string(page.substr(rect + 7, 8))));
    }
  }
  return widths;
}

// However few the months, a bar keeps the width of a bar: one month's does not fill the plot.
TEST(HtmlPageTest, ChartBarsKeepTheirWidthOverFewMonths) {
  for (const int months : {1, 2, 3, 12, 120}) {
    SCOPED_TRACE(std::to_string(months) + " months");
    DocumentEntries document;
    document.name = "VESTIBAR.DOC";
    for (int i = 0; i < months; ++i) {
      const int year = 1996 + i / 12;
      const int month = 1 + i % 12;
      document.rows.emplace_back(
          call(std::to_string(year) + (month < 10 ? "-0" : "-") + std::to_string(month) + "-11", "",
               "V-OK", ""));
    }
    const std::vector<double> widths = barWidths(pageOf({document}));
    ASSERT_EQ(widths.size(), static_cast<std::size_t>(months));
    // The plot is 892 units wide; each month has 892 / months of it.
    for (const double width : widths) {
      EXPECT_GE(width, 1);
      EXPECT_LE(width, 44);
      EXPECT_LE(width, 892.0 / months);
    }
  }
}

// The page's stylesheet, between its <style> and </style>.
std::string_view styleOf(std::string_view page) {
  const std::size_t begin = page.find("<style>");
  return page.substr(begin, page.find("</style>") - begin);
}

// The value of an attribute of the element that begins at `at`; empty where it has none.
std::string attributeOf(std::string_view page, std::size_t at, std::string_view name) {
  const std::size_t end = page.find('>', at);
  const std::string key = " " + std::string(name) + "=\"";
  const std::size_t found = page.find(key, at);
  if (found == std::string_view::npos || found > end) return "";
  const std::size_t begin = found + key.size();
  return std::string(page.substr(begin, page.find('"', begin) - begin));
}

// The chart as its markup draws it: where each month's bars stand across the plot, and the
// labels of the month axis with the places they are set at, in order.
struct ChartDrawing {
  struct Bars {
    std::string month;
    double left = 0;
    double right = 0;
  };
  struct Label {
    std::string text;
    double x = 0;
  };
  std::vector<Bars> bars;
  std::vector<Label> labels;

  const Bars* barsOf(std::string_view month) const {
    for (const Bars& group : bars) {
      if (group.month == month) return &group;
    }
    return nullptr;
  }
};

ChartDrawing drawingOf(std::string_view page) {
  ChartDrawing drawing;
  for (std::size_t at = page.find("<g class=\"month\""); at != std::string_view::npos;
       at = page.find("<g class=\"month\"", at + 1)) {
    ChartDrawing::Bars group{attributeOf(page, at, "data-month"), 1e9, -1e9};
    const std::size_t end = page.find("</g>", at);
    for (std::size_t rect = page.find("<rect", at); rect < end;
         rect = page.find("<rect", rect + 1)) {
      const double x = std::stod(attributeOf(page, rect, "x"));
      group.left = std::min(group.left, x);
      group.right = std::max(group.right, x + std::stod(attributeOf(page, rect, "width")));
    }
    drawing.bars.push_back(group);
  }
  // The month axis's labels are the axis's texts set in the middle of their place, apart from
  // the axes' titles; the value axis sets its numbers at their end.
  const std::size_t axis = page.find("<g class=\"axis\">");
  const std::size_t axisEnd = page.find("</g>", axis);
  for (std::size_t text = page.find("<text", axis); text < axisEnd;
       text = page.find("<text", text + 1)) {
    if (attributeOf(page, text, "text-anchor") != "middle" ||
        !attributeOf(page, text, "class").empty()) {
      continue;
    }
    const std::size_t begin = page.find('>', text) + 1;
    drawing.labels.push_back({std::string(page.substr(begin, page.find("</text>", begin) - begin)),
                              std::stod(attributeOf(page, text, "x"))});
  }
  return drawing;
}

// "1996-03-11" for each month from `first` to `last`, "1996-03", both included.
std::vector<std::string> everyMonth(std::string_view first, std::string_view last) {
  std::vector<std::string> dates;
  for (long month = calendarMonth(first); month <= calendarMonth(last); ++month) {
    const long number = month % 12 + 1;
    dates.push_back(std::to_string(month / 12) + (number < 10 ? "-0" : "-") +
                    std::to_string(number) + "-11");
  }
  return dates;
}

std::string pageOfCallsOn(const std::vector<std::string>& dates) {
  DocumentEntries document;
  document.name = "VESTIBAR.DOC";
  for (const std::string& date : dates) document.rows.emplace_back(call(date, "", "V-OK", ""));
  return pageOf({document});
}

// The plot spans x 56 to 948. Each month's bars stand within it, in the middle of the month's
// place, where the month axis sets the month's label.
TEST(HtmlPageTest, ChartBarsStandAboveTheirMonths) {
  struct Case {
    std::string name;
    std::vector<std::string> dates;
    std::vector<std::string> labels;
  };
  const std::vector<Case> cases = {
      {"one month", {"1996-03-11"}, {"1996-03"}},
      {"two months", {"1996-03-11", "1996-04-02"}, {"1996-03", "1996-04"}},
      {"over a year's end, a month without calls",
       {"1995-11-30", "1995-12-24", "1996-02-01"},
       {"1995-11", "1995-12", "1996-01", "1996-02"}},
      {"a whole year",
       everyMonth("1996-01", "1996-12"),
       {"1996-01", "1996-02", "1996-03", "1996-04", "1996-05", "1996-06", "1996-07", "1996-08",
        "1996-09", "1996-10", "1996-11", "1996-12"}},
      {"months that are no months of the calendar",
       {"1996-13-01", "1996-01-05"},
       {"1996-01", "1996-13"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ChartDrawing drawing = drawingOf(pageOfCallsOn(c.dates));
    std::vector<std::string> labels;
    for (const ChartDrawing::Label& label : drawing.labels) labels.push_back(label.text);
    EXPECT_EQ(labels, c.labels);
    for (const ChartDrawing::Bars& group : drawing.bars) {
      SCOPED_TRACE(group.month);
      EXPECT_GE(group.left, 56);
      EXPECT_LE(group.right, 948);
      const auto label = std::find_if(drawing.labels.begin(), drawing.labels.end(),
                                      [&](const auto& l) { return l.text == group.month; });
      ASSERT_NE(label, drawing.labels.end());
      EXPECT_NEAR((group.left + group.right) / 2, label->x, 0.15);
    }
  }
}

// The month axis labels months of the calendar, whichever month the calls begin or end in: every
// month where there is room, else every third (January, April, July, October), or each year at
// its January. Each label stands where its month's bars do.
TEST(HtmlPageTest, ChartMonthAxisFollowsTheCalendar) {
  struct Case {
    std::string name;
    std::vector<std::string> dates;
    std::vector<std::string> labels;
  };
  const std::vector<Case> cases = {
      {"a December alone", {"1996-12-24"}, {"1996-12"}},
      {"from a December",
       {"1995-12-01", "1996-03-01"},
       {"1995-12", "1996-01", "1996-02", "1996-03"}},
      {"to a December", {"1996-10-01", "1996-12-31"}, {"1996-10", "1996-11", "1996-12"}},
      {"through Decembers",
       {"1995-12-31", "1996-12-01", "1995-11-03"},
       {"1995-11", "1995-12", "1996-01", "1996-02", "1996-03", "1996-04", "1996-05", "1996-06",
        "1996-07", "1996-08", "1996-09", "1996-10", "1996-11", "1996-12"}},
      {"three years, every third month",
       everyMonth("1994-01", "1996-12"),
       {"1994-01", "1994-04", "1994-07", "1994-10", "1995-01", "1995-04", "1995-07", "1995-10",
        "1996-01", "1996-04", "1996-07", "1996-10"}},
      {"from a December over ten years, each year",
       everyMonth("1989-12", "1999-12"),
       {"1990", "1991", "1992", "1993", "1994", "1995", "1996", "1997", "1998", "1999"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ChartDrawing drawing = drawingOf(pageOfCallsOn(c.dates));
    std::vector<std::string> labels;
    for (const ChartDrawing::Label& label : drawing.labels) {
      labels.push_back(label.text);
      const std::string month = label.text.size() == 4 ? label.text + "-01" : label.text;
      if (const ChartDrawing::Bars* group = drawing.barsOf(month)) {
        EXPECT_NEAR((group->left + group->right) / 2, label.x, 0.15) << month;
      }
    }
    EXPECT_EQ(labels, c.labels);
  }
}

// The colours of the kinds are the stylesheet's alone: the chart's bars, its hatchings and its
// legend take them by class, and the table's rows by the same variables.
TEST(HtmlPageTest, ChartTakesItsColoursFromTheStylesheet) {
  DocumentEntries document;
  document.name = "VESTIBAR.DOC";
  for (const char* status : {"V-OK", "R-OK", "R-NOCARR", "T-OK", "T-BUSY", "X"}) {
    document.rows.emplace_back(call("1996-03-11", "", status, ""));
  }
  const std::string page = pageOf({document});
  const std::size_t svg = page.find("<svg");
  const std::string_view chart = std::string_view(page).substr(svg, page.find("</svg>") - svg);
  // White stripes over the colour of each of the two hatchings.
  EXPECT_EQ(countOf(chart, "#"), countOf(chart, "fill=\"#fff\"") + countOf(chart, "url(#"));
  EXPECT_EQ(countOf(chart, "fill=\"#fff\""), 2u);
  const std::string_view style = styleOf(page);
  for (const std::string kind : {"voice", "received", "sent", "other"}) {
    SCOPED_TRACE(kind);
    EXPECT_NE(style.find("--" + kind + ":#"), std::string_view::npos);
    EXPECT_NE(style.find(".chart ." + kind + "{fill:var(--" + kind + ")}"), std::string_view::npos);
    // A bar and a swatch of the legend; the hatchings of the faxes.
    EXPECT_EQ(countOf(chart, "class=\"" + kind + "\"/>"),
              kind == "voice" || kind == "other" ? 1u : 2u);
    EXPECT_EQ(countOf(chart, "class=\"" + kind + " swatch\"/>"), 1u);
  }
  for (const char* hatching : {"failed-received", "failed-sent"}) {
    EXPECT_EQ(countOf(chart, "<pattern id=\"" + std::string(hatching) + "\""), 1u) << hatching;
    EXPECT_EQ(countOf(chart, "fill=\"url(#" + std::string(hatching) + ")\""), 2u) << hatching;
  }
}

// A voice call's USRABT is how a message ends, not a failure: only faxes are marked failed, in
// the summary's rows and in the calls' rows alike.
TEST(HtmlPageTest, OnlyFaxesAreMarkedFailed) {
  DocumentEntries document;
  document.name = "VESTIBAR.DOC";
  document.rows.emplace_back(call("1996-03-11", "", "V-USRABT", "C:\\V.VOC"));
  document.rows.emplace_back(call("1996-03-11", "0211 334455", "T-BUSY", ""));
  document.rows.emplace_back(call("1996-03-11", "0211 334455", "R-OK 14400 A4 1DH", "C:\\F.FAX"));
  const std::string page = pageOf({document});
  for (const char* row :
       {"<tr class=\"v\"><td>voice</td><td class=\"result\">USRABT</td>",
        "<tr class=\"t x\"><td>fax sent</td><td class=\"result\">BUSY</td>",
        "<tr class=\"r\"><td>fax received</td><td class=\"result\">OK</td>",
        "<tr class=\"v\"><td class=dt>1996-03-11", "<tr class=\"t x\"><td class=dt>1996-03-11",
        "<tr class=\"r\"><td class=dt>1996-03-11"}) {
    EXPECT_NE(page.find(row), std::string::npos) << row;
  }
  EXPECT_EQ(countOf(page, " x\">"), 2u);
}

// As the text summary does, the caption says how many of the stations the table shows.
TEST(HtmlPageTest, StationTableSaysHowManyOfTheStationsItShows) {
  struct Case {
    int stations;
    std::string caption;
  };
  const std::vector<Case> cases = {
      {0, "The remote stations with the most calls</caption>"},
      {1, "The remote stations with the most calls (1 of 1)</caption>"},
      {10, "The remote stations with the most calls (10 of 10)</caption>"},
      {12, "The remote stations with the most calls (10 of 12)</caption>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stations);
    DocumentEntries document;
    document.name = "VESTIBAR.DOC";
    document.rows.emplace_back(call("1996-03-11", "", "V-OK", ""));
    for (int i = 0; i < c.stations; ++i) {
      document.rows.emplace_back(call("1996-03-11", "0211 33445" + std::to_string(i), "T-OK", ""));
    }
    EXPECT_NE(pageOf({document}).find(c.caption), std::string::npos);
  }
}

// A long path in the heading breaks after a folder separator, not at a hyphen within a folder's
// name: each part up to a separator or a blank is a box of its own. The page's title keeps the
// names as they are.
TEST(HtmlPageTest, NamesBreakOnlyBetweenTheirParts) {
  struct Case {
    std::string names;
    std::string heading;
  };
  const auto part = [](std::string_view text) {
    return "<span class=\"part-of-name\">" + std::string(text) + "</span>";
  };
  const std::vector<Case> cases = {
      {"VESTIBAR.DOC", "VESTIBAR.DOC"},
      {"A:\\", "A:\\"},
      {"/home/fax-archive/VESTIBAR.DOC",
       part("/") + part("home/") + part("fax-archive/") + part("VESTIBAR.DOC")},
      {"C:\\VORN\\VESTIBAR.DOC", part("C:\\") + part("VORN\\") + part("VESTIBAR.DOC")},
      {"a b/", part("a ") + part("b/")},
      {"A&B/<1>", part("A&amp;B/") + part("&lt;1&gt;")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names);
    DocumentEntries document;
    document.name = c.names;
    document.rows.emplace_back(call("1996-03-11", "", "V-OK", ""));
    const std::string page = pageOf({document});
    EXPECT_NE(page.find("<h1>" + c.heading + "</h1>"), std::string::npos);
    std::string title;
    appendHtmlEscaped(title, c.names);
    EXPECT_NE(page.find("<title>" + title + ": calls "), std::string::npos);
  }
}

TEST(HtmlPageTest, DocumentWithoutCallsStillMakesAWholePage) {
  DocumentEntries document;
  document.name = "VESTIBAR.DOC";
  const std::string page = pageOf({document});
  EXPECT_EQ(page.rfind("<!DOCTYPE html>\n", 0), 0u);
  EXPECT_TRUE(page.ends_with("</html>\n"));
  EXPECT_NE(page.find("<p class=\"range\">No calls</p>"), std::string::npos);
  EXPECT_NE(page.find("The document holds no calls."), std::string::npos);
  EXPECT_EQ(page.find("<svg"), std::string::npos);
  EXPECT_EQ(callRowsIn(page), 0u);
}

TEST(HtmlPageTest, TableComesInPartsThatLineUp) {
  DocumentEntries document;
  document.name = "VESTIBAR.DOC";
  for (int i = 0; i < 2500; ++i) document.rows.emplace_back(call("1996-03-11", "", "V-OK", ""));
  const std::string page = pageOf({document});
  EXPECT_EQ(callRowsIn(page), 2500u);
  EXPECT_EQ(countOf(page, "<div class=\"part\""), 3u);
  // The columns of the heading and of every part.
  EXPECT_EQ(countOf(page, "<colgroup><col class=\"date\">"), 4u);
}

// The table's columns come from one table: the columns and headings of its head and of every
// part, the cells of each row in the same order, a misfit's one cell across them all. The
// stylesheet styles the columns by the classes of their cells, each of which it knows, and never
// by their places; the script knows the columns by the data- attributes of the headings.
TEST(HtmlPageTest, ColumnsOfTheTableFollowOneTable) {
  DocumentEntries document;
  document.name = "VESTIBAR.DOC";
  document.rows.emplace_back(call("1996-03-11", "+49 30 8812345", "T-BUSY", "C:\\F.FAX", true));
  document.rows.emplace_back(MisfitEntry{"just one line", "it has 1 line, not 2", 3});
  const std::string page = pageOf({document});
  const std::string columns =
      "<colgroup><col class=\"date\"><col class=\"start\"><col class=\"duration\"><col "
      "class=\"remote\"><col class=\"status\"><col class=\"files\"></colgroup>";
  const std::string headings =
      "<tr><th data-then=\"1\">Date</th><th>Start</th><th class=\"n\" "
      "data-sort=\"number\">Seconds</th><th>Remote station</th><th>Status</th><th>File "
      "names</th></tr>";
  EXPECT_EQ(countOf(page, columns + "<thead>" + headings + "</thead></table>"), 1u);
  EXPECT_EQ(countOf(page, columns + "<thead class=\"print\">" + headings + "</thead><tbody>"), 1u);
  EXPECT_NE(page.find("<tr class=\"t x\"><td class=dt>1996-03-11<td class=tm>09:10:00<td "
                      "class=n>205.0<td>+49 30 8812345<td class=st>T-BUSY<td class=fn>C:\\F.FAX"
                      "<span class=\"cut\">\xE2\x80\xA6</span></tr>\n"),
            std::string::npos);
  EXPECT_NE(page.find("<tr class=\"misfit\"><td colspan=\"6\">"), std::string::npos);

  const std::string_view style = styleOf(page);
  EXPECT_EQ(countOf(style, "td:nth-child"), 0u);
  // Each class that the cells of a call have, the stylesheet styles cells by.
  const std::string_view rows = std::string_view(page).substr(page.find("<thead class=\"print\">"));
  std::size_t classes = 0;
  for (std::size_t at = rows.find("<td class="); at != std::string_view::npos;
       at = rows.find("<td class=", at + 1)) {
    const std::size_t begin = at + std::string_view("<td class=").size();
    const std::string className(rows.substr(begin, rows.find('>', begin) - begin));
    EXPECT_NE(style.find("td." + className), std::string_view::npos) << className;
    ++classes;
  }
  EXPECT_EQ(classes, 5u);
  for (const char* column : {"date", "start", "duration", "remote", "status"}) {
    EXPECT_NE(style.find("col." + std::string(column) + "{width:"), std::string_view::npos)
        << column;
  }
}

TEST(HtmlPageTest, UnfinishedDocumentsAndMisfitsAreNoticed) {
  DocumentEntries finished;
  finished.name = "VESTIBAR.SIK";
  finished.rows.emplace_back(call("1996-03-11", "", "V-OK", ""));
  DocumentEntries unfinished;
  unfinished.name = "VESTIBAR.DOC";
  unfinished.kind = DocumentKind::kUnfinished;
  unfinished.rows.emplace_back(
      MisfitEntry{"1996-03-12\xFF", "the input ends inside it, before its CR LF", 2});
  const std::string page = pageOf({finished, unfinished});
  EXPECT_NE(page.find("<strong>VESTIBAR.DOC was left by a vestibar run that did not "
                      "finish.</strong>"),
            std::string::npos);
  EXPECT_EQ(page.find("<strong>VESTIBAR.SIK was left"), std::string::npos);
  EXPECT_NE(page.find("<strong>1 entry does not fit the layout.</strong>"), std::string::npos);
  EXPECT_NE(page.find("Line 2 does not fit the layout of record lines: "), std::string::npos);
  // Each document has its own part of the table, headed by its name.
  EXPECT_NE(page.find("<div class=\"document\"><h3>VESTIBAR.SIK</h3>"), std::string::npos);
  EXPECT_NE(page.find("<div class=\"document\"><h3>VESTIBAR.DOC</h3>"), std::string::npos);
}

}  // namespace
}  // namespace vestibar
