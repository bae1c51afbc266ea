// Whose a run's files are and what their permission bits are, for an unprivileged user, under a
// tight file-creation mask and in a shared folder with the sticky bit, on a POSIX system.

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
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

}  // namespace
}  // namespace vestibar
