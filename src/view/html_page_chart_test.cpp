// The page's chart of the calls per month: a group of bars for each month, bars of a bar's width
// above their months, a month axis that follows the calendar, and the colours of the stylesheet.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "host/streams/test_text.h"
#include "view/call_summary.h"
#include "view/document_reader.h"
#include "view/html_page_fixture.h"

namespace vestibar {
namespace {

using namespace testing;  // the helpers of html_page_fixture.h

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

}  // namespace
}  // namespace vestibar
