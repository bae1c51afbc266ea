// Whose a run's files are and what their permission bits are, for an unprivileged user, under a
// tight file-creation mask and in a shared folder with the sticky bit, on a POSIX system.

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "run/run_as_fixture.h"
#include "run/unfinished_run_fixture.h"

namespace vestibar {
namespace {

using namespace testing;  // the helpers of unfinished_run_fixture.h and run_as_fixture.h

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

// A file of the run carries its logs' calls: however open the file-creation mask lets it be, it is
// read by no one whom the logs and the document it replaces keep out.
TEST(UnfinishedRunTest, NoFileOfTheRunIsMoreOpenThanWhatItCarries) {
  struct Case {
    const char* name;
    Snapshot logs;
    unsigned logBits;
    std::optional<unsigned> documentBits;
    unsigned expected;
  };
  const std::vector<Case> cases = {
      {"private 2.23 logs, no document", logs223(), 0600, std::nullopt, 0600},
      {"private 3.00 logs, no document", logs300(), 0600, std::nullopt, 0600},
      {"logs the group may read, a private document", logs223(), 0640, 0600, 0600},
      {"private logs, a document everyone may read", logs223(), 0600, 0644, 0600},
      {"open logs and document", logs223(), 0644, 0644, 0644},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool stopped : {false, true}) {
      TempFolder folder;
      writeAll(folder, c.logs);
      for (const auto& [name, bytes] : c.logs) fs::permissions(folder / name, fs::perms(c.logBits));
      if (c.documentBits) {
        folder.write("VESTIBAR.DOC", kPrevious);
        fs::permissions(folder / "VESTIBAR.DOC", fs::perms(*c.documentBits));
      }
      // Stopped at its last check but one, the run leaves its mark and its sorted lines.
      const int breakAt = stopped ? breakChecksOfAFinishedRun(c.logs) - 1 : 0;
      const RunOutcome run = runAs(folder, As::kSelf, 022, breakAt);
      ASSERT_EQ(run.status, stopped ? kExitBreak : kExitDone) << run.errors;
      std::vector<std::string> made = {"VESTIBAR.DOC"};
      if (stopped) made = {"VESTIBAR.DOC", "VESTIBAR.TMP", "VESTIBAR.RUN"};
      for (const std::string& name : made) {
        ASSERT_TRUE(folder.has(name)) << name;
        const unsigned bits = static_cast<unsigned>(fs::status(folder / name).permissions());
        EXPECT_EQ(bits & 0044, c.expected & 0044) << name << (stopped ? ", stopped" : "");
      }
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
    // The files that belong to someone else.
    std::vector<std::string> othersFiles;
    // Whether the run must stop, by the name of the first of them; otherwise it finishes.
    bool refused = true;
    // Whether the folder is the user's own, whose owner may delete any file in it.
    bool ownFolder = false;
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
  Snapshot version3 = logs300();
  const std::vector<Case> cases = {
      {"every file the user's", withBackup, {}, false},
      {"the backup someone else's", withBackup, {"VESTIBAR.SIK"}},
      {"the document someone else's", previous, {"VESTIBAR.DOC"}},
      {"the scratch file someone else's", withTmp, {"VESTIBAR.TMP"}},
      {"an empty voice log someone else's", emptyVoiceLog, {"KESTAL.LOG"}},
      {"an empty voice-mail log someone else's", emptyVoiceMail, {"VORNVM.LOG"}},
      // Logs with content are only read: whose they are does not matter.
      {"the 2.23 logs someone else's", withBackup, {"KESTAL.LOG", "VORN.LOG"}, false},
      {"the 3.00 logs someone else's", version3, {"VORNVM.LOG", "VORNIN.LOG", "VORNOUT.LOG"},
       false},
      // The owner of the folder may delete any file in it, as the system lets that user.
      {"the backup someone else's, in the user's own shared folder", withBackup,
       {"VESTIBAR.SIK"}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    writeAll(folder, c.files);
    fs::permissions(folder.path(), fs::perms(01777));
    if (c.ownFolder) {
      ASSERT_EQ(::chown(folder.path().c_str(), kNobody, kNobody), 0);
    }
    for (const auto& [name, bytes] : c.files) {
      const bool others =
          std::find(c.othersFiles.begin(), c.othersFiles.end(), name) != c.othersFiles.end();
      const uid_t owner = others ? kSomeoneElse : kNobody;
      ASSERT_EQ(::chown((folder / name).c_str(), owner, owner), 0);
      fs::permissions(folder / name, fs::perms(0666));
    }
    const Snapshot before = snapshotOf(folder.path());
    const RunOutcome run = runAs(folder, As::kUnprivilegedAsTheFilesAre, std::nullopt);
    if (!c.refused) {
      EXPECT_EQ(run.status, kExitDone) << run.errors;
      if (c.files.count("VESTIBAR.DOC") > 0) {
        EXPECT_EQ(folder.read("VESTIBAR.SIK"), kPrevious);
      }
      continue;
    }
    EXPECT_EQ(run.status, kExitFailure);
    EXPECT_EQ(run.errors, "vestibar: " + c.othersFiles.front() +
                              ": belongs to another user, and in this shared folder (it has the "
                              "sticky bit) only a file's owner may replace or delete it; ask its "
                              "owner to move it away, or convert in a folder of your own. Nothing "
                              "was changed\n" +
                              (c.files.count("VESTIBAR.DOC") > 0
                                   ? whereTheDocumentIs("VESTIBAR.DOC", false)
                                   : std::string()));
    EXPECT_EQ(snapshotOf(folder.path()), before);
  }
}

// Root in a folder of a user whom the system knows by number alone: the report names the number as
// sudo takes it, so that the command it gives works as typed.
TEST(UnfinishedRunTest, RootInTheFolderOfANamelessUserIsToldTheNumberForSudo) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
  constexpr uid_t kNameless = 54321;
  ASSERT_EQ(::getpwuid(kNameless), nullptr) << "the test needs a number without a user";
  TempFolder folder;
  writeAll(folder, logs223());
  ASSERT_EQ(::chown(folder.path().c_str(), kNameless, kNameless), 0);
  const Snapshot before = snapshotOf(folder.path());
  ProgramRun run;
  run.run(folder);
  EXPECT_EQ(run.status, kExitFailure);
  EXPECT_EQ(run.errors.str(), "vestibar: " + shownFolder(folder.path()) +
                                  ": this folder belongs to #54321, but this run has root's rights, "
                                  "so the files it made here would be root's and out of #54321's "
                                  "reach; run it as the folder's owner: sudo -u '#54321' vestibar. "
                                  "Nothing was changed\n");
  EXPECT_EQ(snapshotOf(folder.path()), before);
}

}  // namespace
}  // namespace vestibar
