// Runs that do not finish, and the run after them: whatever ends a run early, the last finished
// document survives in VESTIBAR.DOC or VESTIBAR.SIK, the user's logs stay as they are, and the
// next run gives the same document as a clean run would. What needs a POSIX system is in
// unfinished_run_posix_test.cpp (kills, links, pipes), during_run_posix_test.cpp (what others do
// while a run waits), between_runs_posix_test.cpp and run_permissions_posix_test.cpp.

#include <filesystem>
#include <string>
#include <vector>

#include "host/files/files.h"
#include "host/files/folder_lock.h"
#include "logs/layout_a.h"
#include "logs/layout_b.h"
#include "run/unfinished_run_fixture.h"

namespace vestibar {
namespace {

using namespace testing;  // the helpers of unfinished_run_fixture.h

TEST(UnfinishedRunTest, BreakAtEveryStepBoundaryLosesNothingAndTheRerunRecovers) {
  for (const GenerationLogs& generation : generations()) {
    const int checks = breakChecksOfAFinishedRun(generation.logs);
    EXPECT_GE(checks, 5) << generation.name;
    for (const Before& before : befores()) {
      const std::string& previous = before.previous;
      for (int check = 1; check <= checks; ++check) {
        SCOPED_TRACE(std::string(generation.name) + ", break at check " + std::to_string(check) +
                     ", " + before.name);
        TempFolder folder;
        prepare(folder, generation, before);
        EXPECT_EQ(runBrokenAt(folder, check), kExitBreak);
        const Snapshot after = snapshotOf(folder.path());
        expectNothingLost(after, generation.logs, previous);
        expectRerunRecovers(folder, generation.logs, previous, after);
      }
    }
  }
}

// Each run that is stopped keeps the last finished document: the previous one, or the new one
// where a run was stopped once it had finished writing it.
TEST(UnfinishedRunTest, TwoUnfinishedRunsInARowStillKeepTheLastFinishedDocument) {
  for (const GenerationLogs& generation : generations()) {
    const int checks = breakChecksOfAFinishedRun(generation.logs);
    const std::string clean = cleanDocument(generation.logs);
    for (int first = 1; first <= checks; ++first) {
      for (int second = 1; second <= checks; ++second) {
        SCOPED_TRACE(std::string(generation.name) + ", breaks at checks " + std::to_string(first) +
                     " and " + std::to_string(second));
        TempFolder folder;
        writeAll(folder, generation.logs);
        folder.write("VESTIBAR.DOC", kPrevious);
        folder.write("VESTIBAR.SIK", kOlderBackup);
        std::string lastFinished = kPrevious;
        for (const int check : {first, second}) {
          ASSERT_EQ(runBrokenAt(folder, check), kExitBreak);
          const Snapshot after = snapshotOf(folder.path());
          expectNothingLost(after, generation.logs, lastFinished);
          if (after.count("VESTIBAR.DOC") > 0 && after.at("VESTIBAR.DOC") == clean) {
            lastFinished = clean;
          }
        }
        expectRerunRecovers(folder, generation.logs, lastFinished, snapshotOf(folder.path()));
      }
    }
  }
}

// A header whose counts no run can take stops the run before its first change: the folder stays
// exactly as it was, without a backup made, a mark or an empty document.
TEST(UnfinishedRunTest, EveryHeaderIsCheckedBeforeTheFirstChange) {
  const auto countOf = [](std::string log, std::uint16_t count, std::size_t offset) {
    log[offset] = static_cast<char>(count & 255);
    log[offset + 1] = static_cast<char>(count >> 8);
    return log;
  };
  Snapshot bigVoiceLog = logs223();
  bigVoiceLog["KESTAL.LOG"] = countOf(bigVoiceLog["KESTAL.LOG"], 40000, 12);
  Snapshot bigFaxLog = logs223();
  bigFaxLog["VORN.LOG"] = countOf(bigFaxLog["VORN.LOG"], 65535, 10);
  Snapshot bigVoiceMail = logs300();
  bigVoiceMail["VORNVM.LOG"] = countOf(bigVoiceMail["VORNVM.LOG"], 65535, 10);
  Snapshot mergedTooMany = logs300();
  mergedTooMany["VORNOUT.LOG"] = countOf(mergedTooMany["VORNOUT.LOG"], 32760, 10);
  Snapshot shortBeforeMore = logs300();
  shortBeforeMore["VORNIN.LOG"] = countOf(shortBeforeMore["VORNIN.LOG"], 11, 10);
  struct Case {
    const char* name;
    Snapshot logs;
    std::string report;
  };
  const std::vector<Case> cases = {
      {"a voice log", bigVoiceLog, "vestibar: KESTAL.LOG: record count 40000 is too large\n"},
      {"a fax log", bigFaxLog, "vestibar: VORN.LOG: record count 65535 is too large\n"},
      {"a voice-mail log", bigVoiceMail,
       "vestibar: VORNVM.LOG (KESTAL.LOG): record count 65535 is too large\n"},
      {"two fax logs that the merge cannot hold", mergedTooMany,
       "vestibar: VORNOUT.LOG: the merged fax logs would hold 32770 records, more than 32767\n"},
      {"a fax log shorter than its count before another one", shortBeforeMore,
       "vestibar: VORNIN.LOG: the log holds fewer records than its header counts, so the records "
       "of VORNOUT.LOG cannot be merged behind them\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    writeAll(folder, c.logs);
    folder.write("VESTIBAR.DOC", kPrevious);
    folder.write("VESTIBAR.SIK", kOlderBackup);
    const Snapshot before = snapshotOf(folder.path());
    ProgramRun run;
    run.run(folder);
    EXPECT_EQ(run.status, kExitFailure);
    EXPECT_EQ(run.errors.str().substr(0, run.errors.str().find('\n') + 1), c.report);
    EXPECT_TRUE(snapshotOf(folder.path()) == before) << "the folder is as it was";
  }
}

// The logs with a speed code that has no name in the fifth call of one of them.
Snapshot withDamagedCall(Snapshot logs, const std::string& name) {
  const bool layoutA = name == "KESTAL.LOG";
  const std::size_t headerSize = layoutA ? layout_a::kHeaderSize : layout_b::kHeaderSize;
  const std::size_t recordSize = layoutA ? layout_a::kRecordSize : layout_b::kRecordSize;
  const std::size_t count = (logs.at(name).size() - headerSize) / recordSize;
  const std::uint8_t type = name == "KESTAL.LOG" || name == "VORNVM.LOG" ? 255 : 1;
  std::vector<LogRecord> records = calls(static_cast<int>(count), 1990, type);
  LogRecord& fifth = records.at(4);
  fifth.result = 0;
  fifth.speed = 14;
  logs[name] = layoutA ? layoutALog(records) : layoutBLog(records);
  return logs;
}

TEST(UnfinishedRunTest, DamagedLogEndsTheRunAndTheRunAfterTheRepairRecovers) {
  // A version-3 run reads working copies, but its report names the user's log and record.
  struct Case {
    const char* name;
    Snapshot logs;
    std::string damagedLog;
    std::string report;
  };
  const std::string what = ": speed code 14 has no name\n";
  const std::vector<Case> cases = {
      {"2.23 voice log", logs223(), "KESTAL.LOG", "KESTAL.LOG, record 5" + what},
      {"2.23 fax log", logs223(), "VORN.LOG", "VORN.LOG, record 5" + what},
      {"3.00 voice-mail log", logs300(), "VORNVM.LOG", "VORNVM.LOG, record 5 (KESTAL.LOG)" + what},
      {"3.00 incoming fax log", logs300(), "VORNIN.LOG",
       "VORNIN.LOG, record 5 (VORN.LOG, record 5)" + what},
      {"3.00 outgoing fax log", logs300(), "VORNOUT.LOG",
       "VORNOUT.LOG, record 5 (VORN.LOG, record 15)" + what},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    writeAll(folder, withDamagedCall(c.logs, c.damagedLog));
    folder.write("VESTIBAR.DOC", kPrevious);
    ProgramRun damaged;
    damaged.run(folder);
    EXPECT_EQ(damaged.status, kExitFailure);
    EXPECT_EQ(damaged.errors.str(),
              "vestibar: " + c.report + whereTheDocumentIs("VESTIBAR.SIK", true));

    Snapshot others = c.logs;
    others.erase(c.damagedLog);
    const Snapshot after = snapshotOf(folder.path());
    expectNothingLost(after, others, kPrevious);
    folder.write(c.damagedLog, c.logs.at(c.damagedLog));
    expectRerunRecovers(folder, c.logs, kPrevious, after);
  }
}

TEST(UnfinishedRunTest, DamagedVoiceMailHeaderIsReportedUnderItsOwnName) {
  TempFolder folder;
  Snapshot logs = logs300();
  logs["VORNVM.LOG"][10] = '\xFF';
  logs["VORNVM.LOG"][11] = '\xFF';
  writeAll(folder, logs);
  ProgramRun run;
  run.run(folder);
  EXPECT_EQ(run.status, kExitFailure);
  EXPECT_EQ(run.errors.str(),
            "vestibar: VORNVM.LOG (KESTAL.LOG): record count 65535 is too large\n");
}

TEST(UnfinishedRunTest, WriteThatFailsPartWayLosesNothingAndTheRerunRecovers) {
  // A lone carriage return in the file names splits a record line for the sort, which ends each
  // part with CR LF: its output is one byte longer per record than the lines it sorts, so a limit
  // of exactly their size stops the sort alone.
  Snapshot splitLines = logs223();
  std::vector<LogRecord> faxes = calls(20, 1996, 1);
  for (LogRecord& fax : faxes) fax.fileNames += " \rC:\\VORN\\X.FAX";
  splitLines["VORN.LOG"] = layoutBLog(faxes);

  struct Case {
    const char* name;
    Snapshot logs;
    std::uint64_t limit;
    std::string fileNamed;
  };
  const std::vector<Case> cases = {
      {"backup of a document over the limit, then the record lines", logs223(), 5000,
       "VESTIBAR.DOC"},
      {"final document", logs223(), 6000, "VESTIBAR.DOC"},
      {"sort", splitLines, 40 * 135, "VESTIBAR.TMP"},
      {"voice-mail working copy", logs300(), 4000, "KESTAL.LOG (the working copy of VORNVM.LOG)"},
      {"merged fax log", logs300(), 4910,
       "VORN.LOG (the working copy of VORNIN.LOG and VORNOUT.LOG)"},
      {"3.00 record lines", logs300(), 5000, "VESTIBAR.DOC"},
      {"3.00 final document", logs300(), 6000, "VESTIBAR.DOC"},
  };
  const std::string previous = kPrevious + std::string(8000, 'p') + "\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    writeAll(folder, c.logs);
    folder.write("VESTIBAR.DOC", previous);
    ProgramRun limited;
    {
      const FileSizeLimit limit(c.limit);
      limited.run(folder);
    }
    EXPECT_EQ(limited.status, kExitFailure);
    EXPECT_EQ(limited.errors.str().rfind("vestibar: " + c.fileNamed + ": cannot ", 0), 0u)
        << limited.errors.str();
    EXPECT_NE(limited.errors.str().find("File too large"), std::string::npos);
    const Snapshot after = snapshotOf(folder.path());
    expectNothingLost(after, c.logs, previous);
    expectRerunRecovers(folder, c.logs, previous, after);
  }
}

// A folder under a name the run writes: the run stops before any change.
TEST(UnfinishedRunTest, NamesTheRunWritesMustBeRegularFilesOfTheFolder) {
  expectPlantedNamesRefused(
      "folder", [](const fs::path& name, const fs::path&) { fs::create_directory(name); });
}

// The logs that are only read must be regular files, and a folder is none.
TEST(UnfinishedRunTest, LogsThatAreOnlyReadMustBeRegularFiles) {
  expectPlantedLogsRefused("folder", [](const fs::path& name) { fs::create_directory(name); });
}

// Another run holds the lock as this program takes it; where the lock is a file, that file is in
// `before`.
TEST(UnfinishedRunTest, SecondRunWhileAnotherHoldsTheLockChangesNothing) {
  for (const GenerationLogs& generation : generations()) {
    SCOPED_TRACE(generation.name);
    TempFolder folder;
    writeAll(folder, generation.logs);
    folder.write("VESTIBAR.DOC", kPrevious);
    {
      const FolderLock held(folder.path());
      ASSERT_EQ(held.state(), FolderLock::State::kHeld);
      const Snapshot before = snapshotOf(folder.path());
      ProgramRun second;
      second.run(folder);
      EXPECT_EQ(second.status, kExitFailure);
      EXPECT_EQ(second.errors.str(),
                "vestibar: another vestibar run is converting in this folder\n");
      EXPECT_EQ(snapshotOf(folder.path()), before);
    }
    ProgramRun after;
    after.run(folder);
    EXPECT_EQ(after.status, kExitDone) << "the lock goes with its holder";
  }
}

// An older backup that has a second name elsewhere is not written over: the file behind the
// other name keeps its bytes.
TEST(UnfinishedRunTest, OlderBackupWithAnotherNameStaysWhole) {
  TempFolder archive;
  archive.write("kept.doc", kOlderBackup);
  TempFolder folder;
  writeAll(folder, logs223());
  folder.write("VESTIBAR.DOC", kPrevious);
  fs::create_hard_link(archive / "kept.doc", folder / "VESTIBAR.SIK");
  ProgramRun run;
  run.run(folder);
  ASSERT_EQ(run.status, kExitDone) << run.errors.str();
  EXPECT_EQ(archive.read("kept.doc"), kOlderBackup);
  EXPECT_EQ(folder.read("VESTIBAR.SIK"), kPrevious);
  EXPECT_EQ(folder.read("VESTIBAR.DOC"), cleanDocument(logs223()));
}

}  // namespace
}  // namespace vestibar
