// Runs the built vestibar-view as a user would, on documents that the built vestibar made from
// logs of the sample tool and of our own encoder: what it writes, what it reports, its exit status.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "binary_harness.h"
#include "logs/log_encoding.h"
#include "view/document_fixtures.h"

namespace vestibar {
namespace {

namespace fs = std::filesystem;

using binary_test::countOf;
using binary_test::kMakeSampleLogs;
using binary_test::kVestibar;
using binary_test::kView;
using binary_test::readFile;
using binary_test::RunOptions;
using binary_test::RunResult;
using binary_test::TempFolder;
using binary_test::writeFile;

#ifdef VESTIBAR_VIEW_HAS_XLSX
constexpr bool kViewHasXlsx = true;
#else
constexpr bool kViewHasXlsx = false;
#endif

// Runs `program` in `folder`, with standard input read from `input` (empty: a pipe that stays
// silent).
RunResult run(const fs::path& folder, const char* program, std::vector<std::string> arguments,
              const fs::path& input = {}) {
  RunOptions options;
  options.arguments = std::move(arguments);
  options.standardInput = input;
  return runIn(folder, program, options);
}

// A folder of logs converted by vestibar; its VESTIBAR.DOC. A log that is missing would be reported
// with a pause of a second: give the folder logs of no calls instead.
fs::path convert(const fs::path& folder) {
  for (const auto& [name, emptyLog] : {std::pair{"KESTAL.LOG", encodeLayoutAHeader(0)},
                                       std::pair{"VORN.LOG", encodeLayoutBHeader(0)}}) {
    if (!fs::exists(folder / name) && !fs::exists(folder / "VORNIN.LOG")) {
      writeFile(folder / name, emptyLog);
    }
  }
  const RunResult converted = run(folder, kVestibar, {});
  EXPECT_EQ(converted.exitStatus, 0) << converted;
  return folder / "VESTIBAR.DOC";
}

// The fields of CSV rows (RFC 4180), read the long way round, field by field.
std::vector<std::vector<std::string>> csvRows(std::string_view text) {
  std::vector<std::vector<std::string>> rows(1);
  std::string field;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      rows.back().push_back(field);
      field.clear();
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      rows.back().push_back(field);
      field.clear();
      rows.emplace_back();
      ++i;
    } else {
      field += c;
    }
  }
  if (rows.back().empty() && field.empty()) rows.pop_back();
  return rows;
}

const std::vector<std::string> kCsvHeader = {"date",   "start", "duration", "remote",
                                             "status", "files", "files_cut"};

TEST(BinaryViewTest, SampleDocumentsOfBothGenerationsAreReadWhole) {
  struct Case {
    std::vector<std::string> sampleArguments;
    std::size_t calls;
  };
  const std::vector<Case> cases = {
      {{"--generation", "2.23"}, 0},
      {{"--generation", "3.00"}, 0},
      {{"--generation", "2.23", "--voice", "400", "--fax", "600"}, 1000},
      {{"--generation", "3.00", "--voice", "300", "--fax-in", "400", "--fax-out", "300"}, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.sampleArguments));
    TempFolder folder;
    std::vector<std::string> arguments = c.sampleArguments;
    arguments.push_back("logs");
    ASSERT_EQ(run(folder.path(), kMakeSampleLogs, arguments).exitStatus, 0);
    const fs::path document = convert(folder / "logs");
    const std::string bytes = readFile(document);
    const std::size_t paragraphs = countOf(bytes, "\r\n");
    if (c.calls > 0) {
      EXPECT_EQ(paragraphs, c.calls + 1);
    }

    const RunResult text = run(folder.path(), kView, {document.string()});
    EXPECT_EQ(text.exitStatus, 0) << text;
    EXPECT_EQ(text.err, "");
    EXPECT_EQ(countOf(text.out, "\n"), 3 + 2 * (paragraphs - 1));
    EXPECT_EQ(text.out.find('\r'), std::string::npos);
    EXPECT_EQ(text.out.find('\x0B'), std::string::npos);

    const RunResult csv = run(folder.path(), kView, {"--csv", document.string()});
    EXPECT_EQ(csv.exitStatus, 0) << csv;
    EXPECT_EQ(csv.err, "");
    const auto rows = csvRows(csv.out);
    ASSERT_EQ(rows.size(), paragraphs);
    EXPECT_EQ(rows[0], kCsvHeader);
    // Each row holds the date and start of its paragraph, in the document's order.
    std::size_t at = bytes.find("\r\n") + 2;
    for (std::size_t i = 1; i < rows.size(); ++i) {
      ASSERT_EQ(rows[i].size(), 7u) << "row " << i;
      EXPECT_EQ(rows[i][0], bytes.substr(at, 10)) << "row " << i;
      EXPECT_EQ(rows[i][1], bytes.substr(at + 11, 8)) << "row " << i;
      EXPECT_TRUE(rows[i][6] == "yes" || rows[i][6] == "no") << "row " << i;
      EXPECT_EQ(rows[i][6] == "yes", bytes.compare(at + 158, 3, "...") == 0) << "row " << i;
      at = bytes.find("\r\n", at) + 2;
    }
  }
}

TEST(BinaryViewTest, DocumentOfNoCallsIsTheHeaderTheFixtureWrites) {
  TempFolder folder;
  const fs::path document = convert(folder.path());
  EXPECT_EQ(readFile(document), document_fixtures::headerParagraph());
  const RunResult csv = run(folder.path(), kView, {"--csv", "VESTIBAR.DOC"});
  EXPECT_EQ(csv.exitStatus, 0) << csv;
  EXPECT_EQ(csv.out, "date,start,duration,remote,status,files,files_cut\r\n");
}

LogRecord voiceCall(std::string fileNames, int seconds) {
  LogRecord record;
  record.year = 1996;
  record.month = 1;
  record.day = 2;
  record.hour = 8;
  record.durationMinutes = static_cast<std::uint8_t>(seconds / 60);
  record.durationSeconds = static_cast<std::uint8_t>(seconds % 60);
  record.type = 255;
  record.fileNames = std::move(fileNames);
  return record;
}

std::string voiceLog(const std::vector<LogRecord>& records) { return encodeLayoutALog(records); }

TEST(BinaryViewTest, CommaQuoteAndLongDurationReachTheirFields) {
  TempFolder folder;
  // 255 minutes and 15 seconds: 15315 seconds, written wider than the duration's column.
  writeFile(folder / "KESTAL.LOG",
            voiceLog({voiceCall("C:\\V\\A,B.VOC \"x\"", 15315), voiceCall("C:\\V\\C.VOC", 61)}));
  const fs::path document = convert(folder.path());
  const RunResult csv = run(folder.path(), kView, {"--csv", document.string()});
  EXPECT_EQ(csv.exitStatus, 0) << csv;
  EXPECT_EQ(csv.out,
            "date,start,duration,remote,status,files,files_cut\r\n"
            "1996-01-02,08:00:00,61.0,,V-OK,C:\\V\\C.VOC,no\r\n"
            "1996-01-02,08:00:00,15315.0,,V-OK,\"C:\\V\\A,B.VOC \"\"x\"\"\",no\r\n");
}

TEST(BinaryViewTest, ParagraphsSplitByCarriageReturnsAreReportedByNumber) {
  TempFolder folder;
  writeFile(folder / "KESTAL.LOG", voiceLog({voiceCall("A\r\rB", 10)}));
  const fs::path document = convert(folder.path());
  const RunResult text = run(folder.path(), kView, {"VESTIBAR.DOC"});
  EXPECT_EQ(text.exitStatus, 1) << text;
  EXPECT_EQ(countOf(text.err, "\n"), 2u) << text;
  EXPECT_NE(text.err.find("vestibar-view: VESTIBAR.DOC, paragraph 2: "), std::string::npos);
  EXPECT_NE(text.err.find("vestibar-view: VESTIBAR.DOC, paragraph 4: "), std::string::npos);
  EXPECT_EQ(countOf(text.out, "\n"), 3u + 2 * 3) << "every paragraph is written";
  const RunResult csv = run(folder.path(), kView, {"--csv", "VESTIBAR.DOC"});
  EXPECT_EQ(csv.exitStatus, 1) << csv;
  EXPECT_EQ(csvRows(csv.out).size(), 4u) << csv;
}

TEST(BinaryViewTest, StandardInputWithoutFileOrAsADash) {
  TempFolder folder;
  ASSERT_EQ(run(folder.path(), kMakeSampleLogs, {"--generation", "2.23", "logs"}).exitStatus, 0);
  const fs::path document = convert(folder / "logs");
  const RunResult named = run(folder.path(), kView, {"--csv", document.string()});
  ASSERT_EQ(named.exitStatus, 0) << named;
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"--csv"}, {"--csv", "-"}}) {
    const RunResult piped = run(folder.path(), kView, arguments, document);
    EXPECT_EQ(piped.exitStatus, 0) << piped;
    EXPECT_EQ(piped.out, named.out);
  }
}

TEST(BinaryViewTest, FilesThatAreNoDocumentsAreNamed) {
  TempFolder folder;
  ASSERT_EQ(run(folder.path(), kMakeSampleLogs, {"--generation", "2.23", "."}).exitStatus, 0);
  const RunResult log = run(folder.path(), kView, {"KESTAL.LOG"});
  EXPECT_EQ(log.exitStatus, 1) << log;
  EXPECT_EQ(log.out, "");
  EXPECT_EQ(log.err,
            "vestibar-view: KESTAL.LOG: not a VESTIBAR document: it does not begin with the column "
            "header paragraph\n");
  const RunResult missing = run(folder.path(), kView, {"VESTIBAR.DOC"});
  EXPECT_EQ(missing.exitStatus, 1) << missing;
  EXPECT_EQ(missing.err, "vestibar-view: VESTIBAR.DOC: cannot open: No such file or directory\n");
}

TEST(BinaryViewTest, HelpVersionAndBadOptions) {
  TempFolder folder;
  const RunResult help = run(folder.path(), kView, {"--help"});
  EXPECT_EQ(help.exitStatus, 0) << help;
  EXPECT_EQ(help.out.rfind("usage: vestibar-view [--csv | --html | --summary | --xlsx] [-o OUT] "
                           "[FILE...]\n",
                           0),
            0u)
      << help;
  const RunResult version = run(folder.path(), kView, {"--version"});
  EXPECT_EQ(version.exitStatus, 0) << version;
  const RunResult converterVersion = run(folder.path(), kVestibar, {"--version"});
  EXPECT_EQ(version.out, "vestibar-view " + converterVersion.out.substr(9)) << version;
  EXPECT_EQ(converterVersion.out, "VESTIBAR 2.00\n");
  const RunResult bad = run(folder.path(), kView, {"--tsv"});
  EXPECT_EQ(bad.exitStatus, 2) << bad;
  EXPECT_EQ(bad.out, "");
}

// A run that stops at a damaged record leaves the lines of the records before it in VESTIBAR.DOC,
// unsorted; the view shows them as the calls the next run will sort.
TEST(BinaryViewTest, UnfinishedRunsDocumentShowsItsCallsAndAsksForAnotherRun) {
  LogRecord later = voiceCall("C:\\V\\LATER.VOC", 30);
  later.day = 9;
  const LogRecord earlier = voiceCall("C:\\V\\EARLIER.VOC", 61);
  LogRecord damaged = voiceCall("C:\\V\\DAMAGED.VOC", 5);
  damaged.speed = 14;  // no speed has this code

  TempFolder folder;
  writeFile(folder / "KESTAL.LOG", voiceLog({later, earlier, damaged}));
  writeFile(folder / "VORN.LOG", encodeLayoutBHeader(0));
  const RunResult failed = run(folder.path(), kVestibar, {});
  ASSERT_EQ(failed.exitStatus, 1) << failed;
  ASSERT_NE(failed.err.find("KESTAL.LOG, record 3: speed code 14 has no name"), std::string::npos)
      << failed;

  // The document that the two good records give once the run finishes.
  TempFolder good;
  writeFile(good / "KESTAL.LOG", voiceLog({later, earlier}));
  const RunResult finished = run(good.path(), kView, {"--csv", convert(good.path()).string()});
  ASSERT_EQ(finished.exitStatus, 0) << finished;
  const auto finishedRows = csvRows(finished.out);
  ASSERT_EQ(finishedRows.size(), 3u);

  const std::string warning =
      "vestibar-view: VESTIBAR.DOC: left by a vestibar run that did not finish: the calls are "
      "unsorted and have no header; run vestibar again in its folder\n";
  const RunResult csv = run(folder.path(), kView, {"--csv", "VESTIBAR.DOC"});
  EXPECT_EQ(csv.exitStatus, 1) << csv;
  EXPECT_EQ(csv.err, warning);
  EXPECT_EQ(csvRows(csv.out),
            (std::vector<std::vector<std::string>>{kCsvHeader, finishedRows[2], finishedRows[1]}))
      << "the calls in the order of the log";

  const RunResult text = run(folder.path(), kView, {"VESTIBAR.DOC"});
  EXPECT_EQ(text.exitStatus, 1) << text;
  EXPECT_EQ(text.err, warning);
  EXPECT_EQ(countOf(text.out, "\n"), 4u) << text;
  EXPECT_NE(text.out.find("1996-01-09 08:00:00   30.0 "), std::string::npos) << text;
}

// Runs vestibar-view in `folder` with its standard output going to `target`.
RunResult runWithOutputTo(const fs::path& folder, const std::string& target,
                          std::vector<std::string> arguments) {
  RunOptions options;
  options.arguments = {"-c", "exec \"$0\" \"$@\" > " + target, kView};
  options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
  return runIn(folder, "/bin/sh", options);
}

TEST(BinaryViewTest, OutputThatCannotBeWrittenSaysWhy) {
  TempFolder folder;
  ASSERT_EQ(run(folder.path(), kMakeSampleLogs, {"--generation", "2.23", "."}).exitStatus, 0);
  convert(folder.path());
  for (const char* form : {"--csv", "--html", "--summary", "--version"}) {
    SCOPED_TRACE(form);
    const RunResult full = runWithOutputTo(folder.path(), "/dev/full", {form, "VESTIBAR.DOC"});
    EXPECT_EQ(full.exitStatus, 1) << full;
    EXPECT_EQ(full.err, "vestibar-view: cannot write the output: No space left on device\n");
  }
  const RunResult text = runWithOutputTo(folder.path(), "/dev/full", {"VESTIBAR.DOC"});
  EXPECT_EQ(text.err, "vestibar-view: cannot write the output: No space left on device\n");

  RunOptions limited;
  limited.arguments = {"--html", "-o", "page.html", "VESTIBAR.DOC"};
  limited.fileSizeLimit = 4096;
  const RunResult tooLarge = runIn(folder.path(), kView, limited);
  EXPECT_EQ(tooLarge.exitStatus, 1) << tooLarge;
  EXPECT_EQ(tooLarge.err, "vestibar-view: page.html: cannot write: File too large\n");
}

TEST(BinaryViewTest, SpreadsheetWhereTheBuildHasLibxlsxwriter) {
  TempFolder folder;
  ASSERT_EQ(run(folder.path(), kMakeSampleLogs, {"--generation", "3.00", "."}).exitStatus, 0);
  convert(folder.path());
  const RunResult xlsx = run(folder.path(), kView, {"--xlsx", "-o", "calls.xlsx", "VESTIBAR.DOC"});
  if (kViewHasXlsx) {
    EXPECT_EQ(xlsx.exitStatus, 0) << xlsx;
    EXPECT_EQ(xlsx.err, "");
    EXPECT_EQ(readFile(folder / "calls.xlsx").substr(0, 4), std::string("PK\x03\x04", 4))
        << "a zip archive, as every .xlsx file is";
  } else {
    EXPECT_EQ(xlsx.exitStatus, 2) << xlsx;
    EXPECT_EQ(countOf(xlsx.err, "\n"), 1u) << xlsx;
    EXPECT_FALSE(fs::exists(folder / "calls.xlsx"));
  }
}

// The largest document: 32767 calls in each log. The page must stay small enough to be used;
// bench/view_page.sh measures how long it takes to make and to load.
TEST(BinaryViewTest, PageOfTheLargestDocumentHoldsEveryCall) {
  TempFolder folder;
  ASSERT_EQ(run(folder.path(), kMakeSampleLogs,
                {"--generation", "2.23", "--voice", "32767", "--fax", "32767", "."})
                .exitStatus,
            0);
  convert(folder.path());
  const RunResult page = run(folder.path(), kView, {"--html", "-o", "page.html", "VESTIBAR.DOC"});
  ASSERT_EQ(page.exitStatus, 0) << page;
  const std::string html = readFile(folder / "page.html");
  EXPECT_LT(html.size(), 25u * 1024 * 1024);
  const std::string_view table = std::string_view(html).substr(html.find("id=\"call-head\""));
  EXPECT_EQ(countOf(table, "</tr>\n"), 65534u);
  EXPECT_EQ(countOf(html, "\x0B"), 0u);
}

}  // namespace
}  // namespace vestibar
