// Runs the built vestibar as a user would: in a temporary folder, with the arguments of a command
// line, standard output a pipe (the plain transcript) or a terminal, and checks the exit status,
// standard error, standard output and exactly which files are left with which bytes.

#include <gtest/gtest.h>
#include <termios.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "binary_harness.h"
#include "logs/log_encoding.h"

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
// (src/run/start_up_test.cpp, src/run/program_command_line_test.cpp). Here: the arguments joined
// by blanks into that tail, the exit status, and the bytes on each stream.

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

TEST(BinaryBreakTest, BreakDuringThePauseEndsWith130AndKeepsTheLinesWritten) {
  TempFolder folder;
  writeFiles(folder.path(), {{"KESTAL.LOG", kVoiceLog223}});
  RunOptions options;
  options.interruptAfter = "Can't find VORN.LOG...";
  const RunResult result = runVestibar(folder, options);
  EXPECT_EQ(result.exitStatus, 130) << result;
  EXPECT_FALSE(result.timedOut);
  expectReportThenWhereTheDocumentIs(result);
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

}  // namespace
}  // namespace vestibar::binary_test
