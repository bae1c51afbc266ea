// Runs that do not finish, where only a POSIX system can show it: runs stopped or killed in a
// child process, symbolic links, named pipes, flock and permission bits.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "host/fatal_error.h"
#include "host/files/change_hook.h"
#include "run/unfinished_run_fixture.h"

namespace vestibar {
namespace {

using namespace testing;  // the helpers of unfinished_run_fixture.h

// The test's hold on the file layer: it counts the changes a run makes and, at the chosen one,
// ends the process as a kill or a power loss would, or makes the change fail as the system would.
enum class Stop { kKill, kFailure };
int changesSeen = 0;
int stopAtChange = 0;
Stop stopKind = Stop::kKill;

void countOrStop(Change, const fs::path&) {
  if (++changesSeen != stopAtChange) return;
  if (stopKind == Stop::kKill) ::_exit(137);
  throw FatalError("the disk refused the change");
}

// Runs the program in a child process that stops right before its `change`-th change (never,
// for 0); gives the child's exit status, 137 for a kill.
int runStoppedBeforeChange(const TempFolder& folder, int change, Stop stop) {
  const pid_t child = ::fork();
  if (child == 0) {
    changesSeen = 0;
    stopAtChange = change;
    stopKind = stop;
    setChangeHook(countOrStop);
    ProgramRun run;
    run.run(folder);
    ::_exit(change == 0 ? changesSeen : run.status);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Every moment between two changes a run makes (a file made, renamed, deleted, written or
// synced) is one where the process may die or the next change may fail: whichever it is, the
// last finished document survives and the next run recovers.
TEST(UnfinishedRunTest, StopBeforeEveryChangeLosesNothingAndTheRerunRecovers) {
  for (const GenerationLogs& generation : generations()) {
    for (const Before& before : befores()) {
      int changes = 0;
      {
        TempFolder folder;
        prepare(folder, generation, before);
        changes = runStoppedBeforeChange(folder, 0, Stop::kKill);
        EXPECT_GE(changes, 8) << generation.name;
      }
      for (int change = 1; change <= changes; ++change) {
        for (const Stop stop : {Stop::kKill, Stop::kFailure}) {
          SCOPED_TRACE(std::string(generation.name) + ", " + before.name +
                       (stop == Stop::kKill ? ", killed" : ", failed") + " before change " +
                       std::to_string(change));
          TempFolder folder;
          prepare(folder, generation, before);
          EXPECT_EQ(runStoppedBeforeChange(folder, change, stop),
                    stop == Stop::kKill ? 137 : kExitFailure);
          const Snapshot after = snapshotOf(folder.path());
          expectNothingLost(after, generation.logs, before.previous);
          expectRerunRecovers(folder, generation.logs, before.previous, after);
        }
      }
    }
  }
}

// The changes a whole run makes, in order, each as "what name": "sync KESTAL.LOG", say.
std::vector<std::string> changesRecorded;
void recordChange(Change change, const fs::path& path) {
  static const char* const kWords[] = {"create", "remove", "rename", "write", "sync"};
  const std::string name = fs::is_directory(path) ? "the folder" : path.filename().string();
  changesRecorded.push_back(std::string(kWords[static_cast<int>(change)]) + " " + name);
}

// The changes a run makes in a folder that `prepare` fills.
std::vector<std::string> changesOfARunIn(const std::function<void(const TempFolder&)>& prepare) {
  TempFolder folder;
  prepare(folder);
  changesRecorded.clear();
  setChangeHook(recordChange);
  ProgramRun run;
  run.run(folder);
  setChangeHook(nullptr);
  EXPECT_EQ(run.status, kExitDone) << run.errors.str();
  return changesRecorded;
}

// The changes of a run in a folder of the logs and a previous document.
std::vector<std::string> changesOfAFinishedRun(const Snapshot& logs) {
  return changesOfARunIn([&logs](const TempFolder& folder) {
    writeAll(folder, logs);
    folder.write("VESTIBAR.DOC", kPrevious);
  });
}

// After a power loss the disk holds what was synced, so the order of the syncs is what the next
// run can rely on: the mark names each file it makes on the disk before anything is written into
// the file, and the mark's going is on the disk before the run says "Ready.", its last step.
TEST(UnfinishedRunTest, WhatTheMarkSaysIsOnTheDiskBeforeItIsSaid) {
  const std::vector<std::string> changes = changesOfAFinishedRun(logs300());
  // The mark's name is on the disk before any file it is to name is made.
  const auto markMade = std::find(changes.begin(), changes.end(), "sync VESTIBAR.RUN");
  const auto firstCopy = std::find(changes.begin(), changes.end(), "create KESTAL.LOG");
  ASSERT_NE(firstCopy, changes.end());
  EXPECT_NE(std::find(markMade, firstCopy, "sync the folder"), firstCopy)
      << "the folder is synced once the mark is made";
  for (const std::string made : {"KESTAL.LOG", "VORN.LOG", "VESTIBAR.DOC", "VESTIBAR.TMP"}) {
    SCOPED_TRACE(made);
    const auto created = std::find(changes.begin(), changes.end(), "create " + made);
    const auto written = std::find(created, changes.end(), "write " + made);
    ASSERT_NE(written, changes.end());
    const auto named = std::find(created, written, "write VESTIBAR.RUN");
    EXPECT_NE(std::find(named, written, "sync VESTIBAR.RUN"), written)
        << "the mark names the file on the disk before the file is written";
  }
  // The final document's record paragraphs are on the disk before its header, its last write, is
  // written; the header is on the disk before the mark goes, and so are the folder's names.
  std::vector<std::size_t> documentWrites;
  for (std::size_t i = 0; i < changes.size(); ++i) {
    if (changes[i] == "write VESTIBAR.DOC") documentWrites.push_back(i);
  }
  ASSERT_GE(documentWrites.size(), 2u);
  const auto from = [&](std::size_t at) { return changes.begin() + static_cast<std::ptrdiff_t>(at); };
  const auto header = from(documentWrites.back());
  const auto paragraphs = from(documentWrites[documentWrites.size() - 2]);
  EXPECT_NE(std::find(paragraphs, header, "sync VESTIBAR.DOC"), header)
      << "the paragraphs are on the disk before the header is written";
  const auto markGoes = std::find(header, changes.end(), "remove VESTIBAR.RUN");
  const auto headerSynced = std::find(header, markGoes, "sync VESTIBAR.DOC");
  EXPECT_NE(headerSynced, markGoes) << "the header is on the disk before the mark goes";
  EXPECT_NE(std::find(headerSynced, markGoes, "sync the folder"), markGoes)
      << "the folder's names are on the disk before the mark goes";
  // The mark's name goes last, then the name it was set aside under, then the folder's sync.
  ASSERT_GE(changes.size(), 3u);
  EXPECT_EQ(changes[changes.size() - 3], "remove VESTIBAR.RUN");
  EXPECT_EQ(changes[changes.size() - 2].rfind("remove VESTIBAR-", 0), 0u);
  EXPECT_EQ(changes.back(), "sync the folder");
}


// A run cut short while it writes its final document over the record lines, after which the user
// tidies away its mark and its sorted lines: what it leaves never passes for a finished document,
// however it was cut, so the run after it keeps the last finished one in VESTIBAR.SIK and says
// what stands in its way, changing nothing.
TEST(UnfinishedRunTest, ARewriteCutShortNeverPassesForAFinishedDocument) {
  const Snapshot newer = {{"KESTAL.LOG", layoutALog(calls(20, 2001, 255))},
                          {"VORN.LOG", layoutBLog(calls(20, 2002, 1))}};
  std::string finished;
  const auto convertThenPutNewerLogsIn = [&](const TempFolder& folder) {
    writeAll(folder, logs223());
    ProgramRun first;
    first.run(folder);
    ASSERT_EQ(first.status, kExitDone) << first.errors.str();
    finished = folder.read("VESTIBAR.DOC");
    writeAll(folder, newer);
  };
  const std::vector<std::string> changes = changesOfARunIn(convertThenPutNewerLogsIn);
  const auto lastWrite = std::find(changes.rbegin(), changes.rend(), "write VESTIBAR.DOC");
  ASSERT_NE(lastWrite, changes.rend());
  const int beforeLastWrite = static_cast<int>(changes.rend() - lastWrite);
  // 40 record lines take 5400 bytes; the first offset past them where a paragraph ends.
  const std::uint64_t wholeParagraphs = 244 + 163 * ((5400 - 244) / 163 + 1);
  struct Cut {
    const char* name;
    std::function<int(const TempFolder&)> run;
  };
  const std::vector<Cut> cuts = {
      {"killed before its last write",
       [&](const TempFolder& folder) {
         return runStoppedBeforeChange(folder, beforeLastWrite, Stop::kKill);
       }},
      {"the disk full at its last write",
       [&](const TempFolder& folder) {
         return runStoppedBeforeChange(folder, beforeLastWrite, Stop::kFailure);
       }},
      {"a file-size limit where a paragraph ends",
       [&](const TempFolder& folder) {
         FileSizeLimit limit(wholeParagraphs);
         ProgramRun run;
         run.run(folder);
         return run.status;
       }},
  };
  for (const Cut& cut : cuts) {
    SCOPED_TRACE(cut.name);
    TempFolder folder;
    convertThenPutNewerLogsIn(folder);
    EXPECT_NE(cut.run(folder), kExitDone);
    EXPECT_EQ(folder.read("VESTIBAR.SIK"), finished);
    fs::remove(folder / "VESTIBAR.RUN");
    fs::remove(folder / "VESTIBAR.TMP");
    const Snapshot before = snapshotOf(folder.path());
    ProgramRun rerun;
    rerun.run(folder);
    EXPECT_EQ(rerun.status, kExitFailure);
    EXPECT_EQ(rerun.errors.str().rfind("vestibar: VESTIBAR.DOC: is no finished document", 0), 0u)
        << rerun.errors.str();
    EXPECT_EQ(snapshotOf(folder.path()), before);
  }
}

// "cp 2.23-log KESTAL.LOG" over a working copy that a killed run left unfinished writes into the
// same file, which keeps its identity: the run after it must take it for the user's log, not for
// its own leftover, and leave it.
TEST(UnfinishedRunTest, LogCopiedIntoAnUnfinishedWorkingCopyIsNeverTakenForIt) {
  const std::vector<std::string> changes = changesOfAFinishedRun(logs300());
  for (const std::string copy : {"KESTAL.LOG", "VORN.LOG"}) {
    // Killed before anything went into the copy, and once all of it had gone in.
    const auto firstWrite = std::find(changes.begin(), changes.end(), "write " + copy);
    const auto lastWrite = std::find(changes.rbegin(), changes.rend(), "write " + copy).base();
    for (const auto at : {firstWrite, lastWrite}) {
      SCOPED_TRACE(copy + ", killed before change " + std::to_string(at - changes.begin() + 1));
      ASSERT_NE(at, changes.end());
      TempFolder folder;
      writeAll(folder, logs300());
      folder.write("VESTIBAR.DOC", kPrevious);
      ASSERT_EQ(
          runStoppedBeforeChange(folder, static_cast<int>(at - changes.begin()) + 1, Stop::kKill),
          137);
      ASSERT_TRUE(folder.has(copy));
      const FileIdentity identity = factsOf(folder / copy).identity;
      std::ofstream(folder / copy, std::ios::binary | std::ios::trunc) << logs223().at(copy);
      ASSERT_EQ(factsOf(folder / copy).identity, identity) << "cp writes into the same file";
      const Snapshot before = snapshotOf(folder.path());
      ProgramRun rerun;
      rerun.run(folder);
      EXPECT_EQ(rerun.status, kExitFailure);
      EXPECT_EQ(rerun.errors.str().rfind(
                    "vestibar: " + copy + ": VESTIBAR.RUN names this file as a working copy", 0),
                0u)
          << rerun.errors.str();
      EXPECT_EQ(snapshotOf(folder.path()), before);
    }
  }
}

// A version 2.23 log that another program copies over a working copy while the run writes its
// final document. The new file takes the deleted one's number at once, so only the birth time
// tells them apart; under Wine, whose file number is the inode and which has no birth time, the
// two cannot be told apart (NTFS gives a record used again another sequence number in the file
// number), so this stays with the POSIX tests.
const fs::path* folderOfTheRun = nullptr;
void copyLogOverTheVoiceCopy(Change change, const fs::path& path) {
  if (change != Change::kSync || path.filename() != "VESTIBAR.DOC") return;
  fs::remove(*folderOfTheRun / "KESTAL.LOG");
  testing::writeBytes(*folderOfTheRun / "KESTAL.LOG", logs223().at("KESTAL.LOG"));
}

// The run deletes its working copies only while they are the files it made: a log put under such
// a name meanwhile stays.
TEST(UnfinishedRunTest, LogPutOverAWorkingCopyWhileTheRunGoesOnStays) {
  TempFolder folder;
  writeAll(folder, logs300());
  folderOfTheRun = &folder.path();
  setChangeHook(copyLogOverTheVoiceCopy);
  ProgramRun run;
  run.run(folder);
  setChangeHook(nullptr);
  EXPECT_EQ(run.status, kExitDone) << run.errors.str();
  EXPECT_EQ(folder.read("KESTAL.LOG"), logs223().at("KESTAL.LOG"));
  EXPECT_FALSE(folder.has("VORN.LOG"));
  EXPECT_EQ(folder.read("VESTIBAR.DOC"), cleanDocument(logs300()));
}

// A file that another program puts under the mark's name, or under the sorted lines' name, at
// the moment the run deletes its own stays: the run deletes only the files it made, as it left
// them.
const char* plantedName = nullptr;
void putAFileUnderTheName(Change change, const fs::path& path) {
  if (change != Change::kRemove || path.filename() != plantedName) return;
  const fs::path taken = path.parent_path().parent_path() / "taken";
  testing::writeBytes(taken, "a file of another program");
  fs::rename(taken, path);
}

TEST(UnfinishedRunTest, AFilePutUnderANameTheRunDeletesStays) {
  const Snapshot version3 = logs300();
  struct Case {
    const char* name;
    Snapshot logs;
  };
  for (const Case& c : {Case{"VESTIBAR.RUN", logs223()}, Case{"VESTIBAR.TMP", logs223()},
                        Case{"KESTAL.LOG", version3}, Case{"VORN.LOG", version3}}) {
    SCOPED_TRACE(c.name);
    TempFolder outer;
    const fs::path folder = outer.path() / "fax";
    fs::create_directory(folder);
    for (const auto& [log, bytes] : c.logs) testing::writeBytes(folder / log, bytes);
    plantedName = c.name;
    setChangeHook(putAFileUnderTheName);
    ProgramRun run;
    run.run(folder);
    setChangeHook(nullptr);
    EXPECT_EQ(run.status, kExitDone) << run.errors.str();
    EXPECT_EQ(testing::readBytes(folder / c.name), "a file of another program");
    EXPECT_EQ(testing::readBytes(folder / "VESTIBAR.DOC"), cleanDocument(c.logs));
  }
}

// Every name the run writes, planted as a symbolic link to a file outside the folder, or as a
// named pipe: the run stops before any change.
TEST(UnfinishedRunTest, NamesTheRunWritesMustNotBeLinksOrPipes) {
  expectPlantedNamesRefused("link to a file", [](const fs::path& name, const fs::path& outside) {
    fs::create_symlink(outside / "target", name);
  });
  expectPlantedNamesRefused("link to nothing", [](const fs::path& name, const fs::path& outside) {
    fs::create_symlink(outside / "missing", name);
  });
  expectPlantedNamesRefused("pipe", [](const fs::path& name, const fs::path&) {
    ASSERT_EQ(::mkfifo(name.c_str(), 0644), 0);
  });
}

TEST(UnfinishedRunTest, LogsThatAreOnlyReadMayBeLinksButMustLeadToRegularFiles) {
  TempFolder outside;
  const Snapshot logs = logs223();
  writeAll(outside, logs);
  TempFolder folder;
  fs::create_symlink(outside / "KESTAL.LOG", folder / "KESTAL.LOG");
  fs::create_symlink(outside / "VORN.LOG", folder / "VORN.LOG");
  ProgramRun run;
  run.run(folder);
  EXPECT_EQ(run.status, kExitDone) << run.errors.str();
  EXPECT_EQ(folder.read("VESTIBAR.DOC"), cleanDocument(logs));
  EXPECT_EQ(snapshotOf(outside.path()), logs);

  expectPlantedLogsRefused(
      "pipe", [](const fs::path& name) { ASSERT_EQ(::mkfifo(name.c_str(), 0644), 0); });
}

TEST(UnfinishedRunTest, SecondRunWhileTheFolderIsLockedChangesNothing) {
  for (const GenerationLogs& generation : generations()) {
    SCOPED_TRACE(generation.name);
    TempFolder folder;
    writeAll(folder, generation.logs);
    folder.write("VESTIBAR.DOC", kPrevious);
    const Snapshot before = snapshotOf(folder.path());
    const int held = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    // Even a shared lock keeps the run out: it takes the lock for itself alone.
    ASSERT_EQ(::flock(held, LOCK_SH | LOCK_NB), 0);
    ProgramRun second;
    second.run(folder);
    EXPECT_EQ(second.status, kExitFailure);
    EXPECT_EQ(second.errors.str(), "vestibar: another vestibar run is converting in this folder\n");
    EXPECT_EQ(snapshotOf(folder.path()), before);
    ::close(held);

    ProgramRun after;
    after.run(folder);
    EXPECT_EQ(after.status, kExitDone) << "the lock goes with its holder";
  }
}

TEST(UnfinishedRunTest, NewDocumentKeepsThePermissionBitsOfTheOneItReplaces) {
  for (const bool olderBackup : {false, true}) {
    SCOPED_TRACE(olderBackup ? "beside an older backup" : "without a backup");
    TempFolder folder;
    writeAll(folder, logs223());
    folder.write("VESTIBAR.DOC", kPrevious);
    fs::permissions(folder / "VESTIBAR.DOC", fs::perms(0640));
    if (olderBackup) {
      folder.write("VESTIBAR.SIK", kOlderBackup);
      fs::permissions(folder / "VESTIBAR.SIK", fs::perms(0604));
    }
    ProgramRun run;
    run.run(folder);
    ASSERT_EQ(run.status, kExitDone) << run.errors.str();
    EXPECT_EQ(fs::status(folder / "VESTIBAR.DOC").permissions(), fs::perms(0640));
    EXPECT_EQ(folder.read("VESTIBAR.DOC"), cleanDocument(logs223()));
    EXPECT_EQ(folder.read("VESTIBAR.SIK"), kPrevious);
  }
}

// Runs the program in a child process and ends it with SIGKILL once `delay` has passed, or lets
// it finish when it is quicker. Gives how long the child ran.
std::chrono::nanoseconds runKilledAfter(const TempFolder& folder, std::chrono::nanoseconds delay) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    ProgramRun run;
    run.run(folder);
    ::_exit(run.status);
  }
  EXPECT_GT(child, 0);
  int status = 0;
  while (::waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() - start >= delay) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      break;
    }
  }
  return std::chrono::steady_clock::now() - start;
}

// Where the kill lands differs from trial to trial; what is checked holds wherever it lands.
TEST(UnfinishedRunTest, RunKilledAtRandomMomentsLosesNothing) {
  const std::vector<GenerationLogs> cases = {
      {"2.23",
       {{"KESTAL.LOG", layoutALog(calls(3000, 1994, 255))},
        {"VORN.LOG", layoutBLog(calls(3000, 1996, 1))}}},
      {"3.00",
       {{"VORNVM.LOG", layoutBLog(calls(2000, 1998, 255))},
        {"VORNIN.LOG", layoutBLog(calls(2000, 1997, 0))},
        {"VORNOUT.LOG", layoutBLog(calls(2000, 1999, 1))}}},
  };
  std::mt19937 random(20261221);
  for (const GenerationLogs& generation : cases) {
    std::chrono::nanoseconds whole{};
    {
      TempFolder folder;
      writeAll(folder, generation.logs);
      whole = runKilledAfter(folder, std::chrono::hours(1));
    }
    std::uniform_int_distribution<std::int64_t> moment(0, whole.count() * 5 / 4);
    for (int trial = 0; trial < 12; ++trial) {
      SCOPED_TRACE(std::string(generation.name) + ", trial " + std::to_string(trial));
      TempFolder folder;
      writeAll(folder, generation.logs);
      folder.write("VESTIBAR.DOC", kPrevious);
      if (trial % 2 == 0) folder.write("VESTIBAR.SIK", kOlderBackup);
      runKilledAfter(folder, std::chrono::nanoseconds(moment(random)));
      const Snapshot after = snapshotOf(folder.path());
      expectNothingLost(after, generation.logs, kPrevious);
      expectRerunRecovers(folder, generation.logs, kPrevious, after);
    }
  }
}

}  // namespace
}  // namespace vestibar
