// Runs that do not finish, where only a POSIX system can show it: symbolic links, named pipes,
// flock, permission bits and unprivileged users, and runs stopped or killed in a child process.

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "host/change_hook.h"
#include "host/fatal_error.h"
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
  for (const Generation& generation : generations()) {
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

std::vector<std::string> changesOfAFinishedRun(const Snapshot& logs) {
  TempFolder folder;
  writeAll(folder, logs);
  folder.write("VESTIBAR.DOC", kPrevious);
  changesRecorded.clear();
  setChangeHook(recordChange);
  ProgramRun run;
  run.run(folder);
  setChangeHook(nullptr);
  EXPECT_EQ(run.status, kExitDone) << run.errors.str();
  return changesRecorded;
}

// After a power loss the disk holds what was synced, so the order of the syncs is what the next
// run can rely on: the mark names each file it makes on the disk before anything is written into
// the file, and the mark's going is on the disk before the run says "Ready.", its last step.
TEST(UnfinishedRunTest, WhatTheMarkSaysIsOnTheDiskBeforeItIsSaid) {
  const std::vector<std::string> changes = changesOfAFinishedRun(logs300());
  for (const std::string made : {"KESTAL.LOG", "VORN.LOG", "VESTIBAR.DOC"}) {
    SCOPED_TRACE(made);
    const auto created = std::find(changes.begin(), changes.end(), "create " + made);
    const auto written = std::find(created, changes.end(), "write " + made);
    ASSERT_NE(written, changes.end());
    const auto named = std::find(created, written, "write VESTIBAR.RUN");
    EXPECT_NE(std::find(named, written, "sync VESTIBAR.RUN"), written)
        << "the mark names the file on the disk before the file is written";
  }
  ASSERT_GE(changes.size(), 2u);
  EXPECT_EQ(changes[changes.size() - 2], "remove VESTIBAR.RUN");
  EXPECT_EQ(changes.back(), "sync the folder");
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
      const std::string identity = factsOf(folder / copy).identity;
      std::ofstream(folder / copy, std::ios::binary | std::ios::trunc) << logs223().at(copy);
      ASSERT_EQ(factsOf(folder / copy).identity, identity) << "cp writes into the same file";
      const Snapshot before = snapshotOf(folder.path());
      ProgramRun rerun;
      rerun.run(folder);
      EXPECT_EQ(rerun.status, kExitFailure);
      EXPECT_EQ(rerun.errors.str().rfind(
                    "vestibar: " + copy + ": VESTIBAR.RUN names a working copy of this name", 0),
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
  for (const Generation& generation : generations()) {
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

// What another program, or the folder's owner, does while the run waits in the pause after a
// missing log. The run acts only on the files it has seen and made: what arrives in the folder is
// never deleted (the run says it was not converted), and a file put in place of the run's own is
// never read, nor taken for the finished document.
TEST(UnfinishedRunTest, WhatOthersDoWhileTheRunWaitsIsNeitherLostNorTakenForTheRunsOwn) {
  const Snapshot logs = logs223();
  const Snapshot version3 = logs300();
  const std::string voiceLog = logs.at("KESTAL.LOG");
  const auto without = [](Snapshot files, const std::string& name) {
    files.erase(name);
    return files;
  };
  struct Case {
    const char* name;
    Snapshot before;
    // What happens in the first pause; `outside` is a folder elsewhere.
    std::function<void(const TempFolder& folder, const TempFolder& outside)> during;
    // What the run reports on standard error, from the start: a notice once it has finished,
    // or its refusal.
    std::string report;
    // The logs the document is made of, where the run finishes.
    std::optional<Snapshot> converted;
  };
  const std::string putIn =
      ": was put into the folder while the run was going on, so it was not converted; run "
      "vestibar again to convert it\n";
  const std::string replaced = "VESTIBAR.DOC: another file was put under this name";
  // Two lines out of order, so that they are told from a sorted copy of them.
  const std::string kEditorsFile = "SECRET b of the editor\r\nSECRET a of the editor\r\n";
  const std::vector<Case> cases = {
      {"a voice log moved in while the run waits after its Can't find", without(logs, "KESTAL.LOG"),
       [&](const TempFolder& folder, const TempFolder& outside) {
         outside.write("KESTAL.LOG", voiceLog);
         fs::rename(outside / "KESTAL.LOG", folder / "KESTAL.LOG");
       },
       "vestibar: KESTAL.LOG" + putIn, without(logs, "KESTAL.LOG")},
      {"an empty voice log that another program writes meanwhile",
       [&] {
         Snapshot files = logs;
         files["KESTAL.LOG"] = "";
         return files;
       }(),
       [&](const TempFolder& folder, const TempFolder&) {
         std::ofstream(folder / "KESTAL.LOG", std::ios::binary | std::ios::app) << voiceLog;
       },
       "vestibar: KESTAL.LOG: was empty when the run began and has been written since (by "
       "another program?), so it was not converted; run vestibar again once that is done to "
       "convert it\n",
       without(logs, "KESTAL.LOG")},
      {"an empty fax log replaced by a log meanwhile",
       [&] {
         Snapshot files = logs;
         files["VORN.LOG"] = "";
         return files;
       }(),
       [&](const TempFolder& folder, const TempFolder& outside) {
         outside.write("VORN.LOG", logs.at("VORN.LOG"));
         fs::rename(outside / "VORN.LOG", folder / "VORN.LOG");
       },
       "vestibar: VORN.LOG" + putIn, without(logs, "VORN.LOG")},
      {"an outgoing fax log moved in while the merge waits", without(version3, "VORNOUT.LOG"),
       [&](const TempFolder& folder, const TempFolder& outside) {
         outside.write("VORNOUT.LOG", version3.at("VORNOUT.LOG"));
         fs::rename(outside / "VORNOUT.LOG", folder / "VORNOUT.LOG");
       },
       "vestibar: VORNOUT.LOG" + putIn, without(version3, "VORNOUT.LOG")},
      {"the new document renamed away and a link to another file put in its place",
       without(logs, "VORN.LOG"),
       [](const TempFolder& folder, const TempFolder& outside) {
         fs::rename(folder / "VESTIBAR.DOC", outside / "taken");
         fs::create_symlink(outside / "secret", folder / "VESTIBAR.DOC");
       },
       "vestibar: " + replaced, std::nullopt},
      {"the new document replaced by a rename, as an editor saves a file",
       without(logs, "VORN.LOG"),
       [&](const TempFolder& folder, const TempFolder& outside) {
         outside.write("saved", kEditorsFile);
         fs::rename(outside / "saved", folder / "VESTIBAR.DOC");
       },
       "vestibar: " + replaced, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder outside;
    outside.write("secret", "SECRET lines of another file\r\n");
    TempFolder folder;
    writeAll(folder, c.before);
    ProgramRun run;
    run.keyboard.duringPause([&](int pause) {
      if (pause == 1) c.during(folder, outside);
    });
    run.run(folder);
    const Snapshot after = snapshotOf(folder.path());
    EXPECT_EQ(run.errors.str().rfind(c.report, 0), 0u) << run.errors.str();
    // The other file's lines are copied nowhere; a file put in the folder stays as it was put.
    for (const auto& [name, bytes] : after) {
      if (bytes == kEditorsFile) continue;
      EXPECT_EQ(bytes.find("SECRET"), std::string::npos) << name << " holds the other file's lines";
    }
    if (c.converted) {
      EXPECT_EQ(run.status, kExitDone);
      EXPECT_EQ(run.errors.str(), c.report);
      Snapshot expected = c.before;
      for (const auto& [name, bytes] : snapshotOf(folder.path())) {
        if (name != "VESTIBAR.DOC") expected[name] = bytes;
      }
      expected["VESTIBAR.DOC"] = cleanDocument(*c.converted);
      expectSameFiles(after, expected);
      EXPECT_EQ(after.count("VESTIBAR.RUN") + after.count("VESTIBAR.TMP"), 0u);
    } else {
      EXPECT_EQ(run.status, kExitFailure);
      EXPECT_FALSE(run.wrote("Ready."));
      EXPECT_EQ(outside.read("secret"), "SECRET lines of another file\r\n");
    }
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
  const std::vector<Generation> cases = {
      {"2.23",
       {{"KESTAL.LOG", layoutALog(calls(3000, 1994, 255))},
        {"VORN.LOG", layoutBLog(calls(3000, 1996, 1))}}},
      {"3.00",
       {{"VORNVM.LOG", layoutBLog(calls(2000, 1998, 255))},
        {"VORNIN.LOG", layoutBLog(calls(2000, 1997, 0))},
        {"VORNOUT.LOG", layoutBLog(calls(2000, 1999, 1))}}},
  };
  std::mt19937 random(20261221);
  for (const Generation& generation : cases) {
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

// ---------------------------------------------------------------------------------------------
// What users, other programs and disks do to the folder between two runs: moving or linking the
// backup back, copying logs in, de-duplicating, hard links, copying the folder, taking the logs
// away, an unreadable folder, a tight file-creation mask. The last finished document must be in
// VESTIBAR.DOC or VESTIBAR.SIK after the run, or the run must refuse with the folder unchanged.

struct RunOutcome {
  int status = -1;
  std::string errors;
};

constexpr uid_t kNobody = 65534;

// Gives the folder and what it holds to the unprivileged user.
void giveToNobody(const TempFolder& folder) {
  EXPECT_EQ(::chown(folder.path().c_str(), kNobody, kNobody), 0);
  for (const auto& entry : fs::directory_iterator(folder.path())) {
    EXPECT_EQ(::lchown(entry.path().c_str(), kNobody, kNobody), 0);
  }
}

// Who runs the program: the test's own user; an unprivileged user in a folder of that user's
// own; root in a folder that belongs to the unprivileged user (only where the tests run as root);
// or the unprivileged user where the test has given each file its owner.
enum class As { kSelf, kUnprivileged, kRootInAnotherUsersFolder, kUnprivilegedAsTheFilesAre };

// Runs the program in the folder, as `as` says (root passes every permission check, so the
// unprivileged user is dropped to where the tests run as root), in a child process where the user
// or the mask must be its own. A keyboard break comes at the `breakAt`-th check where it is not 0.
RunOutcome runAs(const TempFolder& folder, As as, std::optional<mode_t> mask, int breakAt = 0) {
  if (as == As::kRootInAnotherUsersFolder || as == As::kUnprivileged) giveToNobody(folder);
  const bool unprivileged = as == As::kUnprivileged || as == As::kUnprivilegedAsTheFilesAre;
  if (!unprivileged && !mask) {
    ProgramRun run;
    run.keyboard.breakAtCheck(breakAt);
    run.run(folder);
    return {run.status, run.errors.str()};
  }
  const bool dropping = unprivileged && ::geteuid() == 0;
  int report[2];
  EXPECT_EQ(::pipe(report), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(report[0]);
    if (mask) ::umask(*mask);
    if (dropping &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
      ::_exit(99);
    }
    ProgramRun run;
    run.keyboard.breakAtCheck(breakAt);
    run.run(folder);
    const std::string errors = run.errors.str();
    if (::write(report[1], errors.data(), errors.size()) < 0) ::_exit(98);
    ::_exit(run.status);
  }
  ::close(report[1]);
  RunOutcome outcome;
  char buffer[4096];
  for (ssize_t count; (count = ::read(report[0], buffer, sizeof buffer)) > 0;) {
    outcome.errors.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(report[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

// A finished run in the folder as it stands; gives the document it made.
std::string finishedRun(const TempFolder& folder) {
  ProgramRun run;
  run.run(folder);
  EXPECT_EQ(run.status, kExitDone) << run.errors.str();
  return folder.read("VESTIBAR.DOC");
}

// Every file of the folder made anew under its name, as a copy of the folder (cp -a) has them:
// the same names and bytes, other files.
void copyFolderInPlace(const TempFolder& folder) {
  TempFolder copy;
  fs::copy(folder.path(), copy.path(), fs::copy_options::recursive);
  for (const auto& entry : fs::directory_iterator(folder.path())) fs::remove_all(entry.path());
  fs::copy(copy.path(), folder.path(), fs::copy_options::recursive);
}

void hardLink(const TempFolder& folder, const char* from, const char* to) {
  fs::remove(folder / to);
  fs::create_hard_link(folder / from, folder / to);
}

// The new document takes the previous one's permission bits exactly, whatever the mask would
// allow, for a user whom the system holds to its permission rules.
TEST(UnfinishedRunTest, NewDocumentKeepsThePermissionBitsForAnUnprivilegedUserWhateverTheMask) {
  // Set-user-ID, set-group-ID and sticky bits are never passed on: a run of root's would make
  // a program of the user's run as root.
  for (const unsigned bits : {0640u, 0604u, 0660u, 04750u, 02640u, 01640u}) {
    SCOPED_TRACE(bits);
    TempFolder folder;
    writeAll(folder, logs223());
    folder.write("VESTIBAR.DOC", kPrevious);
    fs::permissions(folder / "VESTIBAR.DOC", fs::perms(bits));
    const RunOutcome run = runAs(folder, As::kUnprivileged, 077);
    ASSERT_EQ(run.status, kExitDone) << run.errors;
    EXPECT_EQ(fs::status(folder / "VESTIBAR.DOC").permissions(), fs::perms(bits & 0777));
    EXPECT_EQ(folder.read("VESTIBAR.SIK"), kPrevious);
  }
}

// A working copy is no more open than the logs it is made from: a private log stays private. It
// never carries a set-user-ID, set-group-ID or sticky bit, for root nor for the logs' owner: a
// copy of a program that root's run left would run as root.
TEST(UnfinishedRunTest, WorkingCopiesKeepThePermissionBitsOfTheirLogsButNoneBeyond) {
  struct Case {
    unsigned voiceMail, faxIn, faxOut;
    unsigned voiceCopy, faxCopy;
  };
  const std::vector<Case> cases = {{0600, 0640, 0604, 0600, 0600},
                                   {04755, 02755, 01755, 0755, 0755},
                                   {06750, 0750, 04710, 0750, 0710}};
  for (const As as : {As::kSelf, As::kUnprivileged}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.voiceMail) + (as == As::kSelf ? "" : ", unprivileged"));
      TempFolder folder;
      writeAll(folder, logs300());
      fs::permissions(folder / "VORNVM.LOG", fs::perms(c.voiceMail));
      fs::permissions(folder / "VORNIN.LOG", fs::perms(c.faxIn));
      fs::permissions(folder / "VORNOUT.LOG", fs::perms(c.faxOut));
      EXPECT_EQ(runAs(folder, as, std::nullopt, breakChecksOfAFinishedRun(logs300()) - 2).status,
                kExitBreak);
      EXPECT_EQ(fs::status(folder / "KESTAL.LOG").permissions(), fs::perms(c.voiceCopy));
      EXPECT_EQ(fs::status(folder / "VORN.LOG").permissions(), fs::perms(c.faxCopy));
    }
  }
}

// In a shared folder with the sticky bit (as /tmp has it), only a file's owner may delete or
// replace it: a file of another user's under a name the run replaces or deletes stops the run
// before its first change, not half-way.
TEST(UnfinishedRunTest, AnotherUsersFileInAStickyFolderStopsTheRunBeforeAnyChange) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving files to other users needs root";
  constexpr uid_t kSomeoneElse = kNobody - 1;
  struct Case {
    const char* name;
    Snapshot files;
    // The file that belongs to someone else; none where every file is the user's.
    std::string othersFile;
  };
  Snapshot previous = logs223();
  previous["VESTIBAR.DOC"] = kPrevious;
  Snapshot withBackup = previous;
  withBackup["VESTIBAR.SIK"] = kOlderBackup;
  Snapshot emptyVoiceLog = previous;
  emptyVoiceLog["KESTAL.LOG"] = "";
  Snapshot emptyVoiceMail = logs300();
  emptyVoiceMail["VORNVM.LOG"] = "";
  Snapshot withTmp = previous;
  withTmp["VESTIBAR.TMP"] = "sorted lines of someone";
  const std::vector<Case> cases = {
      {"every file the user's", withBackup, ""},
      {"the backup someone else's", withBackup, "VESTIBAR.SIK"},
      {"the document someone else's", previous, "VESTIBAR.DOC"},
      {"the scratch file someone else's", withTmp, "VESTIBAR.TMP"},
      {"an empty voice log someone else's", emptyVoiceLog, "KESTAL.LOG"},
      {"an empty voice-mail log someone else's", emptyVoiceMail, "VORNVM.LOG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    writeAll(folder, c.files);
    fs::permissions(folder.path(), fs::perms(01777));
    for (const auto& [name, bytes] : c.files) {
      const uid_t owner = name == c.othersFile ? kSomeoneElse : kNobody;
      ASSERT_EQ(::chown((folder / name).c_str(), owner, owner), 0);
      fs::permissions(folder / name, fs::perms(0666));
    }
    const Snapshot before = snapshotOf(folder.path());
    const RunOutcome run = runAs(folder, As::kUnprivilegedAsTheFilesAre, std::nullopt);
    if (c.othersFile.empty()) {
      EXPECT_EQ(run.status, kExitDone) << run.errors;
      EXPECT_EQ(folder.read("VESTIBAR.SIK"), kPrevious);
      continue;
    }
    EXPECT_EQ(run.status, kExitFailure);
    EXPECT_EQ(run.errors, "vestibar: " + c.othersFile +
                              ": belongs to another user, and in this shared folder (it has the "
                              "sticky bit) only a file's owner may replace or delete it; ask its "
                              "owner to move it away, or convert in a folder of your own. Nothing "
                              "was changed\n");
    EXPECT_EQ(snapshotOf(folder.path()), before);
  }
}

TEST(UnfinishedRunTest, WhatUsersAndOtherProgramsDoBetweenTwoRunsLosesNothing) {
  using World = std::function<void(const TempFolder& folder, const TempFolder& outside)>;
  struct Case {
    const char* name;
    Snapshot logs;
    // Brings the folder (which holds the logs) to where the user acts; gives the last finished
    // document that must survive.
    std::function<std::string(const TempFolder&)> before;
    // What the user, another program or the world does then; `outside` is a folder elsewhere.
    World world;
    // How the run after begins its report when it must refuse; empty when it must finish.
    std::string refusal;
    As as;
    std::optional<mode_t> mask;
  };
  const auto cutFaxLogThenFail = [](const TempFolder& folder) {
    const std::string finished = finishedRun(folder);
    folder.write("VORN.LOG", folder.read("VORN.LOG").substr(0, 3000));
    ProgramRun failed;
    failed.run(folder);
    EXPECT_EQ(failed.status, kExitFailure);
    EXPECT_EQ(folder.read("VESTIBAR.SIK"), finished);
    return finished;
  };
  const auto repair = [](const TempFolder& folder) {
    folder.write("VORN.LOG", logs223().at("VORN.LOG"));
  };
  // A run stopped once it has made its document (and, in version 3, its working copies).
  const auto stopped = [](const Snapshot& logs) {
    return [logs](const TempFolder& folder) {
      folder.write("VESTIBAR.DOC", kPrevious);
      EXPECT_EQ(runBrokenAt(folder, breakChecksOfAFinishedRun(logs) - 2), kExitBreak);
      EXPECT_NE(folder.read("VESTIBAR.DOC"), kPrevious);
      return kPrevious;
    };
  };
  const auto convertedTwice = [](const TempFolder& folder) {
    finishedRun(folder);
    return finishedRun(folder);
  };
  const auto previousDocument = [](const TempFolder& folder) {
    folder.write("VESTIBAR.DOC", kPrevious);
    return kPrevious;
  };
  const auto linked = [](const char* from, const char* to) -> World {
    return [from, to](const TempFolder& folder, const TempFolder&) { hardLink(folder, from, to); };
  };
  const auto linkedFromOutside = [](const char* name) -> World {
    return [name](const TempFolder& folder, const TempFolder& outside) {
      fs::create_hard_link(outside / "kept", folder / name);
    };
  };
  const auto removed = [](std::vector<std::string> names) -> World {
    return [names](const TempFolder& folder, const TempFolder&) {
      for (const std::string& name : names) fs::remove(folder / name);
    };
  };
  const World copiedFolder = [](const TempFolder& folder, const TempFolder&) {
    copyFolderInPlace(folder);
  };
  const std::string unknownCopy = "KESTAL.LOG: VESTIBAR.RUN names a working copy";
  // Stands for the folder's own name in a report.
  const std::string folderName = "FOLDER";
  const std::string unknownDocument = "VESTIBAR.DOC: VESTIBAR.RUN names a VESTIBAR.DOC";
  const std::string unfinishedDocument = "VESTIBAR.DOC: is no finished document";
  const std::string noMark = "VESTIBAR.RUN: does not begin as the mark of a vestibar run";
  // Changes the mark as `damage` says, or deletes it (and the sorted lines) where it says
  // false; then the log is repaired.
  const auto damagedMark = [&](std::function<bool(std::string&)> damage) -> World {
    return [damage, repair](const TempFolder& folder, const TempFolder&) {
      std::string mark = folder.read("VESTIBAR.RUN");
      if (damage(mark)) {
        folder.write("VESTIBAR.RUN", mark);
      } else {
        fs::remove(folder / "VESTIBAR.RUN");
        fs::remove(folder / "VESTIBAR.TMP");
      }
      repair(folder);
    };
  };
  const auto linkedToNothing = [](std::vector<std::string> names) -> World {
    return [names](const TempFolder& folder, const TempFolder& outside) {
      for (const std::string& name : names) {
        fs::remove(folder / name);
        fs::create_symlink(outside / "share" / name, folder / name);
      }
    };
  };
  const std::vector<Case> cases = {
      {"the backup moved back by hand after a failed run, the log repaired", logs223(),
       cutFaxLogThenFail,
       [&](const TempFolder& folder, const TempFolder&) {
         fs::rename(folder / "VESTIBAR.SIK", folder / "VESTIBAR.DOC");
         repair(folder);
       },
       "", As::kSelf, std::nullopt},
      {"the backup linked back by hand after a failed run, the log repaired", logs223(),
       cutFaxLogThenFail,
       [&](const TempFolder& folder, const TempFolder&) {
         hardLink(folder, "VESTIBAR.SIK", "VESTIBAR.DOC");
         repair(folder);
       },
       "", As::kSelf, std::nullopt},
      {"version 2.23 logs copied over the working copies of a stopped version 3 run", logs300(),
       stopped(logs300()),
       [](const TempFolder& folder, const TempFolder&) { writeAll(folder, logs223()); },
       unknownCopy, As::kSelf, std::nullopt},
      {"version 2.23 logs put in place of the working copies of a stopped version 3 run", logs300(),
       stopped(logs300()),
       [](const TempFolder& folder, const TempFolder&) {
         fs::remove(folder / "KESTAL.LOG");
         fs::remove(folder / "VORN.LOG");
         writeAll(folder, logs223());
       },
       unknownCopy, As::kSelf, std::nullopt},
      {"the version 3 logs taken away after a stopped version 3 run", logs300(), stopped(logs300()),
       removed({"VORNVM.LOG", "VORNIN.LOG", "VORNOUT.LOG"}),
       "KESTAL.LOG: VESTIBAR.RUN names it as a working copy", As::kSelf, std::nullopt},
      {"the version 3 logs and one working copy taken away after a stopped version 3 run",
       logs300(), stopped(logs300()),
       removed({"VORNVM.LOG", "VORNIN.LOG", "VORNOUT.LOG", "KESTAL.LOG"}),
       "VORN.LOG: VESTIBAR.RUN names it as a working copy", As::kSelf, std::nullopt},
      {"a version 2.23 log copied into a complete working copy, its modification time put back",
       logs300(), stopped(logs300()),
       [](const TempFolder& folder, const TempFolder&) {
         const auto modified = fs::last_write_time(folder / "KESTAL.LOG");
         std::ofstream(folder / "KESTAL.LOG", std::ios::binary | std::ios::trunc)
             << logs223().at("KESTAL.LOG");
         fs::last_write_time(folder / "KESTAL.LOG", modified);
       },
       unknownCopy, As::kSelf, std::nullopt},
      {"a power loss that kept the mark's notes of complete working copies but not all of their "
       "bytes",
       logs300(), stopped(logs300()),
       [](const TempFolder& folder, const TempFolder&) {
         for (const char* copy : {"KESTAL.LOG", "VORN.LOG"}) {
           fs::resize_file(folder / copy, fs::file_size(folder / copy) / 2);
         }
       },
       "", As::kSelf, std::nullopt},
      {"the voice-mail log taken away after a stopped version 3 run", logs300(), stopped(logs300()),
       removed({"VORNVM.LOG"}), "", As::kSelf, std::nullopt},
      {"VESTIBAR.DOC and VESTIBAR.SIK made one file by a de-duplicating tool", logs223(),
       convertedTwice, linked("VESTIBAR.SIK", "VESTIBAR.DOC"), "", As::kSelf, std::nullopt},
      {"KESTAL.LOG hard-linked as VESTIBAR.TMP", logs223(), previousDocument,
       linked("KESTAL.LOG", "VESTIBAR.TMP"), "", As::kSelf, std::nullopt},
      {"VORNIN.LOG hard-linked as VESTIBAR.TMP", logs300(), previousDocument,
       linked("VORNIN.LOG", "VESTIBAR.TMP"), "", As::kSelf, std::nullopt},
      {"VESTIBAR.DOC hard-linked as VESTIBAR.TMP", logs223(), previousDocument,
       linked("VESTIBAR.DOC", "VESTIBAR.TMP"), "", As::kSelf, std::nullopt},
      {"a file elsewhere hard-linked as VESTIBAR.TMP", logs300(), previousDocument,
       linkedFromOutside("VESTIBAR.TMP"), "", As::kSelf, std::nullopt},
      {"a file elsewhere hard-linked as VESTIBAR.RUN", logs223(), previousDocument,
       linkedFromOutside("VESTIBAR.RUN"), "VESTIBAR.RUN: does not begin as the mark", As::kSelf,
       std::nullopt},
      {"an empty file elsewhere hard-linked as VESTIBAR.DOC", logs223(),
       [](const TempFolder&) { return std::string(); },
       [](const TempFolder& folder, const TempFolder& outside) {
         outside.write("kept", "");
         fs::create_hard_link(outside / "kept", folder / "VESTIBAR.DOC");
       },
       "", As::kSelf, std::nullopt},
      {"the folder copied after a run that stopped with its new document", logs223(),
       stopped(logs223()), copiedFolder, unknownDocument, As::kSelf, std::nullopt},
      {"the folder copied after a version 3 run that stopped", logs300(), stopped(logs300()),
       copiedFolder, unknownDocument, As::kSelf, std::nullopt},
      {"the logs taken away after a finished run", logs223(), finishedRun,
       [](const TempFolder& folder, const TempFolder&) {
         fs::remove(folder / "KESTAL.LOG");
         fs::remove(folder / "VORN.LOG");
       },
       folderName + ": no logs in this folder", As::kSelf, std::nullopt},
      {"a mark of 16 MiB, sparse", logs223(), previousDocument,
       [](const TempFolder& folder, const TempFolder&) {
         folder.write("VESTIBAR.RUN", "");
         fs::resize_file(folder / "VESTIBAR.RUN", 1 << 24);
       },
       "VESTIBAR.RUN: holds 16777216 bytes", As::kSelf, std::nullopt},
      {"a folder that may be written but not read", logs223(), previousDocument,
       [](const TempFolder& folder, const TempFolder&) {
         fs::permissions(folder.path(), fs::perms(0300));
       },
       folderName +
           ": cannot lock this folder: Permission denied; the run must be allowed to read the "
           "folder",
       As::kUnprivileged, std::nullopt},
      {"a folder that may be read but not written", logs223(), previousDocument,
       [](const TempFolder& folder, const TempFolder&) {
         fs::permissions(folder.path(), fs::perms(0500));
       },
       folderName + ": cannot write in this folder: Permission denied", As::kUnprivileged,
       std::nullopt},
      {"a VESTIBAR.DOC that may not be written", logs223(), previousDocument,
       [](const TempFolder& folder, const TempFolder&) {
         fs::permissions(folder / "VESTIBAR.DOC", fs::perms(0444));
       },
       "VESTIBAR.DOC: cannot open for writing: Permission denied", As::kUnprivileged, std::nullopt},
      {"a file-creation mask that leaves the owner only reading", logs300(), previousDocument,
       [](const TempFolder&, const TempFolder&) {}, "", As::kUnprivileged, 0277},
      // The mark of a failed run, lost or damaged before the run after the repair: the record
      // lines that the failed run left in VESTIBAR.DOC must not go over the last finished
      // document in VESTIBAR.SIK.
      {"the mark deleted after a failed run, the log repaired", logs223(), cutFaxLogThenFail,
       damagedMark([](std::string&) { return false; }), unfinishedDocument, As::kSelf,
       std::nullopt},
      {"the mark emptied after a failed run, the log repaired", logs223(), cutFaxLogThenFail,
       damagedMark([](std::string& mark) {
         mark.clear();
         return true;
       }),
       unfinishedDocument, As::kSelf, std::nullopt},
      {"the mark cut to its first line after a failed run, the log repaired", logs223(),
       cutFaxLogThenFail, damagedMark([](std::string& mark) {
         mark.resize(mark.find('\n') + 1);
         return true;
       }),
       unfinishedDocument, As::kSelf, std::nullopt},
      {"the mark's line ends made carriage returns alone", logs223(), cutFaxLogThenFail,
       damagedMark([](std::string& mark) {
         std::erase(mark, '\n');
         return true;
       }),
       noMark, As::kSelf, std::nullopt},
      {"the mark in UTF-16", logs223(), cutFaxLogThenFail, damagedMark([](std::string& mark) {
         std::string wide = "\xFF\xFE";
         for (const char c : mark) wide.append({c, '\0'});
         mark = wide;
         return true;
       }),
       noMark, As::kSelf, std::nullopt},
      {"the mark in lower case", logs223(), cutFaxLogThenFail, damagedMark([](std::string& mark) {
         for (char& c : mark) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
         return true;
       }),
       noMark, As::kSelf, std::nullopt},
      {"a small file of the user's named VESTIBAR.RUN", logs223(), previousDocument,
       [](const TempFolder& folder, const TempFolder&) {
         folder.write("VESTIBAR.RUN", "run the conversion on Fridays\n");
       },
       noMark, As::kSelf, std::nullopt},
      // A log that leads nowhere is no empty log: converting without it would lose its calls.
      {"a voice log linked to a share that is not mounted", logs223(), previousDocument,
       linkedToNothing({"KESTAL.LOG"}),
       "KESTAL.LOG: is a symbolic link to a file that is not there", As::kSelf, std::nullopt},
      {"the version 3 logs linked to a share that is not mounted", logs300(), previousDocument,
       linkedToNothing({"VORNVM.LOG", "VORNIN.LOG", "VORNOUT.LOG"}),
       "VORNVM.LOG: is a symbolic link to a file that is not there", As::kSelf, std::nullopt},
      {"one fax log linked to a share that is not mounted", logs300(), previousDocument,
       linkedToNothing({"VORNOUT.LOG"}),
       "VORNOUT.LOG: is a symbolic link to a file that is not there", As::kSelf, std::nullopt},
      // Root in a folder of another user's: what that user put there would steer root's run.
      {"root's run where the voice-mail log is a set-user-ID program and a fax log makes the run "
       "fail",
       logs300(), previousDocument,
       [](const TempFolder& folder, const TempFolder&) {
         fs::permissions(folder / "VORNVM.LOG", fs::perms(04755));
         folder.write("VORNIN.LOG", folder.read("VORNIN.LOG").substr(0, 400));
       },
       folderName + ": this folder belongs to ", As::kRootInAnotherUsersFolder, std::nullopt},
      {"root's run where a log is a link to a file that only root may read", logs223(),
       previousDocument,
       [](const TempFolder& folder, const TempFolder& outside) {
         fs::permissions(outside / "kept", fs::perms(0600));
         fs::remove(folder / "KESTAL.LOG");
         fs::create_symlink(outside / "kept", folder / "KESTAL.LOG");
       },
       folderName + ": this folder belongs to ", As::kRootInAnotherUsersFolder, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.as == As::kRootInAnotherUsersFolder && ::geteuid() != 0) {
      std::cout << "[ SKIPPED  ] " << c.name << ": the tests do not run as root\n";
      continue;
    }
    TempFolder outside;
    outside.write("kept", "a file of another folder");
    TempFolder folder;
    writeAll(folder, c.logs);
    const std::string finished = c.before(folder);
    c.world(folder, outside);
    const Snapshot outsideBefore = snapshotOf(outside.path());
    Snapshot logsNow;
    for (const auto& [name, bytes] : c.logs) {
      if (folder.has(name)) logsNow[name] = bytes;
    }
    const fs::perms mode = fs::status(folder.path()).permissions();
    fs::permissions(folder.path(), fs::perms(0700));
    const Snapshot before = snapshotOf(folder.path());

    // A run that must refuse refuses again when it is run once more.
    for (int run = 0; run < (c.refusal.empty() ? 1 : 2); ++run) {
      fs::permissions(folder.path(), mode);
      const RunOutcome rerun = runAs(folder, c.as, c.mask);
      fs::permissions(folder.path(), fs::perms(0700));
      const Snapshot after = snapshotOf(folder.path());
      if (c.refusal.empty()) {
        EXPECT_EQ(rerun.status, kExitDone) << rerun.errors;
        Snapshot expected = logsNow;
        expected["VESTIBAR.DOC"] = cleanDocument(logsNow);
        if (!finished.empty()) expected["VESTIBAR.SIK"] = finished;
        expectSameFiles(after, expected);
      } else {
        EXPECT_EQ(rerun.status, kExitFailure);
        const std::string refusal =
            c.refusal.rfind(folderName, 0) == 0
                ? folder.path().string() + c.refusal.substr(folderName.size())
                : c.refusal;
        EXPECT_EQ(rerun.errors.rfind("vestibar: " + refusal, 0), 0u) << rerun.errors;
        EXPECT_EQ(after, before) << "the folder is unchanged";
        const auto holds = [&](const char* name) {
          return after.count(name) > 0 && after.at(name) == finished;
        };
        EXPECT_TRUE(holds("VESTIBAR.DOC") || holds("VESTIBAR.SIK"));
      }
    }
    EXPECT_EQ(snapshotOf(outside.path()), outsideBefore) << "nothing elsewhere is written";
  }
}

}  // namespace
}  // namespace vestibar
