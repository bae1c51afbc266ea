// Reading documents: each call in the text and the CSV, every file in turn, documents cut at any
// length, and what does not fit the layouts reported by paragraph or by line and still written.

#include "view/view_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <new>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/files/test_folder.h"
#include "host/streams/test_text.h"
#include "view/document_fixtures.h"
#include "view/plain_text.h"
#include "view/streamed_forms.h"
#include "view/view_run_fixture.h"

namespace vestibar {
namespace {

using document_fixtures::callParagraph;
using document_fixtures::headerParagraph;
using document_fixtures::recordLine;
using namespace testing;  // the helpers of view_run_fixture.h

// The first `count` lines of a text, their line ends included.
std::string linesOf(const std::string& text, std::size_t count) {
  std::size_t end = 0;
  for (std::size_t i = 0; i < count; ++i) end = text.find('\n', end) + 1;
  return text.substr(0, end);
}

// Lines `first` to `first + count - 1` of a text, counted from 0, their line ends included.
std::string linesFrom(const std::string& text, std::size_t first, std::size_t count) {
  return linesOf(text, first + count).substr(linesOf(text, first).size());
}

TEST(ViewTest, DocumentBecomesUtf8TextLineByLine) {
  const ViewRun run = view({}, kDocument);
  EXPECT_EQ(run.status, kViewAllFit) << run;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, kDocumentText);
  EXPECT_EQ(linesOf(run.out, 4).substr(kHeaderText.size()),
            "1996-03-11 09:10:00  205.0 +49 30 8812345                      R-OK 14400 A4 1DH\n");
  EXPECT_EQ(linesOf(run.out, 5).substr(linesOf(run.out, 4).size()),
            "                           C:\\FAX\\A,B.FAX \"C\"\n");
}

TEST(ViewTest, WidthsKeepTheDocumentsBlanksInTheTextAlone) {
  for (const auto& arguments :
       std::vector<std::vector<std::string>>{{"--widths"}, {"--widths", "-"}, {"-", "--widths"}}) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    const ViewRun run = view(arguments, kDocument);
    EXPECT_EQ(run.status, kViewAllFit) << run;
    EXPECT_EQ(run.out, kDocumentWidths);
  }
  for (const char* form : {"--csv", "--summary", "--html"}) {
    SCOPED_TRACE(form);
    const ViewRun run = view({form, "--widths"}, kDocument);
    EXPECT_EQ(run.status, kViewUsage) << run;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "vestibar-view: --widths belongs to the text form, not to " +
                           std::string(form) + "\n");
  }
}

TEST(ViewTest, CsvHasOneRowPerCallAfterTheHeaderRow) {
  const ViewRun run = view({"--csv"}, kDocument);
  EXPECT_EQ(run.status, kViewAllFit) << run;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, kDocumentCsv);
}

TEST(ViewTest, HeaderAloneIsADocumentWithoutCalls) {
  EXPECT_EQ(view({}, headerParagraph()).out, kHeaderText);
  const ViewRun csv = view({"--csv"}, headerParagraph());
  EXPECT_EQ(csv.status, kViewAllFit) << csv;
  EXPECT_EQ(csv.out, "date,start,duration,remote,status,files,files_cut\r\n");
}

TEST(ViewTest, StandardInputWithoutFileOrWithADash) {
  TempFolder folder;
  folder.write("VESTIBAR.DOC", kDocument);
  const ViewRun fromFile = view({"--csv", (folder / "VESTIBAR.DOC").string()});
  EXPECT_EQ(fromFile.out, kDocumentCsv) << fromFile;
  EXPECT_EQ(view({"--csv", "-"}, kDocument).out, kDocumentCsv);
  EXPECT_EQ(view({"-", "--csv"}, kDocument).out, kDocumentCsv);
}

// Paragraphs that a converter run makes when a file-names text holds carriage returns: the sort
// takes each for a line end, so the record line "...V-OK  A\r\rB..." becomes a call paragraph that
// shows "A", an empty one and one that begins with "B".
TEST(ViewTest, ParagraphsOutsideTheLayoutAreReportedAndStillWritten) {
  const std::string record = recordLine("1996-01-02", "08:00:00", "  10.0", "", "V-OK", "A");
  const std::string withA = callParagraph(record.substr(0, 81));
  const std::string empty = callParagraph("");
  const std::string withB = callParagraph(std::string("B").append(52, ' '));
  const std::string document = headerParagraph() + empty + kFaxParagraph + withA + withB;

  const ViewRun text = view({}, document);
  EXPECT_EQ(text.status, kViewTrouble) << text;
  EXPECT_EQ(text.err,
            "vestibar-view: standard input, paragraph 2: does not fit the document layout: its "
            "first line has 0 characters, not 80\n"
            "vestibar-view: standard input, paragraph 5: does not fit the document layout: its "
            "first line has 53 characters, not 80\n");
  const std::string emptyText = std::string("\n").append(77, ' ') + "...\n";
  const std::string withAText = std::string("1996-01-02 08:00:00   10.0").append(37, ' ') +
                                "V-OK\n" + std::string(27, ' ') + "A" + std::string(49, ' ') +
                                "...\n";
  const std::string withBText = "B\n" + std::string(77, ' ') + "...\n";
  EXPECT_EQ(text.out, kHeaderText + emptyText +
                          linesOf(kDocumentText, 5).substr(kHeaderText.size()) + withAText +
                          withBText);

  const ViewRun csv = view({"--csv"}, document);
  EXPECT_EQ(csv.status, kViewTrouble) << csv;
  EXPECT_EQ(csv.err, text.err);
  EXPECT_EQ(csv.out, linesOf(kDocumentCsv, 1) + "\"\n" + std::string(77, ' ') + "...\",,,,,,\r\n" +
                         linesOf(kDocumentCsv, 2).substr(linesOf(kDocumentCsv, 1).size()) +
                         "1996-01-02,08:00:00,10.0,,V-OK,A,yes\r\n" + "\"B" + std::string(52, ' ') +
                         "\n" + std::string(77, ' ') + "...\",,,,,,\r\n");
}

// The bytes of a text that a terminal takes for control characters: C0 but for the line feed
// (and the CR of CSV's CR LF), DEL, and C1 (U+0080 to U+009F, in UTF-8 C2 80 to C2 9F).
std::string controlsIn(std::string_view text) {
  std::string found;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const bool crlf = byte == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
    const bool c1 = byte == 0xC2 && i + 1 < text.size() &&
                    static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(text[i + 1]) <= 0x9F;
    if ((byte < 0x20 && byte != '\n' && !crlf) || byte == 0x7F || c1) {
      found += "byte " + std::to_string(byte) + " at " + std::to_string(i) + "; ";
    }
  }
  return found;
}

// A remote fax station's identifier that would set the window's title (OSC ... BEL) and erase the
// line before (CSI 1A, CSI 2K), file names with a colour (CSI 31m) and a paragraph that would
// clear the screen: every form shows each control byte as the glyph that a DOS screen shows for
// it, and none reaches a terminal.
TEST(ViewTest, ControlBytesOfADocumentReachNoTerminal) {
  const std::string identifier = "\x1B]0;OWNED\x07\x1B[1A\x1B[2K";
  const std::string shown = "\xE2\x86\x90]0;OWNED\xE2\x80\xA2\xE2\x86\x90[1A\xE2\x86\x90[2K";
  const std::string line = recordLine("1996-03-11", "09:10:00", " 205.0", identifier,
                                      "R-OK 14400 A4 1DH", "C:\\FAX\\\x1B[31mRED\x7F.FAX");
  const std::string document =
      headerParagraph() + callParagraph(line) + "one line\x1B[2J\x1B[H of its own\r\n";
  for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
           {}, {"--widths"}, {"--csv"}, {"--summary"}, {"--html"}}) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    for (const std::string& input : {document, line + "\r\n"}) {
      const ViewRun run = view(arguments, input);
      EXPECT_EQ(controlsIn(run.out), "") << run;
      EXPECT_NE(run.out.find(shown), std::string::npos) << run;
      if (arguments.empty() || arguments[0] != "--summary") {
        EXPECT_NE(run.out.find("\xE2\x86\x90[31mRED\xE2\x8C\x82.FAX"), std::string::npos) << run;
      }
    }
  }
  const ViewRun text = view({}, document);
  EXPECT_NE(text.out.find("one line\xE2\x86\x90[2J\xE2\x86\x90[H of its own\n"), std::string::npos)
      << text;
  EXPECT_EQ(
      text.err,
      "vestibar-view: standard input, paragraph 3: does not fit the document layout: it has 1 "
      "line, not 2\n");
}

// A name of the command line shows its control characters as escapes in every report, as `ls -b`
// shows them: it can neither set the window's title nor begin a line of its own.
TEST(ViewTest, ReportsShowTheControlCharactersOfANameVisibly) {
  const std::string name = "A\x1B]0;OWNED\x07\nB.DOC";
  const std::string visible = "A\\033]0;OWNED\\a\\nB.DOC";
  for (const char* form : {"--csv", "--summary", "--html"}) {
    SCOPED_TRACE(form);
    const ViewRun run = view({form, name});
    EXPECT_EQ(run.status, kViewTrouble) << run;
    EXPECT_TRUE(run.err.starts_with("vestibar-view: " + visible + ": cannot open: ")) << run;
    EXPECT_EQ(countOf(run.err, "\n"), 1u) << run;
    EXPECT_TRUE(run.err.ends_with("\n")) << run;
  }
  const ViewRun output = view({"--csv", "-o", "-\x1B[2K/calls.csv"}, kDocument);
  EXPECT_TRUE(output.err.starts_with("vestibar-view: -\\033[2K/calls.csv: ")) << output;
}

// Whatever escapes the view is one line on standard error and status 1, never an abort: memory
// that runs out above all (here in the writer of the spreadsheet); and the file under the name
// of -o keeps its bytes.
TEST(ViewTest, AnyFailureThatEscapesIsOneLineAndStatusOne) {
  struct Case {
    std::string name;
    WorkbookWriter writer;
    std::string report;
  };
  const std::vector<Case> cases = {
      {"no memory",
       [](const std::vector<DocumentEntries>&, bool) -> std::string { throw std::bad_alloc(); },
       "vestibar-view: not enough memory\n"},
      {"another failure",
       [](const std::vector<DocumentEntries>&, bool) -> std::string {
         throw std::length_error("a text longer than a string holds");
       },
       "vestibar-view: a text longer than a string holds\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    folder.write("VESTIBAR.DOC", kDocument);
    folder.write("calls.xlsx", "the old workbook");
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    const int status = runView(
        {"--xlsx", "-o", (folder / "calls.xlsx").string(), (folder / "VESTIBAR.DOC").string()},
        ViewStreams{in, out, err}, "2.00", c.writer);
    EXPECT_EQ(status, kViewTrouble);
    EXPECT_EQ(err.str(), c.report);
    EXPECT_EQ(folder.read("calls.xlsx"), "the old workbook");
    EXPECT_EQ(folder.names(), (std::set<std::string>{"VESTIBAR.DOC", "calls.xlsx"}));
  }
}

// Where the text and its reports go to one place (a terminal, `2>&1`), each report follows the
// paragraph it is about.
TEST(ViewTest, ReportOfAParagraphOutsideTheLayoutFollowsThatParagraph) {
  const std::string misfit = callParagraph(std::string("B").append(52, ' '));
  std::istringstream in(headerParagraph() + kFaxParagraph + misfit + kVoiceParagraph);
  std::ostringstream both;
  const ViewStreams streams{in, both, both};
  runView({"--widths"}, streams, "2.00");
  const std::string text = both.str();
  const std::size_t paragraph = text.find(std::string("B").append(52, ' '));
  const std::size_t report = text.find("paragraph 3: does not fit");
  ASSERT_NE(paragraph, std::string::npos) << text;
  ASSERT_NE(report, std::string::npos) << text;
  EXPECT_LT(paragraph, report) << text;
  EXPECT_LT(report, text.find("V-OK")) << text;
}

// The document cut at every length: what was read is never dropped, nothing is made up, and the
// cut paragraph is the one reported.
TEST(ViewTest, DocumentCutAtEveryLengthKeepsWhatItHolds) {
  const std::size_t headerSize = headerParagraph().size();
  // From the byte after the header's second 0x0B on, the header's columns are all there.
  const std::size_t headerFrom = headerParagraph().find('\x0B', 81) + 1;
  const std::size_t paragraphSize = kFaxParagraph.size();
  for (std::size_t length = 0; length < kDocument.size(); ++length) {
    SCOPED_TRACE("cut at " + std::to_string(length));
    const std::string cut = kDocument.substr(0, length);
    const ViewRun text = view({}, cut);
    const ViewRun csv = view({"--csv"}, cut);
    if (length < headerFrom) {
      EXPECT_EQ(text.status, kViewTrouble);
      EXPECT_EQ(text.out, "");
      const std::string why =
          length < 5
              ? "it does not begin with the column header paragraph"
              : "it ends inside the column header paragraph it begins with: it was cut short";
      EXPECT_EQ(text.err,
                length == 0
                    ? "vestibar-view: standard input: the file is empty\n"
                    : "vestibar-view: standard input: not a VESTIBAR document: " + why + "\n");
      EXPECT_EQ(csv.out, "") << "no header row for a file that is refused";
      continue;
    }
    const std::size_t complete = length < headerSize ? 0 : (length - headerSize) / paragraphSize;
    const bool atParagraphEnd = length >= headerSize && (length - headerSize) % paragraphSize == 0;
    EXPECT_EQ(text.status, atParagraphEnd ? kViewAllFit : kViewTrouble) << text;
    EXPECT_EQ(countOf(text.err, "\n"), atParagraphEnd ? 0u : 1u) << text;
    if (!atParagraphEnd) {
      const std::string paragraphNumber = std::to_string(complete + (length < headerSize ? 1 : 2));
      EXPECT_NE(text.err.find("standard input, paragraph " + paragraphNumber + ": "),
                std::string::npos)
          << text;
    }
    // Each paragraph read is written: the header's three lines, two for each complete call, and
    // the lines of the cut paragraph.
    const std::size_t cutStart = length < headerSize ? 0 : headerSize + complete * paragraphSize;
    const std::size_t cutLines =
        atParagraphEnd ? 0 : 1 + countOf(kDocument.substr(cutStart, length - cutStart), "\x0B");
    EXPECT_EQ(countOf(text.out, "\n"), (length < headerSize ? 0 : 3) + 2 * complete + cutLines);
    // The text of the paragraphs before the cut is the whole document's text, line for line.
    if (length >= headerSize) {
      const std::string before = linesOf(kDocumentText, 3 + 2 * complete);
      EXPECT_EQ(text.out.substr(0, before.size()), before);
    }
    // One CSV row for each paragraph after the header, whole or cut.
    const std::size_t cutRows = atParagraphEnd || length < headerSize ? 0 : 1;
    EXPECT_EQ(countOf(csv.out, "\r\n"), 1 + complete + cutRows) << csv;
  }
}

// A file that is no document is refused by name, with what it is instead, and nothing of it is
// written.
TEST(ViewTest, InputWithoutTheHeaderParagraphIsNoDocument) {
  std::string headerLines = headerParagraph();
  for (std::size_t at = headerLines.find('\x0B'); at != std::string::npos;
       at = headerLines.find('\x0B')) {
    headerLines.replace(at, 1, "\r\n");
  }
  const std::string noHeader = "it does not begin with the column header paragraph";
  const std::string aCall =
      "it begins with the paragraph of a call: the column header paragraph before it is missing";
  struct Case {
    std::string name;
    std::string bytes;
    std::string why;
  };
  const std::vector<Case> cases = {
      {"calls alone", kFaxParagraph + kVoiceParagraph, aCall},
      {"the header second", kFaxParagraph + headerParagraph(), aCall},
      {"a log", std::string("\x02\x00\x00\x00", 4) + std::string(300, '\0'),
       "it is binary data, not text: a VORN log perhaps, which vestibar converts into a "
       "document"},
      {"a long first paragraph", std::string(100000, 'x') + "\r\n" + headerParagraph(),
       noHeader + ": its first 4096 bytes hold no line end"},
      {"the header's lines as paragraphs", headerLines + kFaxParagraph,
       "it begins with the labels of the column header, but not with the whole header "
       "paragraph, three lines joined by the byte 0x0B (a word processor may have changed it)"},
      {"UTF-16 text",
       std::string("\xFF\xFE"
                   "D\0a\0t\0e\0:\0",
                   12),
       noHeader +
           ": it is UTF-16 text (a Unicode text file, as Notepad or PowerShell write them), not "
           "the bytes of code page 437 that vestibar writes; copy the document itself, as copy, "
           "cp or Explorer do"},
      {"another text", "Dear Sir,\r\nthe calls of March:\r\n", noHeader},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    folder.write("VORN.LOG", c.bytes);
    const std::string name = (folder / "VORN.LOG").string();
    const ViewRun text = view({name});
    EXPECT_EQ(text.status, kViewTrouble);
    EXPECT_EQ(text.out, "");
    EXPECT_EQ(text.err, "vestibar-view: " + name + ": not a VESTIBAR document: " + c.why + "\n");
    const ViewRun csv = view({"--csv", name});
    EXPECT_EQ(csv.status, kViewTrouble);
    EXPECT_EQ(csv.out, "");
  }
}

TEST(ViewTest, EmptyFileIsReportedAsEmptyInEveryForm) {
  TempFolder folder;
  folder.write("VESTIBAR.DOC", "");
  const std::string name = (folder / "VESTIBAR.DOC").string();
  for (const char* form : {"--csv", "--html", "--summary"}) {
    SCOPED_TRACE(form);
    const ViewRun run = view({form, name});
    EXPECT_EQ(run.status, kViewTrouble);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "vestibar-view: " + name + ": the file is empty\n");
  }
}

// The rows of CSV (the header row first) with each row's document in a last field, as the CSV of
// several documents has it.
std::string withDocument(const std::string& csv, const std::string& document) {
  std::string rows;
  std::size_t start = 0;
  for (std::size_t end = csv.find("\r\n"); end != std::string::npos;
       start = end + 2, end = csv.find("\r\n", start)) {
    rows += csv.substr(start, end - start) + "," + (start == 0 ? "document" : document) + "\r\n";
  }
  return rows;
}

// Every file in turn (--all keeps the voice call that both documents hold), each row named by its
// document, each problem by its file.
TEST(ViewTest, EveryFileInTurnAndEachProblemNamedByItsFile) {
  TempFolder folder;
  folder.write("A.DOC", kDocument);
  folder.write("KESTAL.LOG", std::string(144, '\0'));
  folder.write("B.DOC", headerParagraph() + kVoiceParagraph);
  std::filesystem::create_directory(folder / "OLD");
  const auto path = [&](const char* name) { return (folder / name).string(); };
  const ViewRun run = view({"--csv", "--all", path("A.DOC"), path("MISSING.DOC"),
                            path("KESTAL.LOG"), path("OLD"), path("B.DOC")});
  const std::string voiceRow = linesFrom(kDocumentCsv, 2, 1);
  EXPECT_EQ(run.status, kViewTrouble);
  const std::string voiceRowOfB =
      voiceRow.substr(0, voiceRow.size() - 2) + "," + path("B.DOC") + "\r\n";
  EXPECT_EQ(run.out, withDocument(kDocumentCsv, path("A.DOC")) + voiceRowOfB);
  EXPECT_EQ(view({"--csv", path("KESTAL.LOG"), path("B.DOC")}).out,
            withDocument(linesOf(kDocumentCsv, 1) + voiceRow, path("B.DOC")))
      << "the header row comes once, with the first document";
  EXPECT_EQ(run.err, "vestibar-view: " + path("MISSING.DOC") +
                         ": cannot open: No such file or directory\n"
                         "vestibar-view: " +
                         path("KESTAL.LOG") +
                         ": not a VESTIBAR document: it is binary data, not text: a VORN log "
                         "perhaps, which vestibar converts into a document\n"
                         "vestibar-view: " +
                         path("OLD") +
                         ": cannot open: Is a directory; name a document, not a folder\n");
}

TEST(ViewTest, DocumentsWrittenOneAfterTheOtherAreReadAsOne) {
  const ViewRun run = view({"--csv"}, kDocument + headerParagraph() + kVoiceParagraph);
  EXPECT_EQ(run.status, kViewAllFit) << run;
  EXPECT_EQ(run.out, kDocumentCsv +
                         "1996-03-11,10:02:00,42.0,,V-OK,C:\\VORN\\VOICE\\V0000041.VOC "
                         "C:\\VORN\\VOICE\\V0000042.,yes\r\n");
  EXPECT_EQ(view({}, kDocument + headerParagraph()).out, kDocumentText + kHeaderText);
}

// What an unfinished run leaves in VESTIBAR.DOC: the record lines as the logs gave them, unsorted.
const std::string kUnfinishedLines =
    kVoiceLine + "\r\n" + kLongCallLine + "\r\n" + kFaxLine + "\r\n";
// Its calls, in this order, as the finished document shows them.
const std::string kUnfinishedText = linesFrom(kDocumentText, 5, 2) +
                                    linesFrom(kDocumentText, 7, 2) + linesFrom(kDocumentText, 3, 2);
const std::string kUnfinishedCsv = linesOf(kDocumentCsv, 1) + linesFrom(kDocumentCsv, 2, 1) +
                                   linesFrom(kDocumentCsv, 3, 1) + linesFrom(kDocumentCsv, 1, 1);
const std::string kUnfinishedWarning =
    "vestibar-view: standard input: left by a vestibar run that did not finish: the calls are "
    "unsorted and have no header; run vestibar again in its folder\n";

TEST(ViewTest, UnfinishedRunsRecordLinesAreShownAsCallsWithAWarning) {
  const ViewRun text = view({}, kUnfinishedLines);
  EXPECT_EQ(text.status, kViewTrouble) << text;
  EXPECT_EQ(text.out, kUnfinishedText);
  EXPECT_EQ(text.err, kUnfinishedWarning);
  const ViewRun csv = view({"--csv"}, kUnfinishedLines);
  EXPECT_EQ(csv.status, kViewTrouble) << csv;
  EXPECT_EQ(csv.out, kUnfinishedCsv);
  EXPECT_EQ(csv.err, kUnfinishedWarning);
}

TEST(ViewTest, RecordLinesOutsideTheirLayoutAreReportedByLine) {
  struct Case {
    std::string name;
    std::string line;
    std::string reason;
  };
  std::string noTime = kFaxLine;
  noTime.replace(11, 8, "09:10   ");
  const std::vector<Case> cases = {
      {"short", kFaxLine.substr(0, 60), "it has 60 characters, not 133"},
      {"long", kFaxLine + "x", "it has 134 characters, not 133"},
      {"widened but short", kLongCallLine.substr(0, 133), "it has 133 characters, not 135"},
      {"no start time", noTime, "columns 12 to 20 hold no start time"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string lines = kVoiceLine + "\r\n" + c.line + "\r\n" + kFaxLine + "\r\n";
    const ViewRun csv = view({"--csv"}, lines);
    EXPECT_EQ(csv.status, kViewTrouble);
    EXPECT_EQ(csv.err, kUnfinishedWarning +
                           "vestibar-view: standard input, line 2: does not fit the layout of "
                           "record lines: " +
                           c.reason + "\n");
    std::string row;
    appendCsvTextRow(row, c.line);
    EXPECT_EQ(csv.out, linesOf(kDocumentCsv, 1) + linesFrom(kDocumentCsv, 2, 1) + row +
                           linesFrom(kDocumentCsv, 1, 1));
    const ViewRun text = view({}, lines);
    EXPECT_EQ(text.out, linesFrom(kDocumentText, 5, 2) + trimmed(paragraphUtf8(c.line) + "\n") +
                            linesFrom(kDocumentText, 3, 2));
  }
}

// A run that ends while it writes the lines leaves the last one cut anywhere: every whole line is
// a call, the cut one is reported and still written, and the warning comes first.
TEST(ViewTest, UnfinishedRunsLinesCutAtEveryLength) {
  // Where each line ends, its CR LF included; the widened one is two columns longer.
  std::vector<std::size_t> ends;
  for (std::size_t at = kUnfinishedLines.find("\r\n"); at != std::string::npos;
       at = kUnfinishedLines.find("\r\n", at + 2)) {
    ends.push_back(at + 2);
  }
  for (std::size_t length = 0; length <= kUnfinishedLines.size(); ++length) {
    SCOPED_TRACE("cut at " + std::to_string(length));
    const ViewRun csv = view({"--csv"}, kUnfinishedLines.substr(0, length));
    EXPECT_EQ(csv.status, kViewTrouble);
    if (length < 11) {
      // Before the date and its 0xFF nothing tells record lines from any other bytes.
      EXPECT_EQ(csv.out, "");
      EXPECT_EQ(countOf(csv.err, "\n"), 1u) << csv;
      continue;
    }
    const auto whole =
        static_cast<std::size_t>(std::upper_bound(ends.begin(), ends.end(), length) - ends.begin());
    const bool cutLine = length > (whole == 0 ? 0 : ends[whole - 1]);
    EXPECT_EQ(csv.out.substr(0, linesOf(kUnfinishedCsv, 1 + whole).size()),
              linesOf(kUnfinishedCsv, 1 + whole));
    EXPECT_EQ(countOf(csv.out, "\r\n"), 1 + whole + (cutLine ? 1 : 0)) << csv;
    EXPECT_TRUE(csv.err.starts_with(kUnfinishedWarning)) << csv;
    EXPECT_EQ(countOf(csv.err, "\n"), cutLine ? 2u : 1u) << csv;
    if (cutLine) {
      EXPECT_NE(csv.err.find("line " + std::to_string(whole + 1) + ": "), std::string::npos) << csv;
    }
  }
}

// A document as archives keep it is read as the document it was, in every form, and what was
// found is said once, before anything of it: its CR LF become LF (dos2unix, a Unix archive), its
// text UTF-8 (iconv -f cp437, and Notepad, which begins it with the mark of UTF-8), or both.
TEST(ViewTest, DocumentsAsArchivesKeepThemAreReadAsTheyWere) {
  using document_fixtures::asUtf8;
  using document_fixtures::withLineFeeds;
  const std::string lineFeeds =
      "vestibar-view: standard input: its line ends are LF, not CR LF; it is read as the document "
      "it was\n";
  const std::string utf8 =
      "vestibar-view: standard input: its text is UTF-8, not code page 437; it is read as the "
      "document it was\n";
  const std::string both =
      "vestibar-view: standard input: its line ends are LF, not CR LF, and its text is UTF-8, not "
      "code page 437; it is read as the document it was\n";
  // Some CR LF left among the LF: a file that was put together of two.
  const std::string mixed =
      withLineFeeds(headerParagraph() + kFaxParagraph) + kVoiceParagraph + kLongCallParagraph;
  struct Case {
    std::string name;
    std::string bytes;
    std::string notice;
  };
  const std::vector<Case> cases = {
      {"LF", withLineFeeds(kDocument), lineFeeds},
      {"LF, some CR LF left", mixed, lineFeeds},
      {"UTF-8", asUtf8(kDocument), utf8},
      {"UTF-8 with its mark", "\xEF\xBB\xBF" + asUtf8(kDocument), utf8},
      {"UTF-8 and LF", withLineFeeds(asUtf8(kDocument)), both},
      {"UTF-8 and LF, with the mark", "\xEF\xBB\xBF" + withLineFeeds(asUtf8(kDocument)), both},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{}, {"--csv"}, {"--summary"}, {"--html"}}) {
      SCOPED_TRACE(::testing::PrintToString(arguments));
      const ViewRun original = view(arguments, kDocument);
      const ViewRun run = view(arguments, c.bytes);
      EXPECT_EQ(run.status, kViewAllFit) << run;
      EXPECT_EQ(run.out, original.out);
      EXPECT_EQ(run.err, c.notice);
    }
  }
  // The record lines of an unfinished run, the same ways: the notice, then the warning.
  for (const Case& c : std::vector<Case>{{"LF", withLineFeeds(kUnfinishedLines), lineFeeds},
                                         {"UTF-8", asUtf8(kUnfinishedLines), utf8},
                                         {"both", withLineFeeds(asUtf8(kUnfinishedLines)), both}}) {
    SCOPED_TRACE(c.name);
    const ViewRun text = view({}, c.bytes);
    EXPECT_EQ(text.status, kViewTrouble) << text;
    EXPECT_EQ(text.out, kUnfinishedText);
    EXPECT_EQ(text.err, c.notice + kUnfinishedWarning);
  }
}

// What decides the reading is the beginning of the file: a lone LF within a record line (a remote
// station's identifier may hold the byte 0x0A) leaves the CR LF as they are, and a paragraph that
// UTF-8 cannot give is a misfit of what could be read of it.
TEST(ViewTest, ArchivesFormsAreTakenOnlyAsTheBeginningShowsThem) {
  const std::string withLineFeed =
      recordLine("1996-03-11", "09:10:00", " 205.0", "FAX\nID", "R-OK 14400 A4 1DH", "C:\\F.FAX");
  const ViewRun lines = view({"--csv"}, withLineFeed + "\r\n" + kFaxLine + "\r\n");
  EXPECT_EQ(lines.err, kUnfinishedWarning);
  EXPECT_EQ(countOf(lines.out, "\r\n"), 3u) << lines;
  EXPECT_NE(lines.out.find(",FAX\xE2\x97\x99ID,"), std::string::npos) << lines;

  const std::string euro = document_fixtures::asUtf8(headerParagraph() + kFaxParagraph) +
                           "1996-03-11\xC2\xA0" + "09:10:00 \xE2\x82\xAC\r\n";
  const ViewRun text = view({}, euro);
  EXPECT_EQ(text.status, kViewTrouble) << text;
  EXPECT_EQ(
      text.err,
      "vestibar-view: standard input: its text is UTF-8, not code page 437; it is read as the "
      "document it was\n"
      "vestibar-view: standard input, paragraph 3: does not fit the document layout: in this "
      "document of UTF-8 text, it holds U+20AC, which code page 437 lacks\n");
  EXPECT_EQ(text.out, linesOf(kDocumentText, 5) + "1996-03-11 09:10:00 ?\n");
}

// After a run that did not finish, its mark VESTIBAR.RUN stands beside the VESTIBAR.DOC it left
// empty, missing or as its unsorted record lines: the report says where the last finished
// document is, and that the next run in that folder picks up where this one stopped. Another
// file, a document without the mark, and the finished document of a run stopped before it took
// the backup are reported as ever.
TEST(ViewTest, AnUnfinishedRunsDocumentSaysWhereTheLastFinishedDocumentIs) {
  struct Case {
    std::string name;
    std::string document;  // the name it is read by
    std::optional<std::string> bytes;
    std::optional<std::string> backup;
    bool mark;
    std::string report;  // %D the document's name, %B the backup's
  };
  const std::string next = "the next vestibar run in its folder picks up where that run stopped";
  const std::string finished = "the last finished document is %B, and " + next;
  const std::string unfinished =
      "%D: left by a vestibar run that did not finish: the calls are unsorted and have no "
      "header; ";
  const std::vector<Case> cases = {
      {"empty", "VESTIBAR.DOC", "", kDocument, true,
       "%D: the file is empty, as a vestibar run that did not finish left it; " + finished},
      {"record lines", "VESTIBAR.DOC", kUnfinishedLines, kDocument, true, unfinished + finished},
      {"missing", "VESTIBAR.DOC", std::nullopt, kDocument, true,
       "%D: cannot open: No such file or directory; a vestibar run that did not finish left its "
       "folder so: " +
           finished},
      {"no backup", "VESTIBAR.DOC", kUnfinishedLines, std::nullopt, true,
       unfinished + "no finished document was there before it (%B is missing), and " + next},
      {"a backup of record lines", "VESTIBAR.DOC", "", kUnfinishedLines, true,
       "%D: the file is empty, as a vestibar run that did not finish left it; no finished "
       "document was there before it (%B is no finished document), and " +
           next},
      {"without the mark", "VESTIBAR.DOC", kUnfinishedLines, kDocument, false,
       unfinished + "run vestibar again in its folder"},
      {"another name", "OTHER.DOC", "", kDocument, true, "%D: the file is empty"},
      {"a finished document", "VESTIBAR.DOC", kDocument, kDocument, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    if (c.bytes) folder.write(c.document, *c.bytes);
    if (c.backup) folder.write("VESTIBAR.SIK", *c.backup);
    if (c.mark) folder.write("VESTIBAR.RUN", "the mark of a run");
    std::string report = c.report.empty() ? "" : "vestibar-view: " + c.report + "\n";
    for (const auto& [key, path] :
         {std::pair{"%D", folder / c.document}, std::pair{"%B", folder / "VESTIBAR.SIK"}}) {
      for (std::size_t at = report.find(key); at != std::string::npos; at = report.find(key)) {
        report.replace(at, 2, path.string());
      }
    }
    const ViewRun run = view({"--csv", (folder / c.document).string()});
    EXPECT_EQ(run.err, report);
  }
}

// A folder is no document; where a VESTIBAR.DOC stands in it, the report names that.
TEST(ViewTest, AFolderNamedForADocumentIsAnsweredWithTheDocumentInIt) {
  TempFolder folder;
  std::filesystem::create_directory(folder / "fax");
  std::filesystem::create_directory(folder / "empty");
  folder.write("fax/VESTIBAR.DOC", kDocument);
  const std::string fax = (folder / "fax").string();
  const std::string document = (folder / "fax" / "VESTIBAR.DOC").string();
  EXPECT_EQ(view({fax}).err, "vestibar-view: " + fax +
                                 ": cannot open: Is a directory; name the document in it, " +
                                 document + "\n");
  EXPECT_EQ(view({(folder / "empty").string()}).err,
            "vestibar-view: " + (folder / "empty").string() +
                ": cannot open: Is a directory; name a document, not a folder\n");
}

}  // namespace
}  // namespace vestibar
