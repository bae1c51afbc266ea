// Runs the built vestibar-view as a user would on documents that the built vestibar made from logs
// of the sample tool and of our own encoder: what it reads from files and from standard input, what
// it reports of what does not fit, its help and its exit status.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "binary_harness.h"
#include "logs/log_encoding.h"
#include "view/document_fixtures.h"
#include "view_binary_fixture.h"

namespace vestibar {
namespace {

namespace fs = std::filesystem;

using binary_test::convert;
using binary_test::Converted;
using binary_test::countOf;
using binary_test::kMakeSampleLogs;
using binary_test::kVestibar;
using binary_test::kView;
using binary_test::readFile;
using binary_test::run;
using binary_test::RunOptions;
using binary_test::RunResult;
using binary_test::TempFolder;
using binary_test::writeFile;

// The fields of CSV rows (RFC 4180), read the long way round, field by field.
std::vector<std::vector<std::string>> csvRows(std::string_view text) {
  // One row is open from the start, and each CR LF closes it and opens the next. A field is
  // gathered in `field` and moved to the open row at a comma or a CR LF, so two commas in a row
  // give an empty field.
  std::vector<std::vector<std::string>> rows(1);
  std::string field;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      // Inside quotes a doubled quote stands for one. In "a ""x""" the last three quotes are read
      // as one that belongs to the field and one that closes it. The pair must be looked for
      // before the closing quote, or its first half would end the field early.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        // Commas and line ends between quotes belong to the field and split nothing.
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      rows.back().push_back(field);
      // Only the pair CR LF ends a row; outside quotes, a carriage return or line feed by itself
      // is kept as part of the field.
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
  // The last CR LF has opened a row that nothing follows, and it is dropped here. Empty text gives
  // no rows at all for the same reason.
  if (rows.back().empty() && field.empty()) rows.pop_back();
  return rows;
}

const std::vector<std::string> kCsvHeader = {"date",   "start", "duration", "remote",
                                             "status", "files", "files_cut"};

TEST(BinaryViewTest, SampleDocumentsOfBothGenerationsAreReadWhole) {
  struct Case {
    std::vector<std::string> sampleArguments;
    // 0 means that the tool's default counts are used, and the number of calls is then not checked
    // against a fixed value.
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
    // Each CR LF ends one paragraph, the header's included, so 1000 calls give 1001.
    const std::size_t paragraphs = countOf(bytes, "\r\n");
    if (c.calls > 0) {
      EXPECT_EQ(paragraphs, c.calls + 1);
    }

    const RunResult text = run(folder.path(), kView, {document.string()});
    EXPECT_EQ(text.exitStatus, 0) << text;
    EXPECT_EQ(text.err, "");
    // The header takes three line feeds in the text view and each call two: 3 + 2 * 1000 = 2003
    // for a thousand calls.
    EXPECT_EQ(countOf(text.out, "\n"), 3 + 2 * (paragraphs - 1));
    EXPECT_EQ(text.out.find('\r'), std::string::npos);
    // The vertical tab, like the carriage return, must not reach the text view.
    EXPECT_EQ(text.out.find('\x0B'), std::string::npos);

    const RunResult csv = run(folder.path(), kView, {"--csv", document.string()});
    EXPECT_EQ(csv.exitStatus, 0) << csv;
    EXPECT_EQ(csv.err, "");
    const auto rows = csvRows(csv.out);
    // The CSV has one row for its column names and one for each call, as many as the document has
    // paragraphs. The test stops if they differ, because the loop below walks both side by side.
    ASSERT_EQ(rows.size(), paragraphs);
    EXPECT_EQ(rows[0], kCsvHeader);
    // Each row holds the date and start of its paragraph, in the document's order.
    std::size_t at = bytes.find("\r\n") + 2;
    for (std::size_t i = 1; i < rows.size(); ++i) {
      ASSERT_EQ(rows[i].size(), 7u) << "row " << i;
      // Within a paragraph the date takes bytes 0 to 9 and the start bytes 11 to 18.
      EXPECT_EQ(rows[i][0], bytes.substr(at, 10)) << "row " << i;
      EXPECT_EQ(rows[i][1], bytes.substr(at + 11, 8)) << "row " << i;
      // The next check only tells "yes" from everything else, so any other word would pass there
      // as a "no".
      EXPECT_TRUE(rows[i][6] == "yes" || rows[i][6] == "no") << "row " << i;
      // The list of files counts as cut exactly when three dots stand at byte 158 of the
      // paragraph.
      EXPECT_EQ(rows[i][6] == "yes", bytes.compare(at + 158, 3, "...") == 0) << "row " << i;
      // Moves to the byte after this paragraph's CR LF, where the next row's paragraph begins.
      at = bytes.find("\r\n", at) + 2;
    }
  }
}

TEST(BinaryViewTest, DocumentOfNoCallsIsTheHeaderTheFixtureWrites) {
  TempFolder folder;
  // The folder is empty, so convert itself puts in logs of no calls before it runs vestibar.
  const fs::path document = convert(folder.path());
  EXPECT_EQ(readFile(document), document_fixtures::headerParagraph());
  const RunResult csv = run(folder.path(), kView, {"--csv", "VESTIBAR.DOC"});
  EXPECT_EQ(csv.exitStatus, 0) << csv;
  EXPECT_EQ(csv.out, "date,start,duration,remote,status,files,files_cut\r\n");
}

// Builds a call that starts at 1996-01-02 08:00:00 and shows as V-OK in the views. The length is
// split into minutes and seconds of one byte each: 15315 gives 255 and 15. Since 255 is the most a
// byte holds, seconds must lie between 0 and 15359; beyond that the minutes would wrap round.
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
  // Both calls start in the same second, and the one of 61 seconds comes first although the log
  // holds it second. Only the name with a comma and quotes is put in quotes, with its own quotes
  // doubled; the plain name is written bare.
  EXPECT_EQ(csv.out,
            "date,start,duration,remote,status,files,files_cut\r\n"
            "1996-01-02,08:00:00,61.0,,V-OK,C:\\V\\C.VOC,no\r\n"
            "1996-01-02,08:00:00,15315.0,,V-OK,\"C:\\V\\A,B.VOC \"\"x\"\"\",no\r\n");
}

TEST(BinaryViewTest, ParagraphsSplitByCarriageReturnsAreReportedByNumber) {
  TempFolder folder;
  // The two carriage returns in the name make three paragraphs out of a single call.
  writeFile(folder / "KESTAL.LOG", voiceLog({voiceCall("A\r\rB", 10)}));
  const fs::path document = convert(folder.path());
  const RunResult text = run(folder.path(), kView, {"VESTIBAR.DOC"});
  EXPECT_EQ(text.exitStatus, 1) << text;
  EXPECT_EQ(countOf(text.err, "\n"), 2u) << text;
  // Paragraphs are numbered from 1 with the header as the first, so the three pieces are 2, 3 and
  // 4. The third is not reported.
  EXPECT_NE(text.err.find("vestibar-view: VESTIBAR.DOC, paragraph 2: "), std::string::npos);
  EXPECT_NE(text.err.find("vestibar-view: VESTIBAR.DOC, paragraph 4: "), std::string::npos);
  // Misfits are reported and still shown: 3 lines for the header and 2 for each of the three
  // pieces make 9.
  EXPECT_EQ(countOf(text.out, "\n"), 3u + 2 * 3) << "every paragraph is written";
  const RunResult csv = run(folder.path(), kView, {"--csv", "VESTIBAR.DOC"});
  EXPECT_EQ(csv.exitStatus, 1) << csv;
  // The column names and one row for each of the three pieces.
  EXPECT_EQ(csvRows(csv.out).size(), 4u) << csv;
}

TEST(BinaryViewTest, StandardInputWithoutFileOrAsADash) {
  TempFolder folder;
  ASSERT_EQ(run(folder.path(), kMakeSampleLogs, {"--generation", "2.23", "logs"}).exitStatus, 0);
  const fs::path document = convert(folder / "logs");
  // The output for the named file is what both ways of reading standard input must match byte for
  // byte.
  const RunResult named = run(folder.path(), kView, {"--csv", document.string()});
  ASSERT_EQ(named.exitStatus, 0) << named;
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"--csv"}, {"--csv", "-"}}) {
    const RunResult piped = run(folder.path(), kView, arguments, document);
    EXPECT_EQ(piped.exitStatus, 0) << piped;
    EXPECT_EQ(piped.out, named.out);
  }
}

// What a terminal shows of text that the program wrote with line feeds alone.
std::string withoutCarriageReturns(std::string text) {
  std::erase(text, '\r');
  return text;
}

// No FILE on a terminal, where nobody types a document: VESTIBAR.DOC of the folder, or the usage.
// A file on standard input is read as ever, even beside a VESTIBAR.DOC.
TEST(BinaryViewTest, NoFileOnATerminalShowsTheFoldersDocumentOrTheUsage) {
  TempFolder documents;
  ASSERT_EQ(run(documents.path(), kMakeSampleLogs, {"--generation", "2.23", "."}).exitStatus, 0);
  const fs::path document = convert(documents.path());
  const RunResult text = run(documents.path(), kView, {"VESTIBAR.DOC"});
  const RunResult csv = run(documents.path(), kView, {"--csv", "VESTIBAR.DOC"});
  ASSERT_EQ(text.exitStatus, 0) << text;
  TempFolder other;
  writeFile(other / "OTHER.DOC", document_fixtures::headerParagraph());
  const RunResult otherText = run(other.path(), kView, {"OTHER.DOC"});

  const std::string shown =
      "vestibar-view: showing VESTIBAR.DOC of this folder, as no FILE was named and standard "
      "input is a terminal\n";
  const std::string usage =
      "vestibar-view: no FILE was named, standard input is a terminal, and this folder holds no "
      "VESTIBAR.DOC; name a document, or pipe one in\n"
      "usage: vestibar-view [--csv | --docx | --html | --summary | --xlsx] [-o OUT]\n"
      "                     [FILE...]\n";
  struct Case {
    std::string name;
    bool withDocument;
    bool terminal;
    std::vector<std::string> arguments;
    int exitStatus;
    std::string out;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"a terminal beside VESTIBAR.DOC", true, true, {}, 0, text.out, shown},
      {"a terminal beside VESTIBAR.DOC, as CSV", true, true, {"--csv"}, 0, csv.out, shown},
      {"a terminal without VESTIBAR.DOC", false, true, {}, 2, "", usage},
      {"a file on standard input beside VESTIBAR.DOC", true, false, {}, 0, otherText.out, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    if (c.withDocument) fs::copy_file(document, folder / "VESTIBAR.DOC");
    RunOptions options;
    options.arguments = c.arguments;
    options.terminal = c.terminal;
    if (!c.terminal) options.standardInput = other / "OTHER.DOC";
    const RunResult result = runIn(folder.path(), kView, options);
    EXPECT_EQ(result.exitStatus, c.exitStatus) << result;
    EXPECT_EQ(withoutCarriageReturns(result.out), withoutCarriageReturns(c.out)) << result;
    EXPECT_EQ(result.err, c.err) << result;
  }
}

TEST(BinaryViewTest, FilesThatAreNoDocumentsAreNamed) {
  TempFolder folder;
  ASSERT_EQ(run(folder.path(), kMakeSampleLogs, {"--generation", "2.23", "."}).exitStatus, 0);
  const RunResult log = run(folder.path(), kView, {"KESTAL.LOG"});
  EXPECT_EQ(log.exitStatus, 1) << log;
  EXPECT_EQ(log.out, "");
  EXPECT_EQ(log.err,
            "vestibar-view: KESTAL.LOG: not a VESTIBAR document: it is binary data, not text: a "
            "VORN log perhaps, which vestibar converts into a document\n");
  const RunResult missing = run(folder.path(), kView, {"VESTIBAR.DOC"});
  EXPECT_EQ(missing.exitStatus, 1) << missing;
  EXPECT_EQ(missing.err, "vestibar-view: VESTIBAR.DOC: cannot open: No such file or directory\n");
}

// A document as archives keep it: its line ends made LF as dos2unix makes them, its text made
// UTF-8 by iconv, and both; each is read as the document it was, in every form, with one notice.
TEST(BinaryViewTest, DocumentsThatDos2unixAndIconvChangedAreReadAsTheyWere) {
  const Converted converted;
  RunOptions change;
  change.arguments = {"-c",
                      "sed 's/\\r$//' VESTIBAR.DOC > LF.DOC && "
                      "iconv -f CP437 -t UTF-8 VESTIBAR.DOC > UTF8.DOC && "
                      "iconv -f CP437 -t UTF-8 LF.DOC > BOTH.DOC"};
  const RunResult changed = runIn(converted.folder.path(), "/bin/sh", change);
  ASSERT_EQ(changed.exitStatus, 0) << changed;
  ASSERT_NE(readFile(converted / "UTF8.DOC"), converted.document);
  ASSERT_EQ(readFile(converted / "LF.DOC").find('\r'), std::string::npos);
  for (const char* form : {"--widths", "--csv", "--summary", "--html"}) {
    SCOPED_TRACE(form);
    const RunResult original = run(converted.folder.path(), kView, {form, "VESTIBAR.DOC"});
    ASSERT_EQ(original.exitStatus, 0) << original;
    for (const char* copy : {"LF.DOC", "UTF8.DOC", "BOTH.DOC"}) {
      SCOPED_TRACE(copy);
      const RunResult result = run(converted.folder.path(), kView, {form, copy});
      EXPECT_EQ(result.exitStatus, 0) << result;
      EXPECT_EQ(countOf(result.err, "\n"), 1u) << result;
      EXPECT_NE(result.err.find("; it is read as the document it was\n"), std::string::npos)
          << result;
      if (std::string_view(form) == "--summary") {
        EXPECT_EQ(result.out.substr(result.out.find('\n')),
                  original.out.substr(original.out.find('\n')));
      } else if (std::string_view(form) == "--html") {
        EXPECT_EQ(countOf(result.out, "<tr class="), countOf(original.out, "<tr class="));
      } else {
        EXPECT_EQ(result.out, original.out);
      }
    }
  }
}

TEST(BinaryViewTest, HelpVersionAndBadOptions) {
  TempFolder folder;
  const RunResult help = run(folder.path(), kView, {"--help"});
  EXPECT_EQ(help.exitStatus, 0) << help;
  EXPECT_EQ(help.out.rfind("usage: vestibar-view [--csv | --docx | --html | --summary | --xlsx] "
                           "[-o OUT]\n                     [FILE...]\n",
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
// unsorted, and its mark beside it; the view shows them as the calls the next run will sort, and
// says where the last finished document is: in VESTIBAR.SIK, where an earlier run made one.
TEST(BinaryViewTest, UnfinishedRunsDocumentShowsItsCallsAndAsksForAnotherRun) {
  LogRecord later = voiceCall("C:\\V\\LATER.VOC", 30);
  later.day = 9;
  const LogRecord earlier = voiceCall("C:\\V\\EARLIER.VOC", 61);
  LogRecord damaged = voiceCall("C:\\V\\DAMAGED.VOC", 5);
  damaged.speed = 14;  // no speed has this code

  // The document that the two good records give once the run finishes.
  TempFolder good;
  writeFile(good / "KESTAL.LOG", voiceLog({later, earlier}));
  const RunResult finished = run(good.path(), kView, {"--csv", convert(good.path()).string()});
  ASSERT_EQ(finished.exitStatus, 0) << finished;
  const auto finishedRows = csvRows(finished.out);
  ASSERT_EQ(finishedRows.size(), 3u);

  const std::string warning =
      "vestibar-view: VESTIBAR.DOC: left by a vestibar run that did not finish: the calls are "
      "unsorted and have no header; ";
  const std::string next = "the next vestibar run in its folder picks up where that run stopped\n";
  // The first run of a folder, and a run after one that finished.
  for (const bool earlierRun : {false, true}) {
    SCOPED_TRACE(earlierRun ? "after a finished run" : "the first run");
    TempFolder folder;
    if (earlierRun) {
      writeFile(folder / "KESTAL.LOG", voiceLog({earlier}));
      convert(folder.path());
    }
    writeFile(folder / "KESTAL.LOG", voiceLog({later, earlier, damaged}));
    writeFile(folder / "VORN.LOG", encodeLayoutBHeader(0));
    const RunResult failed = run(folder.path(), kVestibar, {});
    ASSERT_EQ(failed.exitStatus, 1) << failed;
    ASSERT_NE(failed.err.find("KESTAL.LOG, record 3: speed code 14 has no name"), std::string::npos)
        << failed;
    ASSERT_TRUE(fs::exists(folder / "VESTIBAR.RUN"));
    const std::string where =
        earlierRun
            ? "the last finished document is VESTIBAR.SIK, and " + next
            : "no finished document was there before it (VESTIBAR.SIK is missing), and " + next;

    const RunResult csv = run(folder.path(), kView, {"--csv", "VESTIBAR.DOC"});
    EXPECT_EQ(csv.exitStatus, 1) << csv;
    EXPECT_EQ(csv.err, warning + where);
    EXPECT_EQ(csvRows(csv.out),
              (std::vector<std::vector<std::string>>{kCsvHeader, finishedRows[2], finishedRows[1]}))
        << "the calls in the order of the log";

    const RunResult text = run(folder.path(), kView, {"VESTIBAR.DOC"});
    EXPECT_EQ(text.exitStatus, 1) << text;
    EXPECT_EQ(text.err, warning + where);
    EXPECT_EQ(countOf(text.out, "\n"), 4u) << text;
    EXPECT_NE(text.out.find("1996-01-09 08:00:00   30.0 "), std::string::npos) << text;
  }
}

// `vestibar-view VESTIBAR.DOC | head`, on the unsorted record lines of a run that did not
// finish: the warning is on standard error before the first line, so before head has gone; then
// the view ends quietly with the status a shell gives a program that SIGPIPE ended, where it
// ignores SIGPIPE too.
TEST(BinaryViewTest, WarningComesBeforeTheFirstLineAndAReaderThatGoesEndsTheViewQuietly) {
  TempFolder folder;
  std::string lines;
  const std::string line =
      document_fixtures::recordLine("1996-03-11", "09:10:00", " 205.0", "+49 30 8812345",
                                    "R-OK 14400 A4 1DH", "C:\\VORN\\FAX\\F0000012.FAX");
  for (int i = 0; i < 60000; ++i) lines += line + "\r\n";
  writeFile(folder / "VESTIBAR.DOC", lines);
  const std::string warning =
      "vestibar-view: VESTIBAR.DOC: left by a vestibar run that did not finish: the calls are "
      "unsorted and have no header; run vestibar again in its folder\n";
  for (const std::string signal : {"", "trap '' PIPE; "}) {
    SCOPED_TRACE(signal.empty() ? "SIGPIPE" : "SIGPIPE ignored");
    RunOptions options;
    options.arguments = {
        "-c", signal + "{ \"$0\" VESTIBAR.DOC; echo \"view $?\" >&2; } | head -n 3", kView};
    const RunResult result = runIn(folder.path(), "/bin/sh", options);
    EXPECT_EQ(result.exitStatus, 0) << result;
    EXPECT_EQ(result.err, warning + "view 141\n") << result;
    EXPECT_EQ(countOf(result.out, "\n"), 3u) << result;
  }
}

// Text and reports that go to one place (a terminal, 2>&1) keep their order: a paragraph that
// does not fit is reported right after its text, however much text the view buffered before.
TEST(BinaryViewTest, AReportStandsRightAfterTheParagraphItIsAbout) {
  TempFolder folder;
  const std::string call = document_fixtures::callParagraph(
      document_fixtures::recordLine("1996-03-11", "09:10:00", " 205.0", "+49 30 8812345",
                                    "R-OK 14400 A4 1DH", "C:\\VORN\\FAX\\F0000012.FAX"));
  std::string document = document_fixtures::headerParagraph() + call + call;
  document += "MISFIT\r\n";
  for (int i = 0; i < 500; ++i) document += call;
  writeFile(folder / "VESTIBAR.DOC", document);
  RunOptions options;
  options.arguments = {"-c", "exec \"$0\" VESTIBAR.DOC 2>&1", kView};
  const RunResult result = runIn(folder.path(), "/bin/sh", options);
  EXPECT_EQ(result.exitStatus, 1) << result;
  EXPECT_NE(result.out.find("\nMISFIT\nvestibar-view: VESTIBAR.DOC, paragraph 4: does not fit "
                            "the document layout: it has 1 line, not 2\n1996-03-11 09:10:00"),
            std::string::npos)
      << result.out.substr(0, 200);
}

// A header followed by a quarter of a gigabyte without a CR LF (a sparse file) costs no more
// memory than a small document: the paragraph is a misfit of its first 64 KiB, and the calls
// after it are read.
TEST(BinaryViewTest, OverLongParagraphIsReadInBoundedMemory) {
  const Converted converted;
  // The position just after the header's CR LF, where the calls begin.
  const std::size_t header = converted.document.find("\r\n") + 2;
  const fs::path damaged = converted / "DAMAGED.DOC";
  writeFile(damaged, converted.document.substr(0, header));
  constexpr std::uintmax_t kHole = 256u << 20;
  // Growing the file fills the new part with zero bytes, which hold no CR LF, so all 268435456 of
  // them belong to paragraph 2.
  fs::resize_file(damaged, header + kHole);
  {
    // The block closes the stream before the view runs, so that all that was written is in the
    // file by then.
    std::ofstream out(damaged, std::ios::binary | std::ios::app);
    // The CR LF ends the long paragraph; the calls of the good document follow it unchanged.
    out << "\r\n" << converted.document.substr(header);
  }
  // The same program on the undamaged document gives the memory use to measure against, so no
  // absolute figure is needed.
  const RunResult small = run(converted.folder.path(), kView, {"--csv", "VESTIBAR.DOC"});
  const RunResult csv = run(converted.folder.path(), kView, {"--csv", "DAMAGED.DOC"});
  EXPECT_EQ(csv.exitStatus, 1) << csv;
  EXPECT_EQ(csv.err,
            "vestibar-view: DAMAGED.DOC, paragraph 2: does not fit the document layout: it is "
            "longer than 65536 bytes: only its first 65536 are kept\n");
  const auto rows = csvRows(csv.out);
  const auto calls = csvRows(converted.csv);
  // The damaged document has one row more than the good one, that of the long paragraph.
  ASSERT_EQ(rows.size(), calls.size() + 1);
  EXPECT_EQ(rows[1][0].size(), 65536u) << "the misfit's row holds the bytes kept";
  // From row 2 on the calls must equal those after the header of the good CSV, which shows that
  // reading picks up again at the right byte. The parentheses matter: with braces these would be
  // vectors of two iterators.
  EXPECT_EQ(std::vector(rows.begin() + 2, rows.end()), std::vector(calls.begin() + 1, calls.end()));
  // 16 * 1024 kilobytes are 16 MiB, far below the 256 MiB of the hole, so holding the whole
  // paragraph in memory would fail here.
  EXPECT_LT(csv.peakMemoryKilobytes, small.peakMemoryKilobytes + 16 * 1024)
      << "no more than 16 MiB beyond what a small document takes";
}

}  // namespace
}  // namespace vestibar
