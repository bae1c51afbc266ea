// The page as a whole: nothing in the documents breaks it or makes it load anything, its heading,
// summary and notices, and the table of calls in parts whose columns follow one table.

#include "view/html_page.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "host/streams/test_text.h"
#include "view/document_reader.h"
#include "view/html_page_fixture.h"
#include "view/html_text.h"

namespace vestibar {
namespace {

using namespace testing;  // the helpers of html_page_fixture.h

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
