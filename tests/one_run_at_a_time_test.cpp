// The built program in a folder that another process has locked, and beside a planted link: it
// changes nothing and says why in one line.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>

#include "binary_harness.h"

namespace vestibar::binary_test {
namespace {

// Holds the lock a run takes, as a second run would, for as long as the object lives.
class HeldFolderLock {
 public:
  explicit HeldFolderLock(const fs::path& folder)
      : descriptor_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    EXPECT_GE(descriptor_, 0);
    EXPECT_EQ(::flock(descriptor_, LOCK_EX | LOCK_NB), 0);
  }
  ~HeldFolderLock() { ::close(descriptor_); }
  HeldFolderLock(const HeldFolderLock&) = delete;
  HeldFolderLock& operator=(const HeldFolderLock&) = delete;

 private:
  int descriptor_;
};

TEST(BinaryOneRunAtATimeTest, RunInALockedFolderEndsAtOnceAndChangesNothing) {
  for (const FileSet& logs : {logs223(), logs300()}) {
    SCOPED_TRACE(::testing::PrintToString(namesOf(logs)));
    TempFolder folder;
    const FileSet before = with(logs, {{"VESTIBAR.DOC", "MY OLD DOCUMENT\r\n"}});
    writeFiles(folder.path(), before);
    {
      const HeldFolderLock lock(folder.path());
      const RunResult result = runVestibar(folder);
      EXPECT_EQ(result.exitStatus, 1) << result;
      EXPECT_EQ(result.err, "vestibar: another vestibar run is converting in this folder\n")
          << result;
      expectFiles(folder.path(), before);
    }
    const RunResult later = runVestibar(folder);
    EXPECT_EQ(later.exitStatus, 0) << "the lock went with its holder\n" << later;
  }
}

TEST(BinaryOneRunAtATimeTest, PlantedLinkIsRefusedAndItsTargetStaysAsItWas) {
  TempFolder outside;
  writeFile(outside / "precious", "a file outside the folder");
  for (const char* name : {"VESTIBAR.DOC", "VESTIBAR.SIK", "VESTIBAR.TMP"}) {
    SCOPED_TRACE(name);
    TempFolder folder;
    writeFiles(folder.path(), logs223());
    fs::create_symlink(outside / "precious", folder / name);
    const RunResult result = runVestibar(folder);
    expectReportNaming(result, name);
    EXPECT_NE(result.err.find("symbolic link"), std::string::npos) << result;
    EXPECT_EQ(readFile(outside / "precious"), "a file outside the folder");
    EXPECT_TRUE(fs::is_symlink(folder / name));
  }
}

}  // namespace
}  // namespace vestibar::binary_test
