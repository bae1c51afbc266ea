// What files.h and the folder lock promise where Windows does it by its own means: the lock file,
// the rename that replaces, files told apart by their number on the volume, the read-only
// attribute in place of the permission bits, and Windows errors in the words of the POSIX build.

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "host/files/files.h"
#include "host/files/folder_lock.h"
#include "host/files/test_folder.h"

namespace vestibar {
namespace {

using testing::failureOf;
using testing::readBytes;
using testing::TempFolder;
using testing::writeBytes;

// Opens a file as another program may: for reading, sharing nothing with anyone.
HANDLE holdWithoutSharing(const std::filesystem::path& path) {
  return CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
}

bool isReadOnly(const std::filesystem::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

TEST(FolderLockWindowsTest, TheLockFileKeepsASecondLockOutAndGoesWithItsHolder) {
  TempFolder folder;
  {
    const FolderLock first(folder.path());
    ASSERT_EQ(first.state(), FolderLock::State::kHeld);
    EXPECT_TRUE(folder.has("VESTIBAR.LCK"));
    const DWORD attributes = GetFileAttributesW((folder / "VESTIBAR.LCK").c_str());
    EXPECT_NE(attributes & FILE_ATTRIBUTE_HIDDEN, 0u) << "hidden from a plain DIR";
    const FolderLock second(folder.path());
    EXPECT_EQ(second.state(), FolderLock::State::kTakenElsewhere);
  }
  EXPECT_FALSE(folder.has("VESTIBAR.LCK")) << "deleted by the system as the handle closed";
  const FolderLock again(folder.path());
  EXPECT_EQ(again.state(), FolderLock::State::kHeld);
}

// A lock file left by a machine that lost its power is taken over; a folder of that name is
// neither used nor deleted.
TEST(FolderLockWindowsTest, TakesOverALeftLockFileAndRefusesAFolderOfItsName) {
  TempFolder folder;
  folder.write("VESTIBAR.LCK", "");
  {
    const FolderLock lock(folder.path());
    EXPECT_EQ(lock.state(), FolderLock::State::kHeld);
  }
  EXPECT_FALSE(folder.has("VESTIBAR.LCK"));
  std::filesystem::create_directory(folder / "VESTIBAR.LCK");
  const FolderLock lock(folder.path());
  EXPECT_EQ(lock.state(), FolderLock::State::kFailed);
  EXPECT_NE(lock.reason().find("VESTIBAR.LCK"), std::string::npos) << lock.reason();
  EXPECT_TRUE(std::filesystem::is_directory(folder / "VESTIBAR.LCK"));
}

// The new name is replaced in one step, a read-only file under it too (as POSIX rename does),
// and an open file of this program can be renamed as well.
TEST(RenameWindowsTest, ReplacesTheNewNameWhateverStandsThere) {
  TempFolder folder;
  folder.write("VESTIBAR.DOC", "new");
  folder.write("VESTIBAR.SIK", "older backup");
  SetFileAttributesW((folder / "VESTIBAR.SIK").c_str(), FILE_ATTRIBUTE_READONLY);
  renameFile(folder / "VESTIBAR.DOC", folder / "VESTIBAR.SIK");
  EXPECT_EQ(folder.names(), std::set<std::string>{"VESTIBAR.SIK"});
  EXPECT_EQ(folder.read("VESTIBAR.SIK"), "new");

  folder.write("VESTIBAR.RUN", "an earlier mark");
  OutputFile mark(folder / "VESTIBAR.TMP");
  mark.write("a complete new mark");
  mark.flush();
  mark.renameTo(folder / "VESTIBAR.RUN");
  mark.write(", and more");
  mark.close();
  EXPECT_EQ(folder.read("VESTIBAR.RUN"), "a complete new mark, and more");
  EXPECT_FALSE(folder.has("VESTIBAR.TMP"));
}

// A virus scanner or an indexer holds a file for a moment: the rename waits for it.
TEST(RenameWindowsTest, WaitsBrieflyForAFileThatSomeoneElseHolds) {
  TempFolder folder;
  folder.write("VESTIBAR.DOC", "new");
  folder.write("VESTIBAR.SIK", "older backup");
  const HANDLE held = holdWithoutSharing(folder / "VESTIBAR.SIK");
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  std::thread scanner([held] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    CloseHandle(held);
  });
  const std::string failure =
      failureOf([&] { renameFile(folder / "VESTIBAR.DOC", folder / "VESTIBAR.SIK"); });
  scanner.join();
  EXPECT_EQ(failure, "no failure");
  EXPECT_EQ(folder.read("VESTIBAR.SIK"), "new");
}

// _wstat gives every file the inode 0; the number on the volume tells files apart.
TEST(FileFactsWindowsTest, TwoFilesNeverShareAnIdentityAndARenamedOneKeepsIt) {
  TempFolder folder;
  folder.write("KESTAL.LOG", "one");
  folder.write("VORN.LOG", "two");
  const FileFacts first = factsOf(folder / "KESTAL.LOG");
  EXPECT_NE(first.identity, factsOf(folder / "VORN.LOG").identity);
  EXPECT_EQ(first.identity.text().find(' '), std::string::npos);
  renameFile(folder / "KESTAL.LOG", folder / "VESTIBAR.DOC");
  EXPECT_EQ(factsOf(folder / "VESTIBAR.DOC").identity, first.identity);
  EXPECT_TRUE(sameFile(folder / "VESTIBAR.DOC", folder / "VESTIBAR.DOC"));
  EXPECT_FALSE(sameFile(folder / "VESTIBAR.DOC", folder / "VORN.LOG"));
  EXPECT_FALSE(sameFile(folder / "VESTIBAR.DOC", folder / "MISSING.LOG"));
}

// The read-only attribute stands for permission bits without a write bit: it is read as 0444 and
// given to a file made with such bits; a read-only file is deleted as POSIX deletes it.
TEST(PermissionsWindowsTest, TheReadOnlyAttributeStandsForTheBitsWithoutWriting) {
  TempFolder folder;
  folder.write("VORNVM.LOG", "voice mail");
  EXPECT_EQ(factsOf(folder / "VORNVM.LOG").permissions, 0666u);
  SetFileAttributesW((folder / "VORNVM.LOG").c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(factsOf(folder / "VORNVM.LOG").permissions, 0444u);

  OutputFile::Options readOnly;
  readOnly.permissions = factsOf(folder / "VORNVM.LOG").permissions;
  OutputFile copy(folder / "KESTAL.LOG", readOnly);
  copy.write("voice mail");
  copy.close();
  EXPECT_EQ(folder.read("KESTAL.LOG"), "voice mail");
  EXPECT_TRUE(isReadOnly(folder / "KESTAL.LOG"));
  OutputFile::Options options;
  options.permissions = 0640;
  OutputFile document(folder / "VESTIBAR.DOC", options);
  document.write("written");
  document.close();
  EXPECT_FALSE(isReadOnly(folder / "VESTIBAR.DOC"));

  EXPECT_EQ(removeIfStill(folder / "KESTAL.LOG", factsOf(folder / "KESTAL.LOG")),
            Removal::kRemoved);
  EXPECT_FALSE(folder.has("KESTAL.LOG"));
}

// Windows error codes come out in the words the POSIX build gives, naming the file; a file that
// another program holds open, which only Windows has, is reported in words of its own.
TEST(ErrorsWindowsTest, ReportsReadAsOnPosixSystems) {
  TempFolder folder;
  folder.write("VESTIBAR.DOC", "document");
  folder.write("VORNIN.LOG", "fax log");
  folder.write("KESTAL.LOG", "voice log");
  folder.write("VESTIBAR.SIK", "backup");
  const HANDLE held = holdWithoutSharing(folder / "VESTIBAR.DOC");
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const HANDLE heldLog = holdWithoutSharing(folder / "VORNIN.LOG");
  const HANDLE heldBackup = holdWithoutSharing(folder / "VESTIBAR.SIK");
  struct Case {
    const char* name;
    std::function<void()> action;
    std::string report;
  };
  const std::vector<Case> cases = {
      {"a missing log", [&] { InputFile log(folder / "VORN.LOG"); },
       "VORN.LOG: cannot open for reading: No such file or directory"},
      {"a missing folder", [&] { OutputFile file(folder / "MISSING" / "VESTIBAR.TMP"); },
       "VESTIBAR.TMP: cannot create: No such file or directory"},
      {"a document held by another program", [&] { InputFile document(folder / "VESTIBAR.DOC"); },
       "VESTIBAR.DOC is open in another program (Word?); close it there and run again"},
      {"a log held by another program", [&] { InputFile log(folder / "VORNIN.LOG"); },
       "VORNIN.LOG is open in another program; close it there and run again"},
      {"the backup held by another program",
       [&] { renameFile(folder / "KESTAL.LOG", folder / "VESTIBAR.SIK"); },
       "VESTIBAR.SIK is open in another program; close it there and run again"},
      {"a document held while it is renamed",
       [&] { renameFile(folder / "VESTIBAR.DOC", folder / "VESTIBAR.TMP"); },
       "VESTIBAR.DOC is open in another program (Word?); close it there and run again"},
      {"a file made where one stands", [&] { OutputFile file(folder / "VESTIBAR.DOC"); },
       "VESTIBAR.DOC: another file stands under this name now, put there while the run was going "
       "on (by another program?), so the run stopped; if that file is yours, keep it under another "
       "name, then delete VESTIBAR.DOC and run again"},
  };
  for (const Case& c : cases) EXPECT_EQ(failureOf(c.action), c.report) << c.name;
  CloseHandle(held);
  CloseHandle(heldLog);
  CloseHandle(heldBackup);
}

}  // namespace
}  // namespace vestibar
