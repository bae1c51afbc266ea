// Whole runs of the program with its logs in a folder: the document they become, the backup of
// the previous one, and the files a run that stops leaves.

#include "run/program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "logs/log_encoding.h"
#include "run/program_fixture.h"
#include "run/run_fixture.h"
#include "run/test_run_notices.h"

namespace vestibar {
namespace {

using testing::call;
using testing::Generation2Logs;
using testing::generation2Logs;
using testing::headerParagraph;
using testing::pad;
using testing::paragraph;
using testing::ProgramRun;
using testing::TempFolder;

// The run is done, as the DOS program's was; once the screen has said "Ready.", the user learns
// that the logs are elsewhere, and where the run looked for them.
TEST(ProgramTest, NoLogsGiveTheHeaderAloneAndReportBothLogsMissing) {
  // The folder stays empty on purpose: with no log of either generation the run looks for
  // KESTAL.LOG and VORN.LOG, pauses once for each, and still ends as done because no earlier
  // document is at stake.
  TempFolder folder;
  ProgramRun run;
  run.run(folder);

  EXPECT_EQ(run.status, kExitDone) << run.errors.str();
  // The report names the folder by its absolute, normalized path, so the expected text is built
  // the same way and does not depend on how the temporary folder spells its own path.
  EXPECT_EQ(run.errors.str(),
            "vestibar: no log was found in " +
                std::filesystem::absolute(folder.path()).lexically_normal().string() +
                ", so VESTIBAR.DOC holds no calls; run vestibar in the folder of the logs\n");
  EXPECT_EQ(run.console.row(3), pad("Ready.", 80));
  // A run that has nothing to report ends with the bell of "Ready."; here the attributes are reset
  // after it, so that the notice does not appear in the progress colours.
  EXPECT_EQ(run.console.events().back(), "restore") << "the screen's own colours for the notice";
  EXPECT_EQ(folder.names(), std::set<std::string>{"VESTIBAR.DOC"});
  EXPECT_EQ(folder.read("VESTIBAR.DOC"), headerParagraph());
  EXPECT_EQ(folder.read("VESTIBAR.DOC").size(), 244u);
  EXPECT_EQ(run.keyboard.pauses(), 2);
  EXPECT_EQ(run.console.bells(), 3);  // each missing log, and "Ready."
  // Both messages use row 3, which is cleared after each pause so that the next text, in the end
  // "Ready.", starts on an empty row. Only the first sequence sets the colours; they still hold
  // for the second, which therefore has no colours event.
  const std::vector<std::string>& events = run.console.events();
  const std::vector<std::string> voiceMissing = {
      "cursor 3 1", "colours 23 0", "write Can't find KESTAL.LOG...", "endLine", "bell", "pause",
      "cursor 3 1", "clearLine 79"};
  const std::vector<std::string> faxMissing = {
      "cursor 3 1",  "write Can't find VORN.LOG...", "endLine", "bell", "pause", "cursor 3 1",
      "clearLine 79"};
  // std::search finds only an unbroken run of events, so an extra event or a changed order within
  // a sequence fails the test, not just a missing one.
  EXPECT_NE(std::search(events.begin(), events.end(), voiceMissing.begin(), voiceMissing.end()),
            events.end());
  EXPECT_NE(std::search(events.begin(), events.end(), faxMissing.begin(), faxMissing.end()),
            events.end());
}

// The fixture's logs are out of order: the voice log holds 2 May and then 1 May 08:00, the fax log
// 1 May 09:15 and then 3 May. The expected document lists 08:00, 09:15, 2 May and 3 May, so equal
// bytes prove that the calls of both logs were merged by time and not just appended.
TEST(ProgramTest, Generation2LogsBecomeOneSortedDocumentAndStay) {
  TempFolder folder;
  const Generation2Logs logs = generation2Logs();
  logs.writeInto(folder);
  ProgramRun run;
  run.run(folder);

  EXPECT_EQ(run.status, kExitDone) << run.errors.str();
  EXPECT_EQ(folder.read("VESTIBAR.DOC"), logs.document);
  EXPECT_EQ(folder.read("KESTAL.LOG"), logs.voiceLog);
  EXPECT_EQ(folder.read("VORN.LOG"), logs.faxLog);
  // The exact set of names also shows that neither the sort's output nor a backup is left, since
  // there was no previous document to back up.
  EXPECT_EQ(folder.names(), (std::set<std::string>{"KESTAL.LOG", "VORN.LOG", "VESTIBAR.DOC"}));
  EXPECT_EQ(run.keyboard.pauses(), 0);
  EXPECT_TRUE(run.wrote("Processing KESTAL.LOG..."));
  EXPECT_TRUE(run.wrote("Processing VORN.LOG..."));
  EXPECT_TRUE(run.wrote("Sorting VESTIBAR.DOC..."));
  EXPECT_EQ(run.errors.str(), "");
}

// Six calls are spread over three logs, each on a day of its own from 1 to 6, so that the day
// digit alone identifies a call in the sorted document. The incoming log is itself out of order,
// with days 3, 1 and 5.
TEST(ProgramTest, Version3LogsAreConvertedAndTheirWorkingCopiesRemoved) {
  TempFolder folder;
  LogRecord voiceMail = call(4, 12, 0, 255, 0);
  voiceMail.fileNames = "C:\\VM\\M0001.VOC";
  std::vector<LogRecord> incoming = {call(3, 9, 0, 0, 0), call(1, 9, 0, 0, 0), call(5, 9, 0, 0, 0)};
  std::vector<LogRecord> outgoing = {call(2, 9, 0, 1, 34), call(6, 9, 0, 1, 0)};
  folder.write("VORNVM.LOG", encodeLayoutBLog({voiceMail}));
  folder.write("VORNIN.LOG", encodeLayoutBLog(incoming));
  folder.write("VORNOUT.LOG", encodeLayoutBLog(outgoing));
  ProgramRun run;
  run.run(folder);

  EXPECT_EQ(run.status, kExitDone) << run.errors.str();
  // KESTAL.LOG and VORN.LOG must not be here: left behind, they would count as version 2.23 logs
  // beside version 3 ones, and the next run in this folder would be refused.
  EXPECT_EQ(folder.names(),
            (std::set<std::string>{"VORNVM.LOG", "VORNIN.LOG", "VORNOUT.LOG", "VESTIBAR.DOC"}));
  const std::string document = folder.read("VESTIBAR.DOC");
  // An assertion that ends the test, because the substr calls below throw when they start past the
  // end. The size is the 244-byte header plus 6 paragraphs of 163 bytes, 1222 in all; a paragraph
  // is an 80-byte record part, one separator byte, 27 blanks, 50 bytes of file names, a 3-byte
  // mark and the line end.
  ASSERT_EQ(document.size(), 244u + 6 * 163u);
  std::string days;
  // A paragraph starts with a date such as 1996-05-04, whose last digit is at offset 9. For i = 3
  // that is byte 244 + 489 + 9 = 742, which holds the 4 of the voice mail call.
  for (std::size_t i = 0; i < 6; ++i) days += document.substr(244 + 163 * i + 9, 1);
  EXPECT_EQ(days, "123456");
  // The note is the last 17 bytes of the record part, at offset 63: 27 bytes of date, time and
  // duration, 27 of number and 9 blanks come before it. Paragraph 3 is the voice mail of day 4,
  // paragraph 1 the busy outgoing call of day 2.
  EXPECT_EQ(document.substr(244 + 163 * 3 + 63, 17), pad("V-OK \xFF \xFF \xFF", 17));
  EXPECT_EQ(document.substr(244 + 163 * 1 + 63, 17), pad("T-BUSY", 17));
  EXPECT_TRUE(run.wrote("Processing VORNIN.LOG..."));
  EXPECT_TRUE(run.wrote("Processing VORNOUT.LOG..."));
  // The screen names the voice log KESTAL.LOG although the folder holds it as VORNVM.LOG; the fax
  // logs appear under their own names.
  EXPECT_TRUE(run.wrote("Processing KESTAL.LOG..."));
}

// One version 3 log is enough to make the run a version 3 one. The absent VORNVM.LOG is reported
// as KESTAL.LOG, so the two pauses belong to the outgoing fax log and the voice log.
TEST(ProgramTest, FaxLogsWithoutVoiceMailReportTheVoiceLogMissing) {
  TempFolder folder;
  folder.write("VORNIN.LOG", encodeLayoutBLog({call(3, 9, 0, 0, 0)}));
  ProgramRun run;
  run.run(folder);

  EXPECT_EQ(run.status, kExitDone) << run.errors.str();
  EXPECT_TRUE(run.wrote("Can't find VORNOUT.LOG..."));
  EXPECT_TRUE(run.wrote("Can't find KESTAL.LOG..."));
  EXPECT_EQ(run.keyboard.pauses(), 2);
  EXPECT_EQ(folder.names(), (std::set<std::string>{"VORNIN.LOG", "VESTIBAR.DOC"}));
  EXPECT_EQ(folder.read("VESTIBAR.DOC").size(), 244u + 163u);
}

// With content, these three logs beside KESTAL.LOG and VORN.LOG would stop the run. Empty ones do
// not count as version 3 logs: they are removed, and the document is the same as without them.
TEST(ProgramTest, EmptyVersion3LogsAreDeletedAndTheRunIsGeneration2) {
  TempFolder folder;
  const Generation2Logs logs = generation2Logs();
  logs.writeInto(folder);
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
  // The header and the two calls of the fax log, 244 + 326 = 570 bytes; the empty voice log adds
  // nothing.
  EXPECT_EQ(folder.read("VESTIBAR.DOC").size(), 244u + 2 * 163u);
}

// The previous document is a finished one, so it may replace a backup that has content; the older
// backup is then gone.
TEST(ProgramTest, PreviousDocumentWithContentIsBackedUp) {
  TempFolder folder;
  const Generation2Logs logs = generation2Logs();
  logs.writeInto(folder);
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
  // Within this test the name stands for a paragraph and hides the function that builds a record.
  // It is 98 bytes long, with the separator byte at offset 15, right after the 15 letters of its
  // record part; the cases below cut it at these offsets.
  const std::string call = paragraph("an earlier call", "F.FAX");
  const std::string longNames = paragraph("a call", "F.FAX", "...");
  struct Case {
    const char* name;
    std::string previous;
    std::string backup;
    bool refused;
  };
  // Each refused case breaks one sign of a finished document. The case with the size of whole ones
  // drops the 2-byte line end of the first paragraph and adds one at the end, 96 + 163 + 2 = 261
  // bytes, just as 98 + 163 would give, so a check of the size alone would accept it. The last
  // case has the same content as a refused one but no backup that could be lost, and the run goes
  // on.
  const std::vector<Case> cases = {
      {"the header alone", header, "older backup", false},
      {"a call's paragraph", header + call, "older backup", false},
      {"file names that go on", header + call + longNames, "older backup", false},
      {"a short record part", header + paragraph("short", ""), "older backup", false},
      {"record lines", logs.document.substr(header.size()), "older backup", true},
      {"the last paragraph cut short", (header + call).substr(0, header.size() + call.size() - 1),
       "older backup", true},
      {"the last paragraph without the byte between its lines",
       header + call.substr(0, 15) + " " + call.substr(16), "older backup", true},
      {"a paragraph cut short before a whole one, the size of whole ones",
       header + call.substr(0, call.size() - 2) + paragraph(std::string(80, 'c'), "F.FAX") + "\r\n",
       "older backup", true},
      {"a line of the user's", header + "a note of mine\r\n", "older backup", true},
      {"a byte", "x", "older backup", true},
      {"the header cut short", header.substr(0, 243), "older backup", true},
      {"record lines, no backup", logs.document.substr(header.size()), "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    // Logs with content are present in each case, so a refusal cannot come from the rule about
    // folders without logs.
    logs.writeInto(folder);
    folder.write("VESTIBAR.DOC", c.previous);
    // An empty string in the table means that no backup file exists, not that an empty one does.
    if (!c.backup.empty()) folder.write("VESTIBAR.SIK", c.backup);
    ProgramRun run;
    run.run(folder);
    if (c.refused) {
      EXPECT_EQ(run.status, kExitFailure);
      // Only the start of the report is compared; rfind with position 0 can match nowhere but at
      // the beginning.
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
  // Both generations have an empty log here, which must count as no log at all.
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
                "VESTIBAR.DOC was left as it stands\n" +
                testing::whereTheDocumentIs("VESTIBAR.DOC", false));
  EXPECT_TRUE(run.wrote("Can't find KESTAL.LOG..."));
  EXPECT_TRUE(run.wrote("Can't find VORN.LOG..."));
  EXPECT_EQ(run.keyboard.pauses(), 2);
  // The empty logs are still there, while a run that goes through deletes them: the stop comes
  // before any deletion.
  EXPECT_EQ(folder.names(),
            (std::set<std::string>{"KESTAL.LOG", "VORNIN.LOG", "VESTIBAR.DOC", "VESTIBAR.SIK"}));
  EXPECT_EQ(folder.read("VESTIBAR.DOC"), previous);
  EXPECT_EQ(folder.read("VESTIBAR.SIK"), "older backup");
}

// An empty document is not a finished one, so the missing logs do not stop this run, and there is
// nothing in it worth putting over the older backup.
TEST(ProgramTest, EmptyPreviousDocumentLeavesTheOlderBackupAlone) {
  TempFolder folder;
  folder.write("VESTIBAR.DOC", "");
  folder.write("VESTIBAR.SIK", "older backup");
  ProgramRun run;
  run.run(folder);

  EXPECT_EQ(run.status, kExitDone) << run.errors.str();
  EXPECT_EQ(folder.read("VESTIBAR.SIK"), "older backup");
}

TEST(ProgramTest, BackupThatCannotBeMadeLeavesThePreviousDocumentAlone) {
  TempFolder folder;
  folder.write("VESTIBAR.DOC", "previous document");
  // A folder under the backup's name keeps a file from taking that place.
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
  // A log with content, and no backup beside the previous document, leave the folder at
  // VESTIBAR.TMP as the only reason to stop.
  folder.write("VORN.LOG", logs.faxLog);
  folder.write("VESTIBAR.DOC", "previous document");
  std::filesystem::create_directory(folder / "VESTIBAR.TMP");
  ProgramRun run;
  run.run(folder);

  EXPECT_EQ(run.status, kExitFailure);
  EXPECT_NE(run.errors.str().find("VESTIBAR.TMP: is a folder"), std::string::npos)
      << run.errors.str();
  // No VESTIBAR.SIK appears, so the run stopped before it began the backup.
  EXPECT_EQ(folder.names(), (std::set<std::string>{"VORN.LOG", "VESTIBAR.DOC", "VESTIBAR.TMP"}));
  EXPECT_EQ(folder.read("VESTIBAR.DOC"), "previous document");
}

// The first record is valid and the second has a speed code without a name, so the report must
// count records from 1 and say record 2.
TEST(ProgramTest, BadCodeEndsTheRunWithAReportAndKeepsTheLinesBeforeIt) {
  TempFolder folder;
  LogRecord good = call(1, 9, 0, 1, 0);
  LogRecord bad = call(2, 9, 0, 1, 0);
  bad.speed = 14;
  folder.write("VORN.LOG", encodeLayoutBLog({good, bad}));
  ProgramRun run;
  run.run(folder);

  EXPECT_EQ(run.status, kExitFailure);
  EXPECT_EQ(run.errors.str(), "vestibar: VORN.LOG, record 2: speed code 14 has no name\n" +
                                  testing::kNoFinishedDocumentYet);
  // These bytes are the line of the good record. They are fewer than the 244 of the header
  // paragraph, so what is left is not a finished document, as the second part of the report says.
  EXPECT_EQ(folder.read("VESTIBAR.DOC").size(), 135u);
  EXPECT_FALSE(folder.has("VESTIBAR.TMP"));
}

TEST(ProgramTest, KeyboardBreakDuringThePauseEndsTheRun) {
  TempFolder folder;
  ProgramRun run;
  // The first pause follows the message about the missing KESTAL.LOG. The break there ends the run
  // at once: VORN.LOG is never looked for on the screen, and the exit status differs from that of
  // a failure.
  run.keyboard.breakDuringPause(1);
  run.run(folder);

  EXPECT_EQ(run.status, kExitBreak);
  EXPECT_EQ(run.keyboard.pauses(), 1);
  EXPECT_FALSE(run.wrote("Can't find VORN.LOG..."));
  EXPECT_NE(run.errors.str().find("keyboard break"), std::string::npos);
  // No header has been written, unlike in a full run without logs, which leaves 244 bytes.
  EXPECT_EQ(folder.read("VESTIBAR.DOC"), "");
}

}  // namespace
}  // namespace vestibar
