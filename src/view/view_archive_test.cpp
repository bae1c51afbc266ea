// Several documents read as one archive: a call that several of them hold is counted, listed and
// exported as often as the document that holds it most often holds it, in every form, and each
// form says how many repeats it left out; --all keeps every copy; CSV and the spreadsheet name the
// document of each row.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "host/files/test_folder.h"
#include "host/streams/test_text.h"
#include "view/document_fixtures.h"
#include "view/view_program.h"
#include "view/view_run_fixture.h"

namespace vestibar {
namespace {

using document_fixtures::headerParagraph;
using namespace testing;  // the helpers of view_run_fixture.h

// Line `n` of a text, counted from 0, its line end included.
std::string lineOf(const std::string& text, std::size_t n, std::string_view end = "\n") {
  std::size_t start = 0;
  for (std::size_t i = 0; i < n; ++i) start = text.find(end, start) + end.size();
  return text.substr(start, text.find(end, start) + end.size() - start);
}

// The rows of kDocumentCsv, without their CR LF.
std::string csvRow(std::size_t n) {
  const std::string row = lineOf(kDocumentCsv, n, "\r\n");
  return row.substr(0, row.size() - 2);
}
const std::string kCsvHeader = csvRow(0) + ",document\r\n";
const std::string kFaxRow = csvRow(1);
const std::string kVoiceRow = csvRow(2);
const std::string kLongRow = csvRow(3);

std::string named(const std::string& row, const std::string& document) {
  return row + "," + document + "\r\n";
}

// The text of a call's paragraph: lines 3 and 4 of kDocumentText for the fax, 5 and 6 for the
// voice call, 7 and 8 for the long one.
std::string callText(std::size_t first) {
  return lineOf(kDocumentText, first) + lineOf(kDocumentText, first + 1);
}

const std::string kRepeatsReport =
    " of earlier documents' calls left out, so that a call shows as often as the one document "
    "that holds it most often holds it; --all keeps every copy\n";

// VESTIBAR.DOC and its backup in a folder.
struct Archive {
  TempFolder folder;
  std::string document = (folder / "VESTIBAR.DOC").string();
  std::string backup = (folder / "VESTIBAR.SIK").string();

  Archive(const std::string& documentBytes, const std::string& backupBytes) {
    folder.write("VESTIBAR.DOC", documentBytes);
    folder.write("VESTIBAR.SIK", backupBytes);
  }
};

// The backup of the previous run: two of the document's three calls.
const std::string kBackup = headerParagraph() + kFaxParagraph + kVoiceParagraph;

TEST(ViewArchiveTest, RepeatsAreLeftOutOfTheTextAndTheCsvAndSaidOnStandardError) {
  const Archive archive(kDocument, kBackup);
  const std::string& doc = archive.document;
  const std::string& sik = archive.backup;
  const ViewRun text = view({doc, sik});
  EXPECT_EQ(text.status, kViewAllFit) << text;
  EXPECT_EQ(text.out, kDocumentText + kHeaderText) << "the backup's header, and no call of it";
  EXPECT_EQ(text.err, "vestibar-view: 2 repeats" + kRepeatsReport);

  struct Case {
    std::vector<std::string> arguments;
    std::string csv;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{doc, sik},
       kCsvHeader + named(kFaxRow, doc) + named(kVoiceRow, doc) + named(kLongRow, doc),
       text.err},
      // The backup first: its calls are the first copies, the document's third call its own.
      {{sik, doc},
       kCsvHeader + named(kFaxRow, sik) + named(kVoiceRow, sik) + named(kLongRow, doc),
       text.err},
      {{"--all", doc, sik},
       kCsvHeader + named(kFaxRow, doc) + named(kVoiceRow, doc) + named(kLongRow, doc) +
           named(kFaxRow, sik) + named(kVoiceRow, sik),
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    std::vector<std::string> arguments = {"--csv"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const ViewRun csv = view(arguments);
    EXPECT_EQ(csv.status, kViewAllFit) << csv;
    EXPECT_EQ(csv.out, c.csv);
    EXPECT_EQ(csv.err, c.err);
  }
  EXPECT_EQ(view({"--all", doc, sik}).out, kDocumentText + kHeaderText + callText(3) + callText(5));
}

// Two calls of the same minute with the same fields in one document stay two; a document that
// holds a call more often than those before it adds the copies beyond theirs.
TEST(ViewArchiveTest, ACallCountsAsOftenAsTheDocumentThatHoldsItMostOften) {
  const Archive archive(headerParagraph() + kFaxParagraph + kFaxParagraph,
                        headerParagraph() + kFaxParagraph + kFaxParagraph + kFaxParagraph);
  const ViewRun csv = view({"--csv", archive.document, archive.backup});
  EXPECT_EQ(csv.out, kCsvHeader + named(kFaxRow, archive.document) +
                         named(kFaxRow, archive.document) + named(kFaxRow, archive.backup));
  EXPECT_EQ(csv.err, "vestibar-view: 2 repeats" + kRepeatsReport);
  const ViewRun alone = view({"--csv"}, headerParagraph() + kFaxParagraph + kFaxParagraph);
  EXPECT_EQ(alone.out, csvRow(0) + "\r\n" + kFaxRow + "\r\n" + kFaxRow + "\r\n")
      << "one document keeps its every call, without the column of the document";
}

// A call is known by its fields, whatever the document's form: the record lines of an unfinished
// run, and the UTF-8 copy of a document with LF line ends, repeat the calls of the document.
TEST(ViewArchiveTest, TheSameCallsInAnotherFormAreRepeats) {
  const std::string unfinished = kVoiceLine + "\r\n" + kLongCallLine + "\r\n" + kFaxLine + "\r\n";
  const std::string copy = document_fixtures::withLineFeeds(document_fixtures::asUtf8(kDocument));
  for (const std::string& other : {unfinished, copy}) {
    const Archive archive(other, kDocument);
    const ViewRun csv = view({"--csv", archive.document, archive.backup});
    EXPECT_EQ(countOf(csv.out, "\r\n"), 4u) << csv;
    EXPECT_EQ(csv.out.find(archive.backup), std::string::npos) << csv;
    EXPECT_NE(csv.err.find("vestibar-view: 3 repeats" + kRepeatsReport), std::string::npos) << csv;
  }
}

// The summary and the page count each call once and say so, with each document's own calls and
// dates; the spreadsheet's rows name their documents.
TEST(ViewArchiveTest, TheSummaryThePageAndTheSpreadsheetCountEachCallOnce) {
  const Archive archive(kDocument, kBackup);
  const ViewRun summary = view({"--summary", archive.document, archive.backup});
  EXPECT_EQ(summary.status, kViewAllFit) << summary;
  EXPECT_EQ(summary.err, "");
  EXPECT_TRUE(summary.out.starts_with(
      "Summary of 2 documents:\n"
      "  " +
      archive.document +
      "\n"
      "    3 calls from 1996-03-11 to 1996-03-12\n"
      "  " +
      archive.backup +
      "\n"
      "    2 calls on 1996-03-11, all of them repeats left out\n"
      "3 calls from 1996-03-11 to 1996-03-12, 170.8 minutes in all\n"
      "Failed faxes: 0 of 2\n"
      "2 repeats of earlier documents' calls left out; --all counts them.\n"))
      << summary;
  const ViewRun every = view({"--summary", "--all", archive.document, archive.backup});
  EXPECT_NE(every.out.find("\n5 calls from 1996-03-11 to 1996-03-12, "), std::string::npos)
      << every;
  EXPECT_NE(every.out.find("\nEvery copy of a call that several documents hold is counted "
                           "(--all).\n"),
            std::string::npos)
      << every;

  const ViewRun page = view({"--html", archive.document, archive.backup});
  EXPECT_EQ(page.status, kViewAllFit) << page;
  EXPECT_EQ(page.err, "");
  const std::string_view table =
      std::string_view(page.out).substr(page.out.find("id=\"call-head\""));
  EXPECT_EQ(countOf(table, "</tr>\n"), 3u);
  EXPECT_NE(page.out.find("<dt>Repeats left out</dt><dd>2</dd>"), std::string::npos);
  EXPECT_NE(page.out.find("<strong>2 repeats of earlier documents' calls left out.</strong>"),
            std::string::npos);
  // The heading names each document with the span of its calls.
  EXPECT_NE(page.out.find(": 2 calls from <time>1996-03-11</time> to <time>1996-03-11</time>, 2 "
                          "repeats of earlier ones left out</p>"),
            std::string::npos)
      << page.out.substr(0, 4000);
  const ViewRun all = view({"--html", "--all", archive.document, archive.backup});
  EXPECT_EQ(countOf(std::string_view(all.out).substr(all.out.find("id=\"call-head\"")), "</tr>\n"),
            5u);

  const auto workbook = [](const std::vector<DocumentEntries>& documents, bool documentColumn) {
    std::string rows = documentColumn ? "D" : "";
    for (const DocumentEntries& document : documents) {
      // Piece by piece: a concatenation onto a literal sets off GCC's false restrict warning.
      rows += '[';
      rows += document.name.substr(document.name.size() - 3);
      rows += ':';
      for (const auto& row : document.rows)
        rows += std::holds_alternative<CallEntry>(row) ? 'c' : 'm';
      rows += "]";
    }
    return rows;
  };
  for (const bool everyCopy : {false, true}) {
    SCOPED_TRACE(everyCopy ? "--all" : "once");
    TempFolder out;
    std::vector<std::string> arguments = {"--xlsx", "-o", (out / "calls.xlsx").string()};
    if (everyCopy) arguments.push_back("--all");
    arguments.insert(arguments.end(), {archive.document, archive.backup});
    std::istringstream in;
    std::ostringstream output;
    std::ostringstream errors;
    EXPECT_EQ(runView(arguments, {in, output, errors}, "2.00", workbook), kViewAllFit);
    EXPECT_EQ(out.read("calls.xlsx"), everyCopy ? "D[DOC:ccc][SIK:cc]" : "D[DOC:ccc][SIK:]");
    EXPECT_EQ(errors.str(), everyCopy ? "" : "vestibar-view: 2 repeats" + kRepeatsReport);
  }
}

}  // namespace
}  // namespace vestibar
