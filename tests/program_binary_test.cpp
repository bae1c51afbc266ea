// Runs the built vestibar (and vestibar-sample-logs) as a user would: in a temporary folder, with
// the arguments of a command line, standard output a pipe (the plain transcript) or a terminal,
// and checks the exit status, standard error, standard output and exactly which files are left
// with which bytes.

#include <gtest/gtest.h>
#include <termios.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "binary_harness.h"
#include "host/files.h"
#include "host/streams.h"
#include "logs/layout_a.h"
#include "logs/layout_b.h"
#include "logs/log_encoding.h"
#include "text/program_templates.h"

namespace vestibar::binary_test {
namespace {

// ---------------------------------------------------------------------------------------------
// The command line

TEST(BinaryCommandLineTest, BannerNamesProgramAndVersionWithAShortAttribution) {
  TempFolder folder;
  const RunResult result = runVestibar(folder, {"/?"});
  const std::string banner = firstLine(result.out);
  EXPECT_EQ(banner.rfind(kBannerStart, 0), 0u) << banner;
  EXPECT_GT(banner.size(), kBannerStart.size()) << "an attribution follows the version";
  EXPECT_LE(banner.size(), 79u) << "the banner fits one screen row";
}

// What a command tail means, and that no request touches a file, is tested in-process
// (src/run/start_up_test.cpp, src/run/program_test.cpp). Here: the arguments joined by blanks
// into that tail, the exit status, and the bytes on each stream.

std::string nameOf(const std::vector<std::string>& tail) {
  std::string name;
  for (const std::string& word : tail) name += "[" + word + "]";
  return name;
}

TEST(BinaryCommandLineTest, HelpRequestsWriteTheHelpOnStandardOutputAndEndWithStatus0) {
  const std::vector<std::vector<std::string>> tails = {
      {"/?"}, {"x", "-h"}, {"/x?", "y"}, {"--help", "/h"}};
  for (const auto& tail : tails) {
    SCOPED_TRACE("tail " + nameOf(tail));
    TempFolder folder;
    const RunResult result = runVestibar(folder, tail);
    EXPECT_EQ(result.exitStatus, 0) << result;
    EXPECT_EQ(result.out, transcript(firstLine(result.out), helpTranscriptLines()));
    EXPECT_EQ(result.err, "");
    // The help text is the program's own (kHelpText); what it says is pinned here alone: below the
    // banner and an empty line, the DOS original's first line and its ten lines, then the bell.
    const std::size_t bannerEnd = result.out.find("\n\n");
    ASSERT_NE(bannerEnd, std::string::npos) << result;
    const std::string_view help = std::string_view(result.out).substr(bannerEnd + 2);
    EXPECT_EQ(firstLine(help), "Syntax:      MORVELIN.[EXE] [/H|/?]");
    EXPECT_EQ(lineCount(help), 10u + 1u) << result;
  }
}

TEST(BinaryCommandLineTest, AnyOtherTailIsAnInvalidOptionAndEndsWithStatus2) {
  const std::vector<std::vector<std::string>> tails = {
      {"x"}, {"--version", "x"}, {"--help", ""}, {"", "-"}};
  for (const auto& tail : tails) {
    SCOPED_TRACE("tail " + nameOf(tail));
    TempFolder folder;
    const RunResult result = runVestibar(folder, tail);
    EXPECT_EQ(result.exitStatus, 2) << result;
    std::vector<std::string> expected = {"Invalid option.", ""};
    const std::vector<std::string> help = helpTranscriptLines();
    expected.insert(expected.end(), help.begin(), help.end());
    EXPECT_EQ(result.out, transcript(firstLine(result.out), expected));
    EXPECT_EQ(result.err, "");
  }
}

// What a terminal shows of `text`: without carriage returns and control sequences.
std::string shownText(std::string_view text) {
  std::string shown;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
      i += 2;
      while (i < text.size() && !(text[i] >= '@' && text[i] <= '~')) ++i;
    } else if (text[i] != '\r') {
      shown += text[i];
    }
  }
  return shown;
}

// --version and --help answer on standard output as it stands, in a pipe and at a terminal alike:
// no banner, no clearing, no bell.
TEST(BinaryCommandLineTest, VersionAndHelpFlagsWriteOnStandardOutputWithoutClearingOrBell) {
  struct Case {
    const char* flag;
    const char* firstLine;
  };
  const std::vector<Case> cases = {
      {"--version", "VESTIBAR 2.00"},
      {"--help", "Usage: vestibar [/H | /? | --help | --version]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flag);
    std::string piped;
    for (const bool terminal : {false, true}) {
      SCOPED_TRACE(terminal ? "at a terminal" : "into a pipe");
      TempFolder folder;
      RunOptions options;
      options.arguments = {c.flag};
      options.terminal = terminal;
      const RunResult result = runVestibar(folder, options);
      EXPECT_EQ(result.exitStatus, 0) << result;
      EXPECT_EQ(result.err, "");
      EXPECT_EQ(result.out.find("\x1b[2J"), std::string::npos) << "no clearing\n" << result;
      EXPECT_EQ(result.out.find('\a'), std::string::npos) << "no bell\n" << result;
      if (!terminal) {
        piped = result.out;
        EXPECT_EQ(firstLine(piped), c.firstLine) << result;
        EXPECT_TRUE(piped.ends_with('\n')) << result;
      } else {
        EXPECT_EQ(shownText(result.out), piped) << "the same lines at a terminal";
      }
    }
  }
}

TEST(BinaryCommandLineTest, EmptyOrBlankTailsRunTheConversion) {
  const std::vector<std::vector<std::string>> tails = {{}, {""}, {"   "}, {"", ""}, {" ", "  "}};
  for (const auto& tail : tails) {
    SCOPED_TRACE("tail of " + std::to_string(tail.size()) + " words");
    TempFolder folder;
    writeFiles(folder.path(), logs223());
    const RunResult result = runVestibar(folder, tail);
    EXPECT_EQ(result.exitStatus, 0) << result;
    EXPECT_EQ(readFile(folder / "VESTIBAR.DOC"), kDocument223);
  }
}

// ---------------------------------------------------------------------------------------------
// Conversion runs, missing logs among them: each missing log is reported with the bell and a
// pause, which a key press ends.

// A run that ends well: the files in the folder before it, the lines of its plain transcript
// after the banner, the files it leaves, and whether it says on standard error that it found no
// log.
struct ConversionCase {
  const char* name;
  FileSet before;
  std::vector<std::string> transcriptLines;
  FileSet after;
  bool foundNoLog = false;
};

// Text fields pass their bytes through unchanged; the sort and the document assembly read
// lines that end at a carriage return, so "A\r\rB" makes three lines of one record line: the
// record part with "A", an empty line, and "B" with the rest of the file-names field.
ConversionCase carriageReturnsSplitTheRecordLine() {
  LogRecord voice = call(1996, 1, 2, 8, 0, 10, 255, 0);
  voice.fileNames = "A\r\rB";
  const FileSet logs = {{"KESTAL.LOG", layoutALog({voice})}};
  const std::string recordPart = std::string("1996-01-02\xFF") + "08:00:00   10.0 " +
                                 std::string(36, ' ') + padded("V-OK \xFF \xFF \xFF", 17);
  const std::string secondLineStart = '\x0B' + std::string(27, ' ');
  const std::string emptyLine = secondLineStart + std::string(50, ' ') + "...\r\n";
  const std::string recordWithA = recordPart + secondLineStart + padded("A", 50) + "...\r\n";
  const std::string restWithB = padded("B", 50) + emptyLine;
  return {"carriage returns in a text split the record line for the sort",
          logs,
          {"Processing KESTAL.LOG...", "Can't find VORN.LOG...", "\a", "Sorting VESTIBAR.DOC...",
           "Ready.", "\a"},
          with(logs, {{"VESTIBAR.DOC", kHeaderParagraph + emptyLine + recordWithA + restWithB}})};
}

TEST(BinaryConversionTest, RunsShowTheirStepsAndLeaveExactlyTheirFiles) {
  // A finished document of another folder's logs.
  const std::string& previous = kDocument300;
  const std::vector<ConversionCase> cases = {
      {"generation 2.23 writes the sorted document and keeps the logs", logs223(), kRunLines223,
       with(logs223(), {{"VESTIBAR.DOC", kDocument223}})},
      {"generation 3.00 merges, converts and removes its working copies", logs300(), kRunLines300,
       with(logs300(), {{"VESTIBAR.DOC", kDocument300}})},
      {"a previous document with content is backed up",
       with(logs223(), {{"VESTIBAR.DOC", previous}, {"VESTIBAR.SIK", "the backup before that"}}),
       kRunLines223, with(logs223(), {{"VESTIBAR.DOC", kDocument223}, {"VESTIBAR.SIK", previous}})},
      {"a previous document of one byte is backed up where there is no backup yet",
       with(logs223(), {{"VESTIBAR.DOC", "x"}}), kRunLines223,
       with(logs223(), {{"VESTIBAR.DOC", kDocument223}, {"VESTIBAR.SIK", "x"}})},
      {"an empty previous document leaves an older backup alone",
       with(logs223(), {{"VESTIBAR.DOC", ""}, {"VESTIBAR.SIK", "an older backup"}}), kRunLines223,
       with(logs223(), {{"VESTIBAR.DOC", kDocument223}, {"VESTIBAR.SIK", "an older backup"}})},
      {"empty version 3 logs are deleted and the run is a 2.23 run",
       with(logs223(), {{"VORNVM.LOG", ""}, {"VORNIN.LOG", ""}, {"VORNOUT.LOG", ""}}), kRunLines223,
       with(logs223(), {{"VESTIBAR.DOC", kDocument223}})},
      {"empty version 2.23 logs beside version 3 logs do not stop the run",
       with(logs300(), {{"KESTAL.LOG", ""}, {"VORN.LOG", ""}}), kRunLines300,
       with(logs300(), {{"VESTIBAR.DOC", kDocument300}})},
      carriageReturnsSplitTheRecordLine(),
      {"no logs at all give the header alone and say so",
       {},
       {"Can't find KESTAL.LOG...", "\a", "Can't find VORN.LOG...", "\a", "Sorting VESTIBAR.DOC...",
        "Ready.", "\a"},
       {{"VESTIBAR.DOC", kHeaderParagraph}},
       true},
      {"empty logs of both generations are deleted, and the header alone says so",
       {{"kestal.log", ""}, {"VORN.LOG", ""}, {"VORNVM.LOG", ""}, {"VORNIN.LOG", ""}},
       {"Can't find kestal.log...", "\a", "Can't find VORN.LOG...", "\a", "Sorting VESTIBAR.DOC...",
        "Ready.", "\a"},
       {{"VESTIBAR.DOC", kHeaderParagraph}},
       true},
      {"an empty voice log is reported and deleted",
       {{"KESTAL.LOG", ""}, {"VORN.LOG", kFaxLog223}},
       {"Can't find KESTAL.LOG...", "\a", "Processing VORN.LOG...", "Sorting VESTIBAR.DOC...",
        "Ready.", "\a"},
       {{"VORN.LOG", kFaxLog223}, {"VESTIBAR.DOC", document({&kBusy, &kNoAnswer, &kReceivedFax})}}},
      {"voice mail alone gives an empty merged fax log",
       {{"VORNVM.LOG", kVoiceMailLog300}},
       {"Can't find VORNIN.LOG...", "\a", "Can't find VORNOUT.LOG...", "\a",
        "Processing KESTAL.LOG...", "Processing VORN.LOG...", "Sorting VESTIBAR.DOC...", "Ready.",
        "\a"},
       {{"VORNVM.LOG", kVoiceMailLog300}, {"VESTIBAR.DOC", document({&kVoiceMail})}}},
      {"fax logs without voice mail report the voice log missing",
       {{"VORNIN.LOG", kFaxInLog300}, {"VORNOUT.LOG", kFaxOutLog300}},
       {"Processing VORNIN.LOG...", "Processing VORNOUT.LOG...", "Can't find KESTAL.LOG...", "\a",
        "Processing VORN.LOG...", "Sorting VESTIBAR.DOC...", "Ready.", "\a"},
       {{"VORNIN.LOG", kFaxInLog300},
        {"VORNOUT.LOG", kFaxOutLog300},
        {"VESTIBAR.DOC", document({&kSent300, &kReceived300, &kNoCarrier300})}}},
  };
  for (const ConversionCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    writeFiles(folder.path(), c.before);
    const RunResult result = runVestibar(folder);
    EXPECT_EQ(result.exitStatus, 0) << result;
    EXPECT_EQ(result.err, c.foundNoLog ? "vestibar: no log was found in " + folder.path().string() +
                                             ", so VESTIBAR.DOC holds no calls; run vestibar in "
                                             "the folder of the logs\n"
                                       : "")
        << result;
    expectPlainTranscript(result);
    EXPECT_EQ(result.out, transcript(firstLine(result.out), c.transcriptLines));
    expectFiles(folder.path(), c.after);
  }
}

// ---------------------------------------------------------------------------------------------
// The keyboard break, during the pause after a missing log.

// The mark a run leaves once it has made the new document and has not finished: it names the
// document by the identity of the file that now stands under the name.
std::string markOfTheDocument(const fs::path& folder) {
  return "VESTIBAR.RUN: a vestibar run began to change these files and did not finish\r\n"
         "VESTIBAR.DOC " +
         factsOf(folder / "VESTIBAR.DOC").identity + "\r\n";
}

TEST(BinaryBreakTest, BreakDuringThePauseEndsWith130AndKeepsTheLinesWritten) {
  TempFolder folder;
  writeFiles(folder.path(), {{"KESTAL.LOG", kVoiceLog223}});
  RunOptions options;
  options.interruptAfter = "Can't find VORN.LOG...";
  const RunResult result = runVestibar(folder, options);
  EXPECT_EQ(result.exitStatus, 130) << result;
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(lineCount(result.err), 1u) << "a short message\n" << result;
  EXPECT_EQ(result.out.find("Sorting"), std::string::npos) << result;
  // The document was closed with the voice log's lines in it, unsorted.
  expectFiles(folder.path(), (FileSet{{"KESTAL.LOG", kVoiceLog223},
                                      {"VESTIBAR.DOC", lines({&kVoiceMessage, &kSentOnVoiceLine})},
                                      {"VESTIBAR.RUN", markOfTheDocument(folder.path())}}));
}

bool sameTerminalSettings(const struct termios& a, const struct termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME] &&
         a.c_cc[VINTR] == b.c_cc[VINTR];
}

struct termios cookedTerminal() {
  struct termios settings = {};
  settings.c_iflag = ICRNL | IXON;
  settings.c_oflag = OPOST | ONLCR;
  settings.c_cflag = CS8 | CREAD | CLOCAL;
  settings.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | IEXTEN;
  settings.c_cc[VINTR] = 3;
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  cfsetispeed(&settings, B38400);
  cfsetospeed(&settings, B38400);
  return settings;
}

TEST(BinaryBreakTest, BreakAtATerminalRestoresItsSettings) {
  TempFolder folder;
  writeFiles(folder.path(), {{"KESTAL.LOG", kVoiceLog223}});
  struct termios before = cookedTerminal();
  struct termios after = {};
  RunOptions options;
  options.terminal = true;
  options.terminalBefore = &before;
  options.terminalAfter = &after;
  options.interruptAfter = "Can't find VORN.LOG...";
  const RunResult result = runVestibar(folder, options);
  EXPECT_EQ(result.exitStatus, 130) << result;
  EXPECT_TRUE(sameTerminalSettings(before, after))
      << "lflag " << std::hex << before.c_lflag << " became " << after.c_lflag;
  EXPECT_NE(result.out.find('\x1b'), std::string::npos) << "a terminal gets control sequences";
}

TEST(BinaryBreakTest, HelpAtATerminalSoundsTheBellOnceAndLeavesItsSettings) {
  TempFolder folder;
  struct termios before = cookedTerminal();
  struct termios after = {};
  RunOptions options;
  options.arguments = {"/?"};
  options.terminal = true;
  options.terminalBefore = &before;
  options.terminalAfter = &after;
  const RunResult result = runVestibar(folder, options);
  EXPECT_EQ(result.exitStatus, 0) << result;
  EXPECT_EQ(countOf(result.out, "\a"), 1u) << result;
  EXPECT_NE(result.out.find(kHelpLines.back()), std::string::npos) << result;
  EXPECT_TRUE(sameTerminalSettings(before, after));
}

// ---------------------------------------------------------------------------------------------
// Fatal failures: one line on standard error naming the file, exit status 1, nothing cleaned up.

TEST(BinaryFailureTest, DamagedLogsAreReportedByFileAndRecord) {
  LogRecord fine = call(1996, 1, 2, 3, 4, 5, 1, 0);
  LogRecord badSpeed = fine;
  badSpeed.speed = 14;  // LayoutB speed codes end at 13
  LogRecord badResult = fine;
  badResult.result = 81;  // result names end at 80
  std::string overflowing = layoutALog({fine});
  overflowing[layout_a::kCountOffset + 1] = '\x80';  // 32768 records
  const std::string cutShort = layoutALog({fine, fine}).substr(0, 16 + 128 + 5);

  struct Case {
    const char* name;
    FileSet logs;
    std::string fileNamed;
    std::string recordNamed;
  };
  const std::vector<Case> cases = {
      {"count over 32767",
       {{"KESTAL.LOG", overflowing}, {"VORN.LOG", kFaxLog223}},
       "KESTAL.LOG",
       ""},
      {"LayoutA log ending inside a record", {{"KESTAL.LOG", cutShort}}, "KESTAL.LOG", "2"},
      {"speed code without a name",
       {{"KESTAL.LOG", kVoiceLog223}, {"VORN.LOG", layoutBLog({fine, badSpeed})}},
       "VORN.LOG",
       "2"},
      {"result code without a name",
       {{"VORNIN.LOG", layoutBLog({badResult})}, {"VORNOUT.LOG", kFaxOutLog300}},
       "VORN.LOG",
       "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    writeFiles(folder.path(), c.logs);
    const RunResult result = runVestibar(folder);
    expectOneLineReportNaming(result, c.fileNamed);
    if (!c.recordNamed.empty()) {
      EXPECT_NE(result.err.find("record " + c.recordNamed), std::string::npos) << result;
    }
    const FileSet after = filesIn(folder.path());
    for (const auto& [name, bytes] : c.logs) {
      EXPECT_EQ(after.at(name), bytes) << name << " is unchanged";
    }
  }
}

// The lines before the damaged record stay, and so does the mark; with standard input and output
// closed at start, the screen's messages reach neither of them.
TEST(BinaryFailureTest, LinesBeforeADamagedRecordStayInTheDocument) {
  LogRecord badSpeed = call(1996, 1, 2, 3, 4, 5, 1, 0);
  badSpeed.speed = 14;
  const std::string faxLog = layoutBLog(
      {withTexts(call(1995, 12, 31, 23, 59, 0, 1, 34), "", "0211 334455", "IGNORED"), badSpeed});
  for (const bool closed : {false, true}) {
    SCOPED_TRACE(closed ? "standard input and output closed" : "as usual");
    TempFolder folder;
    writeFiles(folder.path(), {{"KESTAL.LOG", kVoiceLog223}, {"VORN.LOG", faxLog}});
    RunOptions options;
    options.closedInputAndOutput = closed;
    const RunResult result = runVestibar(folder, options);
    expectOneLineReportNaming(result, "VORN.LOG");
    expectFiles(folder.path(),
                (FileSet{{"KESTAL.LOG", kVoiceLog223},
                         {"VORN.LOG", faxLog},
                         {"VESTIBAR.DOC", lines({&kVoiceMessage, &kSentOnVoiceLine, &kBusy})},
                         {"VESTIBAR.RUN", markOfTheDocument(folder.path())}}));
  }
}

TEST(BinaryFailureTest, Version223LogsBesideVersion3LogsAreNeverOverwritten) {
  const std::vector<FileSet> cases = {
      with(logs300(), {{"VORN.LOG", kFaxLog223}}),
      with(logs300(), {{"KESTAL.LOG", kVoiceLog223}, {"VESTIBAR.DOC", "old document"}}),
      {{"VORNOUT.LOG", kFaxOutLog300}, {"KESTAL.LOG", kVoiceLog223}, {"VORN.LOG", kFaxLog223}},
  };
  for (const FileSet& before : cases) {
    SCOPED_TRACE(::testing::PrintToString(namesOf(before)));
    TempFolder folder;
    writeFiles(folder.path(), before);
    const RunResult result = runVestibar(folder);
    expectOneLineReportNaming(result, before.count("KESTAL.LOG") ? "KESTAL.LOG" : "VORN.LOG");
    expectFiles(folder.path(), before);
  }
}

TEST(BinaryFailureTest, FolderWhereAFileMustBeWrittenIsReportedByName) {
  // A finished document of another folder's logs.
  const std::string& previous = kDocument300;
  struct Case {
    FileSet before;
    std::string folderName;
  };
  const std::vector<Case> cases = {
      {logs223(), "VESTIBAR.DOC"},
      {with(logs223(), {{"VESTIBAR.DOC", previous}}), "VESTIBAR.TMP"},
      {with(logs223(), {{"VESTIBAR.DOC", previous}}), "VESTIBAR.SIK"},
      {with(logs300(), {{"VESTIBAR.DOC", previous}}), "VORN.LOG"},
      {with(logs300(), {{"VESTIBAR.DOC", previous}}), "VESTIBAR.TMP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folderName + " among " + ::testing::PrintToString(namesOf(c.before)));
    TempFolder folder;
    writeFiles(folder.path(), c.before);
    fs::create_directory(folder / c.folderName);
    const RunResult result = runVestibar(folder);
    expectOneLineReportNaming(result, c.folderName);
    const FileSet after = filesIn(folder.path());
    for (const auto& [name, bytes] : c.before) {
      if (name.ends_with(".LOG")) {
        EXPECT_EQ(after.at(name), bytes) << name << " is unchanged";
      }
    }
    if (c.before.count("VESTIBAR.DOC")) {
      const bool survived = after.at("VESTIBAR.DOC") == previous ||
                            (after.count("VESTIBAR.SIK") && after.at("VESTIBAR.SIK") == previous);
      EXPECT_TRUE(survived) << "the previous document survives whole";
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Writes that fail part-way: the run under a limit on the size of the files it writes.

// The record lines the readers write for these logs, before the sort; taken from the readers
// themselves, since these tests are about what survives, not about the decoding.
std::string recordLinesOf(const FileSet& logs) {
  StringSink sink;
  const auto read = [&](const char* name, bool layoutA) {
    const auto found = logs.find(name);
    if (found == logs.end()) return;
    StringSource source(found->second);
    if (layoutA) {
      readLayoutA(source, sink, recordTemplate, name);
    } else {
      readLayoutB(source, sink, recordTemplate, name);
    }
  };
  if (logs.count("VORNVM.LOG") || logs.count("VORNIN.LOG") || logs.count("VORNOUT.LOG")) {
    read("VORNVM.LOG", false);
    read("VORNIN.LOG", false);
    read("VORNOUT.LOG", false);
  } else {
    read("KESTAL.LOG", true);
    read("VORN.LOG", false);
  }
  return sink.bytes();
}

std::vector<std::string> sortedLinesOf(std::string_view text) {
  std::vector<std::string> result;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    result.emplace_back(text.substr(start, end - start));
    start = end == std::string_view::npos ? text.size() : end + 2;
  }
  std::sort(result.begin(), result.end());
  return result;
}

std::vector<LogRecord> manyCalls(int count, int firstYear, std::uint8_t type,
                                 std::string_view fileNamesExtra = "") {
  std::vector<LogRecord> records;
  for (int i = 0; i < count; ++i) {
    LogRecord record = call(static_cast<std::uint16_t>(firstYear + (i * 7) % 5), 1 + i % 12,
                            1 + (i * 5) % 28, (i * 3) % 24, (i * 11) % 60, 30 + i, type, 0);
    record = withAttributes(record, 4, 0, 1);
    record.fileNames =
        "C:\\VORN\\FAX\\F" + std::to_string(1000000 + i) + ".FAX" + std::string(fileNamesExtra);
    record.number = "+49 30 " + std::to_string(5550000 + i);
    records.push_back(record);
  }
  return records;
}

enum class Stage { kBeforeLines, kAfterLines };

struct FaultCase {
  const char* name;
  FileSet logs;
  std::string previousDocument;
  rlim_t limit;
  std::string fileNamed;
  Stage stage;
};

void checkFault(const FaultCase& c) {
  SCOPED_TRACE(c.name);
  TempFolder folder;
  FileSet before = c.logs;
  if (!c.previousDocument.empty()) before["VESTIBAR.DOC"] = c.previousDocument;
  writeFiles(folder.path(), before);
  RunOptions options;
  options.fileSizeLimit = c.limit;
  const RunResult result = runVestibar(folder, options);
  expectOneLineReportNaming(result, c.fileNamed);
  EXPECT_NE(result.err.find("File too large"), std::string::npos) << result;

  const FileSet after = filesIn(folder.path());
  for (const auto& [name, bytes] : c.logs) {
    ASSERT_TRUE(after.count(name)) << name << " is still there";
    EXPECT_TRUE(after.at(name) == bytes) << name << " is unchanged";
  }
  const auto holds = [&](const char* name, const std::string& bytes) {
    return after.count(name) && after.at(name) == bytes;
  };
  if (!c.previousDocument.empty()) {
    EXPECT_TRUE(holds("VESTIBAR.DOC", c.previousDocument) ||
                holds("VESTIBAR.SIK", c.previousDocument))
        << "the previous document survives whole in VESTIBAR.DOC or VESTIBAR.SIK";
  }
  if (c.stage == Stage::kAfterLines) {
    const std::string recordLines = recordLinesOf(c.logs);
    const bool inDocument = holds("VESTIBAR.DOC", recordLines);
    const bool inWorkFile = after.count("VESTIBAR.TMP") &&
                            sortedLinesOf(after.at("VESTIBAR.TMP")) == sortedLinesOf(recordLines);
    EXPECT_TRUE(inDocument || inWorkFile)
        << "the record lines survive whole in VESTIBAR.DOC or VESTIBAR.TMP";
  }
}

// 40 + 40 calls: 80 record lines of 135 bytes, 10800 bytes; the final document is 244 + 80 * 163
// = 13284 bytes.
FileSet faultLogs223(std::string_view fileNamesExtra = "") {
  return {{"KESTAL.LOG", layoutALog(manyCalls(40, 1994, 255))},
          {"VORN.LOG", layoutBLog(manyCalls(40, 1996, 1, fileNamesExtra))}};
}

// 5 voice-mail calls (a 1241-byte working copy) and 20 + 20 faxes (9800 bytes of merged records,
// a merged log of 9816 bytes).
FileSet faultLogs300() {
  return {{"VORNVM.LOG", layoutBLog(manyCalls(5, 1998, 255))},
          {"VORNIN.LOG", layoutBLog(manyCalls(20, 1997, 0))},
          {"VORNOUT.LOG", layoutBLog(manyCalls(20, 1999, 1))}};
}

// Previous documents of a long and of a short line of entries.
std::string bigPreviousDocument() { return kHeaderParagraph + std::string(20000, 'p') + "\r\n"; }
std::string smallPreviousDocument() { return kHeaderParagraph + "an older run's entries\r\n"; }

// The backup is a rename, which writes nothing: a limit below the previous document's size stops
// the run only at the final document, and the backup holds the previous document whole.
TEST(BinaryFaultTest, BackupOfADocumentOverTheLimitIsMadeAllTheSame) {
  checkFault(
      {"backup", faultLogs223(), bigPreviousDocument(), 12000, "VESTIBAR.DOC", Stage::kAfterLines});
}

TEST(BinaryFaultTest, FailedRecordLinesKeepTheBackup) {
  checkFault({"record lines", faultLogs223(), smallPreviousDocument(), 5000, "VESTIBAR.DOC",
              Stage::kBeforeLines});
}

TEST(BinaryFaultTest, FailedSortKeepsTheRecordLines) {
  // A lone carriage return in the file names ends a line for the sort, which writes each line
  // with CR LF: its output is one byte longer per such record than the document it sorts, so a
  // limit of exactly the document's size stops the sort alone.
  const FileSet logs = faultLogs223(" \rC:\\VORN\\FAX\\X.FAX");
  const std::string recordLines = recordLinesOf(logs);
  checkFault({"sort", logs, smallPreviousDocument(), recordLines.size(), "VESTIBAR.TMP",
              Stage::kAfterLines});
}

TEST(BinaryFaultTest, FailedFinalDocumentKeepsTheSortedLines) {
  checkFault({"final document", faultLogs223(), smallPreviousDocument(), 12000, "VESTIBAR.DOC",
              Stage::kAfterLines});
}

TEST(BinaryFaultTest, FailedVersion3MergeKeepsEveryLogAndTheDocument) {
  checkFault({"merged fax log", faultLogs300(), bigPreviousDocument(), 9808, "VORN.LOG",
              Stage::kBeforeLines});
}

// ---------------------------------------------------------------------------------------------
// The sample-log tool

std::uint16_t headerCount(std::string_view log, std::size_t countOffset) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(log[countOffset]) |
                                    static_cast<unsigned char>(log[countOffset + 1]) << 8);
}

// The record paragraphs of a final document, each without its CR LF.
std::vector<std::string> paragraphsOf(std::string_view document) {
  std::vector<std::string> result;
  std::size_t start = kHeaderParagraph.size();
  while (start < document.size()) {
    const std::size_t end = document.find("\r\n", start);
    result.emplace_back(document.substr(start, end - start));
    start = end == std::string_view::npos ? document.size() : end + 2;
  }
  return result;
}

TEST(BinarySampleLogsTest, BadArgumentsAreNamedBeforeTheUsageAndWriteNothing) {
  struct Case {
    std::vector<std::string> arguments;
    std::string report;
  };
  const std::vector<Case> cases = {
      {{}, "--generation is missing"},
      {{"logs"}, "--generation is missing"},
      {{"--generation", "2.24", "logs"}, "--generation is 2.23 or 3.00, not \"2.24\""},
      {{"--generation", "2.23"}, "FOLDER is missing"},
      {{"--generation"}, "--generation needs a value"},
      {{"--generation", "2.23", "logs", "--seed"}, "--seed needs a value"},
      {{"--generation", "2.23", "--fax-in", "3", "logs"},
       "--fax-in and --fax-out belong to generation 3.00; 2.23 has --fax"},
      {{"--generation", "3.00", "--fax", "3", "logs"},
       "--fax belongs to generation 2.23; 3.00 has --fax-in and --fax-out"},
      {{"--generation", "2.23", "--voice", "32768", "logs"},
       "--voice takes a count from 0 to 32767, not \"32768\""},
      {{"--generation", "2.23", "--voice", "-1", "logs"},
       "--voice takes a count from 0 to 32767, not \"-1\""},
      {{"--generation", "2.23", "--voice", "12x", "logs"},
       "--voice takes a count from 0 to 32767, not \"12x\""},
      {{"--generation", "3.00", "--fax-in", "20000", "--fax-out", "20000", "logs"},
       "--fax-in and --fax-out together may give at most 32767 records"},
      {{"--foo"}, "unknown option --foo"},
      {{"--generation", "2.23", "--colour", "red", "logs"}, "unknown option --colour"},
      {{"-x", "--generation", "2.23", "logs"}, "unknown option -x"},
      {{"--Version"}, "unknown option --Version"},
      {{"--generation", "2.23", "logs", "more"}, "only one FOLDER may be given"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    TempFolder folder;
    const RunResult result = makeSampleLogs(folder.path(), c.arguments);
    EXPECT_EQ(result.exitStatus, 2) << result;
    EXPECT_EQ(firstLine(result.err), "vestibar-sample-logs: " + c.report) << result;
    EXPECT_NE(result.err.find("\nusage: vestibar-sample-logs "), std::string::npos) << result;
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(fs::is_empty(folder.path()));
  }
}

// --help (or -h, or /?) and --version answer on standard output, wherever they stand among the
// options, and write no log; the version is that of the other two programs.
TEST(BinarySampleLogsTest, HelpAndVersionAnswerOnStandardOutputAndWriteNothing) {
  TempFolder versions;
  RunOptions askForVersion;
  askForVersion.arguments = {"--version"};
  const std::string vestibarVersion = runIn(versions.path(), kVestibar, askForVersion).out;
  const std::string viewVersion = runIn(versions.path(), kView, askForVersion).out;
  const std::string number = vestibarVersion.substr(vestibarVersion.rfind(' ') + 1);
  ASSERT_EQ(viewVersion.substr(viewVersion.rfind(' ') + 1), number);

  const std::vector<std::vector<std::string>> helpRequests = {
      {"--help"},
      {"-h"},
      {"/?"},
      {"--generation", "2.23", "--help", "logs"},
      {"--voice", "3", "-h"},
      {"--generation", "3.00", "logs", "/?"}};
  const std::vector<std::vector<std::string>> versionRequests = {
      {"--version"}, {"--generation", "3.00", "logs", "--version"}};
  for (const bool version : {false, true}) {
    for (const auto& arguments : version ? versionRequests : helpRequests) {
      SCOPED_TRACE(::testing::PrintToString(arguments));
      TempFolder folder;
      const RunResult result = makeSampleLogs(folder.path(), arguments);
      EXPECT_EQ(result.exitStatus, 0) << result;
      EXPECT_EQ(result.err, "");
      EXPECT_TRUE(fs::is_empty(folder.path()));
      if (version) {
        EXPECT_EQ(result.out, "vestibar-sample-logs " + number);
        continue;
      }
      EXPECT_EQ(result.out.rfind("usage: vestibar-sample-logs --generation 2.23|3.00 ", 0), 0u)
          << result;
      for (const char* option : {"--voice N", "--fax N", "--fax-in N", "--fax-out N", "--seed S",
                                 "--help", "--version"}) {
        EXPECT_NE(result.out.find(option), std::string::npos) << option;
      }
      // Within 80 columns.
      for (std::size_t start = 0; start < result.out.size();) {
        const std::size_t end = result.out.find('\n', start);
        const std::string line = result.out.substr(start, end - start);
        EXPECT_LE(line.size(), 80u) << line;
        start = end + 1;
      }
    }
  }
}

TEST(BinarySampleLogsTest, AFolderThatCannotBeMadeIsReportedByName) {
  TempFolder folder;
  writeFile(folder / "plain", "a file, not a folder");
  const RunResult result = makeSampleLogs(folder.path(), {"--generation", "2.23", "plain/logs"});
  EXPECT_EQ(result.exitStatus, 1) << result;
  EXPECT_EQ(lineCount(result.err), 1u) << result;
  EXPECT_NE(result.err.find("plain/logs"), std::string::npos) << result;
}

TEST(BinarySampleLogsTest, DefaultSetsConvertToSortedDocumentsOfEveryCall) {
  struct Case {
    const char* generation;
    std::vector<std::pair<std::string, std::size_t>> logsAndCountOffsets;
  };
  const std::vector<Case> cases = {
      {"2.23", {{"KESTAL.LOG", layout_a::kCountOffset}, {"VORN.LOG", layout_b::kCountOffset}}},
      {"3.00",
       {{"VORNIN.LOG", layout_b::kCountOffset},
        {"VORNOUT.LOG", layout_b::kCountOffset},
        {"VORNVM.LOG", layout_b::kCountOffset}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.generation);
    TempFolder folder;
    const RunResult made = makeSampleLogs(folder.path(), {"--generation", c.generation, "logs"});
    ASSERT_EQ(made.exitStatus, 0) << made;
    const fs::path logs = folder / "logs";
    std::vector<std::string> expectedNames;
    std::size_t calls = 0;
    for (const auto& [name, countOffset] : c.logsAndCountOffsets) {
      expectedNames.push_back(name);
      const std::string log = readFile(logs / name);
      ASSERT_GE(log.size(), 16u) << name;
      EXPECT_GT(headerCount(log, countOffset), 1u) << name << " holds several calls";
      calls += headerCount(log, countOffset);
    }
    const FileSet written = filesIn(logs);
    EXPECT_EQ(namesOf(written), expectedNames);

    const RunResult run = runIn(logs, kVestibar, {});
    EXPECT_EQ(run.exitStatus, 0) << run;
    EXPECT_EQ(run.out.find("Can't find"), std::string::npos) << run;
    const std::string doc = readFile(logs / "VESTIBAR.DOC");
    ASSERT_EQ(doc.substr(0, kHeaderParagraph.size()), kHeaderParagraph);
    const std::vector<std::string> paragraphs = paragraphsOf(doc);
    EXPECT_EQ(paragraphs.size(), calls);
    for (std::size_t i = 1; i < paragraphs.size(); ++i) {
      EXPECT_LE(paragraphs[i - 1].substr(0, 19), paragraphs[i].substr(0, 19))
          << "paragraph " << i << " is in time order";
    }
    // Some calls failed, some were voice calls, some share their start with another call.
    EXPECT_NE(doc.find("-BUSY"), std::string::npos);
    EXPECT_NE(doc.find("V-OK"), std::string::npos);
    std::size_t sameStart = 0;
    for (std::size_t i = 1; i < paragraphs.size(); ++i) {
      if (paragraphs[i - 1].substr(0, 19) == paragraphs[i].substr(0, 19)) ++sameStart;
    }
    EXPECT_GT(sameStart, 0u);
  }
}

TEST(BinarySampleLogsTest, CountsGiveThatManyRecordsTheSameEveryTime) {
  TempFolder folder;
  const std::vector<std::string> arguments = {"--generation", "3.00", "--voice",   "7",
                                              "--fax-in",     "300",  "--fax-out", "0"};
  auto first = arguments;
  first.push_back("first");
  auto second = arguments;
  second.push_back("second");
  auto reseeded = arguments;
  reseeded.insert(reseeded.end(), {"--seed", "5", "reseeded"});
  for (const auto* run : {&first, &second, &reseeded}) {
    const RunResult made = makeSampleLogs(folder.path(), *run);
    ASSERT_EQ(made.exitStatus, 0) << made;
  }
  const FileSet logs = filesIn(folder / "first");
  EXPECT_EQ(logs.at("VORNVM.LOG").size(), 16u + 7 * 245);
  EXPECT_EQ(logs.at("VORNIN.LOG").size(), 16u + 300 * 245);
  EXPECT_EQ(logs.at("VORNOUT.LOG"), encodeLayoutBHeader(0));
  EXPECT_EQ(headerCount(logs.at("VORNIN.LOG"), layout_b::kCountOffset), 300u);
  EXPECT_EQ(filesIn(folder / "second"), logs) << "the same arguments give the same bytes";
  EXPECT_NE(filesIn(folder / "reseeded").at("VORNIN.LOG"), logs.at("VORNIN.LOG"));

  const RunResult run = runIn(folder / "first", kVestibar, {});
  EXPECT_EQ(run.exitStatus, 0) << run;
  const std::vector<std::string> paragraphs = paragraphsOf(readFile(folder / "first/VESTIBAR.DOC"));
  EXPECT_EQ(paragraphs.size(), 307u);
  // Spread over years, so the sort has work to do.
  EXPECT_NE(paragraphs.front().substr(0, 4), paragraphs.back().substr(0, 4));
}

}  // namespace
}  // namespace vestibar::binary_test
