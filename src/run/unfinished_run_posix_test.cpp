// Runs that do not finish, where only a POSIX system can show it: symbolic links, named pipes,
// flock, permission bits and unprivileged users, and runs stopped or killed in a child process.

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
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

// A working copy is no more open than the logs it is made from: a private log stays private.
TEST(UnfinishedRunTest, WorkingCopiesKeepThePermissionBitsOfTheirLogs) {
  TempFolder folder;
  writeAll(folder, logs300());
  fs::permissions(folder / "VORNVM.LOG", fs::perms(0600));
  fs::permissions(folder / "VORNIN.LOG", fs::perms(0640));
  fs::permissions(folder / "VORNOUT.LOG", fs::perms(0604));
  ASSERT_EQ(runBrokenAt(folder, breakChecksOfAFinishedRun(logs300()) - 2), kExitBreak);
  EXPECT_EQ(fs::status(folder / "KESTAL.LOG").permissions(), fs::perms(0600));
  EXPECT_EQ(fs::status(folder / "VORN.LOG").permissions(), fs::perms(0600));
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

// Runs the program in the folder, as an unprivileged user where asked and the tests run as root
// (root passes every permission check), in a child process so that the user and the mask are
// its own.
RunOutcome runAs(const TempFolder& folder, bool unprivileged, std::optional<mode_t> mask) {
  if (!unprivileged && !mask) {
    ProgramRun run;
    run.run(folder);
    return {run.status, run.errors.str()};
  }
  const bool dropping = unprivileged && ::geteuid() == 0;
  if (dropping) giveToNobody(folder);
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
    const RunOutcome run = runAs(folder, true, 077);
    ASSERT_EQ(run.status, kExitDone) << run.errors;
    EXPECT_EQ(fs::status(folder / "VESTIBAR.DOC").permissions(), fs::perms(bits & 0777));
    EXPECT_EQ(folder.read("VESTIBAR.SIK"), kPrevious);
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
    bool unprivileged;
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
  const std::vector<Case> cases = {
      {"the backup moved back by hand after a failed run, the log repaired", logs223(),
       cutFaxLogThenFail,
       [&](const TempFolder& folder, const TempFolder&) {
         fs::rename(folder / "VESTIBAR.SIK", folder / "VESTIBAR.DOC");
         repair(folder);
       },
       "", false, std::nullopt},
      {"the backup linked back by hand after a failed run, the log repaired", logs223(),
       cutFaxLogThenFail,
       [&](const TempFolder& folder, const TempFolder&) {
         hardLink(folder, "VESTIBAR.SIK", "VESTIBAR.DOC");
         repair(folder);
       },
       "", false, std::nullopt},
      {"version 2.23 logs copied over the working copies of a stopped version 3 run", logs300(),
       stopped(logs300()),
       [](const TempFolder& folder, const TempFolder&) { writeAll(folder, logs223()); },
       unknownCopy, false, std::nullopt},
      {"version 2.23 logs put in place of the working copies of a stopped version 3 run", logs300(),
       stopped(logs300()),
       [](const TempFolder& folder, const TempFolder&) {
         fs::remove(folder / "KESTAL.LOG");
         fs::remove(folder / "VORN.LOG");
         writeAll(folder, logs223());
       },
       unknownCopy, false, std::nullopt},
      {"the version 3 logs taken away after a stopped version 3 run", logs300(), stopped(logs300()),
       removed({"VORNVM.LOG", "VORNIN.LOG", "VORNOUT.LOG"}),
       "KESTAL.LOG: VESTIBAR.RUN names it as a working copy", false, std::nullopt},
      {"the version 3 logs and one working copy taken away after a stopped version 3 run",
       logs300(), stopped(logs300()),
       removed({"VORNVM.LOG", "VORNIN.LOG", "VORNOUT.LOG", "KESTAL.LOG"}),
       "VORN.LOG: VESTIBAR.RUN names it as a working copy", false, std::nullopt},
      {"the voice-mail log taken away after a stopped version 3 run", logs300(), stopped(logs300()),
       removed({"VORNVM.LOG"}), "", false, std::nullopt},
      {"VESTIBAR.DOC and VESTIBAR.SIK made one file by a de-duplicating tool", logs223(),
       convertedTwice, linked("VESTIBAR.SIK", "VESTIBAR.DOC"), "", false, std::nullopt},
      {"KESTAL.LOG hard-linked as VESTIBAR.TMP", logs223(), previousDocument,
       linked("KESTAL.LOG", "VESTIBAR.TMP"), "", false, std::nullopt},
      {"VORNIN.LOG hard-linked as VESTIBAR.TMP", logs300(), previousDocument,
       linked("VORNIN.LOG", "VESTIBAR.TMP"), "", false, std::nullopt},
      {"VESTIBAR.DOC hard-linked as VESTIBAR.TMP", logs223(), previousDocument,
       linked("VESTIBAR.DOC", "VESTIBAR.TMP"), "", false, std::nullopt},
      {"a file elsewhere hard-linked as VESTIBAR.TMP", logs300(), previousDocument,
       linkedFromOutside("VESTIBAR.TMP"), "", false, std::nullopt},
      {"a file elsewhere hard-linked as VESTIBAR.RUN", logs223(), previousDocument,
       linkedFromOutside("VESTIBAR.RUN"), "VESTIBAR.RUN: does not begin as the mark", false,
       std::nullopt},
      {"an empty file elsewhere hard-linked as VESTIBAR.DOC", logs223(),
       [](const TempFolder&) { return std::string(); },
       [](const TempFolder& folder, const TempFolder& outside) {
         outside.write("kept", "");
         fs::create_hard_link(outside / "kept", folder / "VESTIBAR.DOC");
       },
       "", false, std::nullopt},
      {"the folder copied after a run that stopped with its new document", logs223(),
       stopped(logs223()), copiedFolder, unknownDocument, false, std::nullopt},
      {"the folder copied after a version 3 run that stopped", logs300(), stopped(logs300()),
       copiedFolder, unknownDocument, false, std::nullopt},
      {"the logs taken away after a finished run", logs223(), finishedRun,
       [](const TempFolder& folder, const TempFolder&) {
         fs::remove(folder / "KESTAL.LOG");
         fs::remove(folder / "VORN.LOG");
       },
       folderName + ": no logs in this folder", false, std::nullopt},
      {"a mark of 16 MiB, sparse", logs223(), previousDocument,
       [](const TempFolder& folder, const TempFolder&) {
         folder.write("VESTIBAR.RUN", "");
         fs::resize_file(folder / "VESTIBAR.RUN", 1 << 24);
       },
       "VESTIBAR.RUN: holds 16777216 bytes", false, std::nullopt},
      {"a folder that may be written but not read", logs223(), previousDocument,
       [](const TempFolder& folder, const TempFolder&) {
         fs::permissions(folder.path(), fs::perms(0300));
       },
       folderName + ": cannot lock this folder: Permission denied", true, std::nullopt},
      {"a folder that may be read but not written", logs223(), previousDocument,
       [](const TempFolder& folder, const TempFolder&) {
         fs::permissions(folder.path(), fs::perms(0500));
       },
       folderName + ": cannot write in this folder: Permission denied", true, std::nullopt},
      {"a VESTIBAR.DOC that may not be written", logs223(), previousDocument,
       [](const TempFolder& folder, const TempFolder&) {
         fs::permissions(folder / "VESTIBAR.DOC", fs::perms(0444));
       },
       "VESTIBAR.DOC: cannot open for writing: Permission denied", true, std::nullopt},
      {"a file-creation mask that leaves the owner only reading", logs300(), previousDocument,
       [](const TempFolder&, const TempFolder&) {}, "", true, 0277},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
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
      const RunOutcome rerun = runAs(folder, c.unprivileged, c.mask);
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
