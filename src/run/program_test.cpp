#include "run/program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <streambuf>
#include <string>
#include <vector>

#include "host/system_words.h"
#include "logs/log_encoding.h"
#include "run/document_assembly.h"
#include "run/run_fixture.h"
#include "run/start_up.h"

namespace vestibar {
namespace {

using testing::ProgramRun;
using testing::TempFolder;

std::string pad(std::string_view text, std::size_t width) {
  std::string padded(text);
  padded.resize(width, ' ');
  return padded;
}

const std::string kBlanks27(27, ' ');
const std::string kBlanks9(9, ' ');

std::string headerParagraph() {
  return std::string(headerText) + "\x0B" + kBlanks27 + "Filename/s:" + std::string(42, ' ') +
         "\x0B" + std::string(80, '\xC4') + "\r\n";
}

std::string paragraph(std::string_view recordPart, std::string_view fileNamesShown,
                      std::string_view mark = "   ") {
  return std::string(recordPart) + "\x0B" + kBlanks27 + pad(fileNamesShown, 50) +
         std::string(mark) + "\r\n";
}

std::string layoutALog(const std::vector<LogRecord>& records) { return encodeLayoutALog(records); }

std::string layoutBLog(const std::vector<LogRecord>& records, char headerFill = '\0') {
  return encodeLayoutBLog(records, headerFill);
}

LogRecord call(std::uint8_t day, std::uint8_t hour, std::uint8_t minute, std::uint8_t type,
               std::uint8_t result) {
  LogRecord record;
  record.year = 1996;
  record.month = 5;
  record.day = day;
  record.hour = hour;
  record.minute = minute;
  record.type = type;
  record.result = result;
  return record;
}

// A voice log (LayoutA) and a fax log (LayoutB) whose calls interleave in time.
struct Generation2Logs {
  std::string voiceLog;
  std::string faxLog;
  std::string document;
};

Generation2Logs generation2Logs() {
  LogRecord voice = call(2, 10, 30, 255, 0);
  voice.durationMinutes = 1;
  voice.durationSeconds = 5;
  voice.fileNames = "C:\\VOICE\\V0001.VOC";
  voice.number = "5551234";
  LogRecord busy = call(1, 8, 0, 0, 34);
  busy.number = "0301234567";
  busy.speed = 3;
  busy.pageFormat = 1;
  busy.resolution = 2;
  LogRecord received = call(1, 9, 15, 0, 0);
  received.durationMinutes = 2;
  received.identifier = "+49 30 1234567";
  received.number = "not shown";
  received.fileNames = "C:\\FAX\\IN\\F0000001.FAX";
  received.speed = 4;
  received.pageFormat = 0;
  received.resolution = 1;
  LogRecord unanswered = call(3, 23, 59, 1, 38);
  unanswered.durationSeconds = 30;
  unanswered.number = "0401111";
  unanswered.fileNames = std::string(60, 'F');

  Generation2Logs logs;
  logs.voiceLog = layoutALog({voice, busy});
  logs.faxLog = layoutBLog({received, unanswered});
  logs.document = headerParagraph() +
                  paragraph(
                      "1996-05-01\xFF"
                      "08:00:00    0.0 " +
                          pad("0301234567", 27) + kBlanks9 + pad("T-BUSY", 17),
                      "") +
                  paragraph(
                      "1996-05-01\xFF"
                      "09:15:00  120.0 " +
                          pad("+49 30 1234567", 27) + kBlanks9 + "R-OK  9600 A4 1DH",
                      "C:\\FAX\\IN\\F0000001.FAX") +
                  paragraph(
                      "1996-05-02\xFF"
                      "10:30:00   65.0 " +
                          kBlanks27 + kBlanks9 + pad("V-OK \xFF \xFF \xFF", 17),
                      "C:\\VOICE\\V0001.VOC") +
                  paragraph(
                      "1996-05-03\xFF"
                      "23:59:00   30.0 " +
                          pad("0401111", 27) + kBlanks9 + pad("T-NOANSW", 17),
                      std::string(50, 'F'), "...");
  return logs;
}

// The run is done, as the DOS program's was; once the screen has said "Ready.", the user learns
// that the logs are elsewhere, and where the run looked for them.
TEST(ProgramTest, NoLogsGiveTheHeaderAloneAndReportBothLogsMissing) {
  TempFolder folder;
  ProgramRun run;
  run.run(folder);

  EXPECT_EQ(run.status, kExitDone) << run.errors.str();
  EXPECT_EQ(run.errors.str(),
            "vestibar: no log was found in " +
                std::filesystem::absolute(folder.path()).lexically_normal().string() +
                ", so VESTIBAR.DOC holds no calls; run vestibar in the folder of the logs\n");
  EXPECT_EQ(run.console.row(3), pad("Ready.", 80));
  EXPECT_EQ(run.console.events().back(), "restore") << "the screen's own colours for the notice";
  EXPECT_EQ(folder.names(), std::set<std::string>{"VESTIBAR.DOC"});
  EXPECT_EQ(folder.read("VESTIBAR.DOC"), headerParagraph());
  EXPECT_EQ(folder.read("VESTIBAR.DOC").size(), 244u);
  EXPECT_EQ(run.keyboard.pauses(), 2);
  EXPECT_EQ(run.console.bells(), 3);  // each missing log, and "Ready."
  const std::vector<std::string>& events = run.console.events();
  const std::vector<std::string> voiceMissing = {
      "cursor 3 1", "colours 23 0", "write Can't find KESTAL.LOG...", "endLine", "bell", "pause",
      "cursor 3 1", "clearLine 79"};
  const std::vector<std::string> faxMissing = {
      "cursor 3 1",  "write Can't find VORN.LOG...", "endLine", "bell", "pause", "cursor 3 1",
      "clearLine 79"};
  EXPECT_NE(std::search(events.begin(), events.end(), voiceMissing.begin(), voiceMissing.end()),
            events.end());
  EXPECT_NE(std::search(events.begin(), events.end(), faxMissing.begin(), faxMissing.end()),
            events.end());
}

TEST(ProgramTest, ShowsBannerEmptyRowAndReadyWithQuietColours) {
  TempFolder folder;
  const Generation2Logs logs = generation2Logs();
  folder.write("KESTAL.LOG", logs.voiceLog);
  folder.write("VORN.LOG", logs.faxLog);
  ProgramRun run;
  run.run(folder);

  EXPECT_EQ(run.console.events().front(), "clear");
  EXPECT_EQ(run.console.row(1).substr(0, 19), "VESTIBAR.EXE v 2.00");
  EXPECT_EQ(run.console.row(2), std::string(80, ' '));
  EXPECT_EQ(run.console.row(3), pad("Ready.", 80));
  EXPECT_EQ(run.console.cursorRow(), 4);
  EXPECT_EQ(run.console.colours(), (TestConsole::Colours{7, 0}));
  EXPECT_EQ(run.console.events().back(), "bell");
}

TEST(ProgramTest, Generation2LogsBecomeOneSortedDocumentAndStay) {
  TempFolder folder;
  const Generation2Logs logs = generation2Logs();
  folder.write("KESTAL.LOG", logs.voiceLog);
  folder.write("VORN.LOG", logs.faxLog);
  ProgramRun run;
  run.run(folder);

  EXPECT_EQ(run.status, kExitDone) << run.errors.str();
  EXPECT_EQ(folder.read("VESTIBAR.DOC"), logs.document);
  EXPECT_EQ(folder.read("KESTAL.LOG"), logs.voiceLog);
  EXPECT_EQ(folder.read("VORN.LOG"), logs.faxLog);
  EXPECT_EQ(folder.names(), (std::set<std::string>{"KESTAL.LOG", "VORN.LOG", "VESTIBAR.DOC"}));
  EXPECT_EQ(run.keyboard.pauses(), 0);
  EXPECT_TRUE(run.wrote("Processing KESTAL.LOG..."));
  EXPECT_TRUE(run.wrote("Processing VORN.LOG..."));
  EXPECT_TRUE(run.wrote("Sorting VESTIBAR.DOC..."));
  EXPECT_EQ(run.errors.str(), "");
}

TEST(ProgramTest, Version3LogsAreConvertedAndTheirWorkingCopiesRemoved) {
  TempFolder folder;
  LogRecord voiceMail = call(4, 12, 0, 255, 0);
  voiceMail.fileNames = "C:\\VM\\M0001.VOC";
  std::vector<LogRecord> incoming = {call(3, 9, 0, 0, 0), call(1, 9, 0, 0, 0), call(5, 9, 0, 0, 0)};
  std::vector<LogRecord> outgoing = {call(2, 9, 0, 1, 34), call(6, 9, 0, 1, 0)};
  folder.write("VORNVM.LOG", layoutBLog({voiceMail}));
  folder.write("VORNIN.LOG", layoutBLog(incoming));
  folder.write("VORNOUT.LOG", layoutBLog(outgoing));
  ProgramRun run;
  run.run(folder);

  EXPECT_EQ(run.status, kExitDone) << run.errors.str();
  EXPECT_EQ(folder.names(),
            (std::set<std::string>{"VORNVM.LOG", "VORNIN.LOG", "VORNOUT.LOG", "VESTIBAR.DOC"}));
  const std::string document = folder.read("VESTIBAR.DOC");
  ASSERT_EQ(document.size(), 244u + 6 * 163u);
  std::string days;
  for (std::size_t i = 0; i < 6; ++i) days += document.substr(244 + 163 * i + 9, 1);
  EXPECT_EQ(days, "123456");
  EXPECT_EQ(document.substr(244 + 163 * 3 + 63, 17), pad("V-OK \xFF \xFF \xFF", 17));
  EXPECT_EQ(document.substr(244 + 163 * 1 + 63, 17), pad("T-BUSY", 17));
  EXPECT_TRUE(run.wrote("Processing VORNIN.LOG..."));
  EXPECT_TRUE(run.wrote("Processing VORNOUT.LOG..."));
  EXPECT_TRUE(run.wrote("Processing KESTAL.LOG..."));
}

TEST(ProgramTest, FaxLogsWithoutVoiceMailReportTheVoiceLogMissing) {
  TempFolder folder;
  folder.write("VORNIN.LOG", layoutBLog({call(3, 9, 0, 0, 0)}));
  ProgramRun run;
  run.run(folder);

  EXPECT_EQ(run.status, kExitDone) << run.errors.str();
  EXPECT_TRUE(run.wrote("Can't find VORNOUT.LOG..."));
  EXPECT_TRUE(run.wrote("Can't find KESTAL.LOG..."));
  EXPECT_EQ(run.keyboard.pauses(), 2);
  EXPECT_EQ(folder.names(), (std::set<std::string>{"VORNIN.LOG", "VESTIBAR.DOC"}));
  EXPECT_EQ(folder.read("VESTIBAR.DOC").size(), 244u + 163u);
}

TEST(ProgramTest, EmptyVersion3LogsAreDeletedAndTheRunIsGeneration2) {
  TempFolder folder;
  const Generation2Logs logs = generation2Logs();
  folder.write("KESTAL.LOG", logs.voiceLog);
  folder.write("VORN.LOG", logs.faxLog);
  for (const char* name : {"VORNVM.LOG", "VORNIN.LOG", "VORNOUT.LOG"}) folder.write(name, "");
  ProgramRun run;
  run.run(folder);

  EXPECT_EQ(run.status, kExitDone) << run.errors.str();
  EXPECT_EQ(folder.names(), (std::set<std::string>{"KESTAL.LOG", "VORN.LOG", "VESTIBAR.DOC"}));
  EXPECT_EQ(folder.read("VESTIBAR.DOC"), logs.document);
}

TEST(ProgramTest, EmptyLogIsReportedLikeAMissingOneAndDeleted) {
  TempFolder folder;
  folder.write("KESTAL.LOG", "");
  folder.write("VORN.LOG", generation2Logs().faxLog);
  ProgramRun run;
  run.run(folder);

  EXPECT_EQ(run.status, kExitDone) << run.errors.str();
  EXPECT_TRUE(run.wrote("Can't find KESTAL.LOG..."));
  EXPECT_FALSE(folder.has("KESTAL.LOG"));
  EXPECT_EQ(folder.read("VESTIBAR.DOC").size(), 244u + 2 * 163u);
}

TEST(ProgramTest, PreviousDocumentWithContentIsBackedUp) {
  TempFolder folder;
  const Generation2Logs logs = generation2Logs();
  folder.write("KESTAL.LOG", logs.voiceLog);
  folder.write("VORN.LOG", logs.faxLog);
  const std::string previous = headerParagraph() + paragraph("an earlier call", "F.FAX");
  folder.write("VESTIBAR.DOC", previous);
  folder.write("VESTIBAR.SIK", "older backup");
  ProgramRun run;
  run.run(folder);

  EXPECT_EQ(run.status, kExitDone) << run.errors.str();
  EXPECT_EQ(folder.read("VESTIBAR.SIK"), previous);
  EXPECT_EQ(folder.read("VESTIBAR.DOC"), logs.document);
}

// Only a finished document takes the backup's place: anything else under VESTIBAR.DOC (the
// record lines of a run that did not finish, whose mark is gone, or a file of the user's) stops
// the run before any change, while VESTIBAR.SIK has content. A finished document is known by its
// header paragraph and by its last paragraph, which must be whole.
TEST(ProgramTest, OnlyAFinishedDocumentGoesOverTheBackup) {
  const Generation2Logs logs = generation2Logs();
  const std::string header = headerParagraph();
  const std::string call = paragraph("an earlier call", "F.FAX");
  const std::string longNames = paragraph("a call", "F.FAX", "...");
  struct Case {
    const char* name;
    std::string previous;
    std::string backup;
    bool refused;
  };
  const std::vector<Case> cases = {
      {"the header alone", header, "older backup", false},
      {"a call's paragraph", header + call, "older backup", false},
      {"file names that go on", header + call + longNames, "older backup", false},
      {"a short record part", header + paragraph("short", ""), "older backup", false},
      {"record lines", logs.document.substr(header.size()), "older backup", true},
      {"the last paragraph cut short", (header + call).substr(0, header.size() + call.size() - 1),
       "older backup", true},
      {"a line of the user's", header + "a note of mine\r\n", "older backup", true},
      {"a byte", "x", "older backup", true},
      {"the header cut short", header.substr(0, 243), "older backup", true},
      {"record lines, no backup", logs.document.substr(header.size()), "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    folder.write("KESTAL.LOG", logs.voiceLog);
    folder.write("VORN.LOG", logs.faxLog);
    folder.write("VESTIBAR.DOC", c.previous);
    if (!c.backup.empty()) folder.write("VESTIBAR.SIK", c.backup);
    ProgramRun run;
    run.run(folder);
    if (c.refused) {
      EXPECT_EQ(run.status, kExitFailure);
      EXPECT_EQ(run.errors.str().rfind("vestibar: VESTIBAR.DOC: is no finished document", 0), 0u)
          << run.errors.str();
      EXPECT_EQ(folder.read("VESTIBAR.DOC"), c.previous);
      EXPECT_EQ(folder.read("VESTIBAR.SIK"), c.backup);
      EXPECT_EQ(folder.names(),
                (std::set<std::string>{"KESTAL.LOG", "VORN.LOG", "VESTIBAR.DOC", "VESTIBAR.SIK"}));
    } else {
      EXPECT_EQ(run.status, kExitDone) << run.errors.str();
      EXPECT_EQ(folder.read("VESTIBAR.SIK"), c.previous);
      EXPECT_EQ(folder.read("VESTIBAR.DOC"), logs.document);
    }
  }
}

// Without a log of either generation, a finished document is not replaced by an empty one: the
// run reports the missing logs as always, and stops with the folder as it was.
TEST(ProgramTest, NoLogsLeaveAFinishedDocumentAsItStands) {
  TempFolder folder;
  folder.write("KESTAL.LOG", "");
  folder.write("VORNIN.LOG", "");
  const std::string previous = headerParagraph() + paragraph("an earlier call", "F.FAX");
  folder.write("VESTIBAR.DOC", previous);
  folder.write("VESTIBAR.SIK", "older backup");
  ProgramRun run;
  run.run(folder);

  EXPECT_EQ(run.status, kExitFailure);
  EXPECT_EQ(run.errors.str(),
            "vestibar: " + std::filesystem::absolute(folder.path()).lexically_normal().string() +
                ": no logs in this folder (KESTAL.LOG and VORN.LOG are missing or empty); "
                "VESTIBAR.DOC was left as it stands\n");
  EXPECT_TRUE(run.wrote("Can't find KESTAL.LOG..."));
  EXPECT_TRUE(run.wrote("Can't find VORN.LOG..."));
  EXPECT_EQ(run.keyboard.pauses(), 2);
  EXPECT_EQ(folder.names(),
            (std::set<std::string>{"KESTAL.LOG", "VORNIN.LOG", "VESTIBAR.DOC", "VESTIBAR.SIK"}));
  EXPECT_EQ(folder.read("VESTIBAR.DOC"), previous);
  EXPECT_EQ(folder.read("VESTIBAR.SIK"), "older backup");
}

TEST(ProgramTest, EmptyPreviousDocumentLeavesTheOlderBackupAlone) {
  TempFolder folder;
  folder.write("VESTIBAR.DOC", "");
  folder.write("VESTIBAR.SIK", "older backup");
  ProgramRun run;
  run.run(folder);

  EXPECT_EQ(run.status, kExitDone) << run.errors.str();
  EXPECT_EQ(folder.read("VESTIBAR.SIK"), "older backup");
}

// The DOS help text, one line a row from `firstRow` on, each line written whole.
void expectHelpText(const ProgramRun& run, int firstRow) {
  std::string lines;
  int row = firstRow;
  for (const std::string_view line : kHelpText) {
    EXPECT_EQ(run.console.row(row++), pad(line, 80));
    lines += std::string(line) + "\n";
  }
  EXPECT_TRUE(run.console.transcript().ends_with(lines)) << run.console.transcript();
}

TEST(ProgramTest, HelpTailsShowTheHelpAndTouchNoFile) {
  for (const std::string_view tail : {"/h", "/H", "/?", "  /h", "H", "X PATH", "--help /h"}) {
    SCOPED_TRACE(tail);
    TempFolder folder;
    folder.write("VORN.LOG", "not converted");
    ProgramRun run;
    run.run(folder, tail);

    EXPECT_EQ(run.status, kExitDone);
    EXPECT_EQ(folder.names(), std::set<std::string>{"VORN.LOG"});
    EXPECT_EQ(folder.read("VORN.LOG"), "not converted");
    EXPECT_EQ(run.console.bells(), 1);
    expectHelpText(run, 3);
    EXPECT_FALSE(run.wrote("Invalid option."));
  }
}

// The whole tail --help is today's help: written on the screen as it stands, with no clearing
// and no bell, and fitting a screen of 80 columns and 24 rows.
TEST(ProgramTest, HelpFlagShowsTodaysHelpWithoutClearingOrBellAndTouchesNoFile) {
  TempFolder folder;
  folder.write("VORN.LOG", "not converted");
  ProgramRun run;
  run.run(folder, "--help");

  EXPECT_EQ(run.status, kExitDone);
  EXPECT_EQ(run.errors.str(), "");
  EXPECT_EQ(folder.names(), std::set<std::string>{"VORN.LOG"});
  EXPECT_EQ(folder.read("VORN.LOG"), "not converted");
  for (const std::string& event : run.console.events()) {
    EXPECT_TRUE(event == "endLine" || event.rfind("write ", 0) == 0) << event;
  }
  const std::string& text = run.console.transcript();
  ASSERT_TRUE(text.ends_with("\n"));
  std::size_t rows = 0;
  for (std::size_t start = 0; start < text.size(); ++rows) {
    const std::size_t end = text.find('\n', start);
    EXPECT_LE(end - start, 79u) << text.substr(start, end - start);
    start = end + 1;
  }
  EXPECT_LE(rows, 24u);
  EXPECT_EQ(text.find("MORVELIN"), std::string::npos) << "not the DOS help text";
  // What a user of today needs to know: how to call it, the logs and the files, the other
  // requests, the exit statuses and where to read on.
  for (const char* needed :
       {"Usage: vestibar ", "KESTAL.LOG", "VORN.LOG", "VORNVM.LOG", "VORNIN.LOG", "VORNOUT.LOG",
        "VESTIBAR.DOC", "VESTIBAR.SIK", "VESTIBAR.TMP", "VESTIBAR.RUN", "/H", "/?", "--help",
        "--version", "0 done", "1 failure", "2 invalid option", "130 ", "vestibar-view"}) {
    EXPECT_NE(text.find(needed), std::string::npos) << needed;
  }
  // Where to read on, in the words of this system.
  EXPECT_TRUE(text.ends_with(std::string(systemWords().readOn) + "\n")) << text;
  EXPECT_NE(text.find("At a " + std::string(systemWords().screen) + " the screen"),
            std::string::npos);
}

TEST(ProgramTest, VersionFlagWritesOneLineWithoutClearingOrBellAndTouchesNoFile) {
  TempFolder folder;
  folder.write("VORN.LOG", "not converted");
  ProgramRun run;
  run.run(folder, "--version");

  EXPECT_EQ(run.status, kExitDone);
  EXPECT_EQ(run.console.events(), (std::vector<std::string>{"write VESTIBAR 2.00", "endLine"}));
  EXPECT_EQ(run.console.transcript(), "VESTIBAR 2.00\n");
  EXPECT_EQ(run.errors.str(), "");
  EXPECT_EQ(folder.names(), std::set<std::string>{"VORN.LOG"});
  EXPECT_EQ(folder.read("VORN.LOG"), "not converted");
}

TEST(ProgramTest, AnyOtherTailIsAnInvalidOptionAndTouchesNoFile) {
  TempFolder folder;
  folder.write("VORN.LOG", "not converted");
  ProgramRun run;
  run.run(folder, "somefolder");

  EXPECT_EQ(run.status, kExitInvalidOption);
  EXPECT_EQ(folder.names(), std::set<std::string>{"VORN.LOG"});
  EXPECT_EQ(run.console.row(3), pad("Invalid option.", 80));
  EXPECT_EQ(run.console.row(4), std::string(80, ' '));
  expectHelpText(run, 5);
  EXPECT_EQ(run.console.bells(), 1);
}

TEST(ProgramTest, RefusesVersion3LogsBesideGeneration2LogsWithContent) {
  for (const char* oldLog : {"KESTAL.LOG", "VORN.LOG"}) {
    SCOPED_TRACE(oldLog);
    TempFolder folder;
    const std::string faxIn = layoutBLog({call(3, 9, 0, 0, 0)});
    folder.write("VORNIN.LOG", faxIn);
    folder.write(oldLog, "old log");
    folder.write("VESTIBAR.DOC", "previous");
    ProgramRun run;
    run.run(folder);

    EXPECT_EQ(run.status, kExitFailure);
    EXPECT_NE(run.errors.str().find("version 2.23 logs stand beside version 3 logs"),
              std::string::npos)
        << run.errors.str();
    EXPECT_EQ(folder.names(), (std::set<std::string>{"VORNIN.LOG", oldLog, "VESTIBAR.DOC"}));
    EXPECT_EQ(folder.read(oldLog), "old log");
    EXPECT_EQ(folder.read("VORNIN.LOG"), faxIn);
    EXPECT_EQ(folder.read("VESTIBAR.DOC"), "previous");
  }
}

// Logs copied from DOS media or a FAT stick often have their names in lower or mixed case: each
// is found under any letter case, converted as the upper-case one would be, and left as it is;
// the files the run writes have upper-case names.
TEST(ProgramTest, LogsAreFoundUnderTheirNamesInAnyLetterCase) {
  const Generation2Logs logs = generation2Logs();
  const std::string voiceMail = layoutBLog({call(4, 12, 0, 255, 0)});
  const std::string faxIn = layoutBLog({call(3, 9, 0, 0, 0)});
  const std::string faxOut = layoutBLog({call(2, 9, 0, 1, 34)});
  const auto documentOf = [](const std::map<std::string, std::string>& files) {
    TempFolder folder;
    for (const auto& [name, bytes] : files) folder.write(name, bytes);
    ProgramRun run;
    run.run(folder);
    EXPECT_EQ(run.status, kExitDone) << run.errors.str();
    return folder.read("VESTIBAR.DOC");
  };
  struct Case {
    std::map<std::string, std::string> logs;
    std::map<std::string, std::string> asTheTableNamesThem;
  };
  const std::vector<Case> cases = {
      {{{"kestal.log", logs.voiceLog}, {"Vorn.Log", logs.faxLog}},
       {{"KESTAL.LOG", logs.voiceLog}, {"VORN.LOG", logs.faxLog}}},
      {{{"KESTAL.log", logs.voiceLog}, {"vorn.log", logs.faxLog}},
       {{"KESTAL.LOG", logs.voiceLog}, {"VORN.LOG", logs.faxLog}}},
      {{{"vornvm.log", voiceMail}, {"VornIn.Log", faxIn}, {"vornout.LOG", faxOut}},
       {{"VORNVM.LOG", voiceMail}, {"VORNIN.LOG", faxIn}, {"VORNOUT.LOG", faxOut}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logs.begin()->first);
    TempFolder folder;
    std::set<std::string> names = {"VESTIBAR.DOC"};
    for (const auto& [name, bytes] : c.logs) {
      folder.write(name, bytes);
      names.insert(name);
    }
    ProgramRun run;
    run.run(folder);
    EXPECT_EQ(run.status, kExitDone) << run.errors.str();
    EXPECT_EQ(folder.names(), names);
    for (const auto& [name, bytes] : c.logs) EXPECT_EQ(folder.read(name), bytes) << name;
    EXPECT_EQ(folder.read("VESTIBAR.DOC"), documentOf(c.asTheTableNamesThem));
    EXPECT_FALSE(run.wrote("Can't find KESTAL.LOG..."));
  }
}

TEST(ProgramTest, LogNamesThatDifferOnlyInLetterCaseAndLowerCaseOldLogsStopTheRunBeforeAnyChange) {
  const std::string faxIn = layoutBLog({call(3, 9, 0, 0, 0)});
  struct Case {
    std::map<std::string, std::string> files;
    std::string report;
  };
  const std::vector<Case> cases = {
      {{{"KESTAL.LOG", "a log"}, {"kestal.log", "another"}},
       "vestibar: KESTAL.LOG and kestal.log: two logs whose names differ only in letter case; move "
       "one of them to another folder and run again\n"},
      {{{"vornin.log", faxIn}, {"VornIn.LOG", faxIn}},
       "vestibar: VornIn.LOG and vornin.log: two logs whose names differ only in letter case; move "
       "one of them to another folder and run again\n"},
      {{{"VORNIN.LOG", faxIn}, {"kestal.log", "an old log"}},
       "vestibar: kestal.log: version 2.23 logs stand beside version 3 logs; move the version 2.23 "
       "logs KESTAL.LOG and VORN.LOG to another folder first\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.report);
    TempFolder folder;
    for (const auto& [name, bytes] : c.files) folder.write(name, bytes);
    // Where the file system takes names that differ in case for one (Windows, macOS), two such
    // logs cannot stand in one folder.
    if (folder.names().size() < c.files.size()) continue;
    folder.write("VESTIBAR.DOC", "previous");
    const std::set<std::string> names = folder.names();
    ProgramRun run;
    run.run(folder);
    EXPECT_EQ(run.status, kExitFailure);
    EXPECT_EQ(run.errors.str(), c.report);
    EXPECT_EQ(folder.names(), names);
    for (const auto& [name, bytes] : c.files) EXPECT_EQ(folder.read(name), bytes) << name;
  }
}

TEST(ProgramTest, EmptyLogIsDeletedUnderTheNameItHas) {
  TempFolder folder;
  const Generation2Logs logs = generation2Logs();
  folder.write("kestal.log", "");
  folder.write("VORN.LOG", logs.faxLog);
  ProgramRun run;
  run.run(folder);
  EXPECT_EQ(run.status, kExitDone) << run.errors.str();
  EXPECT_TRUE(run.wrote("Can't find kestal.log..."));
  EXPECT_EQ(folder.names(), (std::set<std::string>{"VORN.LOG", "VESTIBAR.DOC"}));
}

TEST(ProgramTest, BackupThatCannotBeMadeLeavesThePreviousDocumentAlone) {
  TempFolder folder;
  folder.write("VESTIBAR.DOC", "previous document");
  std::filesystem::create_directory(folder / "VESTIBAR.SIK");
  ProgramRun run;
  run.run(folder);

  EXPECT_EQ(run.status, kExitFailure);
  EXPECT_NE(run.errors.str().find("VESTIBAR.SIK"), std::string::npos) << run.errors.str();
  EXPECT_EQ(folder.read("VESTIBAR.DOC"), "previous document");
}

// A folder where the sort's output must go is found before the run changes anything.
TEST(ProgramTest, FolderInPlaceOfTheSortOutputStopsTheRunBeforeAnyChange) {
  TempFolder folder;
  const Generation2Logs logs = generation2Logs();
  folder.write("VORN.LOG", logs.faxLog);
  folder.write("VESTIBAR.DOC", "previous document");
  std::filesystem::create_directory(folder / "VESTIBAR.TMP");
  ProgramRun run;
  run.run(folder);

  EXPECT_EQ(run.status, kExitFailure);
  EXPECT_NE(run.errors.str().find("VESTIBAR.TMP: is a folder"), std::string::npos)
      << run.errors.str();
  EXPECT_EQ(folder.names(), (std::set<std::string>{"VORN.LOG", "VESTIBAR.DOC", "VESTIBAR.TMP"}));
  EXPECT_EQ(folder.read("VESTIBAR.DOC"), "previous document");
}

TEST(ProgramTest, BadCodeEndsTheRunWithAReportAndKeepsTheLinesBeforeIt) {
  TempFolder folder;
  LogRecord good = call(1, 9, 0, 1, 0);
  LogRecord bad = call(2, 9, 0, 1, 0);
  bad.speed = 14;
  folder.write("VORN.LOG", layoutBLog({good, bad}));
  ProgramRun run;
  run.run(folder);

  EXPECT_EQ(run.status, kExitFailure);
  EXPECT_EQ(run.errors.str(), "vestibar: VORN.LOG, record 2: speed code 14 has no name\n");
  EXPECT_EQ(folder.read("VESTIBAR.DOC").size(), 135u);
  EXPECT_FALSE(folder.has("VESTIBAR.TMP"));
}

TEST(ProgramTest, KeyboardBreakDuringThePauseEndsTheRun) {
  TempFolder folder;
  ProgramRun run;
  run.keyboard.breakDuringPause(1);
  run.run(folder);

  EXPECT_EQ(run.status, kExitBreak);
  EXPECT_EQ(run.keyboard.pauses(), 1);
  EXPECT_FALSE(run.wrote("Can't find VORN.LOG..."));
  EXPECT_NE(run.errors.str().find("keyboard break"), std::string::npos);
  EXPECT_EQ(folder.read("VESTIBAR.DOC"), "");
}

// Standard error that notes what the screen last did when the first byte of a report arrives.
class ReportWatch final : public std::streambuf {
 public:
  explicit ReportWatch(const TestConsole& console) : console_(console) {}
  const std::string& text() const { return text_; }
  const std::string& screenBefore() const { return screenBefore_; }

 protected:
  int overflow(int c) override {
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    if (text_.empty() && !console_.events().empty()) screenBefore_ = console_.events().back();
    text_ += static_cast<char>(c);
    return c;
  }

 private:
  const TestConsole& console_;
  std::string text_;
  std::string screenBefore_;
};

// On a terminal a report in the progress colours would blink: the attributes go first.
TEST(ProgramTest, ReportsComeAfterTheScreenAttributesAreReset) {
  struct Case {
    const char* name;
    bool breakInPause;
    const char* report;
  };
  const std::vector<Case> cases = {
      {"a damaged log", false, "vestibar: VORN.LOG, record 1: speed code 14 has no name\n"},
      {"the keyboard break", true, "vestibar: stopped by the keyboard break\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    LogRecord bad = call(2, 9, 0, 1, 0);
    bad.speed = 14;
    folder.write("VORN.LOG", layoutBLog({bad}));
    TestConsole console;
    TestKeyboard keyboard(&console);
    if (c.breakInPause) keyboard.breakDuringPause(1);
    ReportWatch watch(console);
    std::ostream errors(&watch);
    Host host{folder.path(), console, keyboard, errors};
    runProgram("", host);
    EXPECT_EQ(watch.text(), c.report);
    EXPECT_EQ(watch.screenBefore(), "restore");
    EXPECT_EQ(console.colours(), (TestConsole::Colours{7, 0}));
  }
}

// Standard error that puts each report line among the screen's events, as "report <line>".
class ReportIntoEvents final : public std::streambuf {
 public:
  explicit ReportIntoEvents(TestConsole& console) : console_(console) {}

 protected:
  int overflow(int c) override {
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    if (c != '\n') {
      line_ += static_cast<char>(c);
    } else {
      console_.recordEvent("report " + line_);
      line_.clear();
    }
    return c;
  }

 private:
  TestConsole& console_;
  std::string line_;
};

// A window of the program's own (a double-click in Explorer) would close with the program, the
// last words unread: after every ending they stay until a key is pressed. A window shared with a
// Command Prompt, a batch file or a pipe, or none at all, is left as it was.
TEST(ProgramTest, AWindowOfItsOwnWaitsForAKeyAfterTheLastWordsAndASharedOneDoesNot) {
  struct Case {
    const char* name;
    const char* tail;
    bool failing;
    const char* lastWords;  // the last text shown before the prompt
  };
  const std::vector<Case> cases = {
      {"a finished run", "", false, "write Ready."},
      {"the DOS help text", "/?", false, "write              This program needs DOS"},
      {"today's help", "--help", false, "write See "},
      {"the version", "--version", false, "write VESTIBAR 2.00"},
      {"an invalid option", "somefolder", false, "write              This program needs DOS"},
      {"a failure", "", true, "report vestibar: VESTIBAR.TMP: is a folder"},
  };
  const std::string prompt = "write " + std::string(kCloseWindowPrompt);
  for (const Case& c : cases) {
    for (const unsigned processes : {0u, 1u, 2u, 3u}) {
      SCOPED_TRACE(std::string(c.name) + ", processes " + std::to_string(processes));
      TempFolder folder;
      // A log to convert, so that "Ready." is the finished run's last word.
      folder.write("VORN.LOG", generation2Logs().faxLog);
      if (c.failing) std::filesystem::create_directory(folder / "VESTIBAR.TMP");
      TestConsole console;
      TestKeyboard keyboard(&console);
      TestConsoleWindow window(processes, &console);
      ReportIntoEvents reports(console);
      std::ostream errors(&reports);
      Host host{folder.path(), console, keyboard, errors, &window};
      runProgram(c.tail, host);

      const std::vector<std::string>& events = console.events();
      const auto last = std::find_if(events.rbegin(), events.rend(), [&](const std::string& e) {
        return e != prompt && (e.starts_with("write ") || e.starts_with("report "));
      });
      ASSERT_NE(last, events.rend());
      EXPECT_TRUE(last->starts_with(c.lastWords)) << *last;
      if (processes != 1) {
        EXPECT_EQ(window.waits(), 0);
        EXPECT_EQ(std::find(events.begin(), events.end(), prompt), events.end());
        continue;
      }
      EXPECT_EQ(window.waits(), 1);
      ASSERT_GE(events.size(), 3u);
      EXPECT_EQ(std::vector<std::string>(events.end() - 3, events.end()),
                (std::vector<std::string>{"endLine", prompt, "wait for key"}));
    }
  }
}

}  // namespace
}  // namespace vestibar
