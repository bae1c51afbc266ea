#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <iterator>

#include "host/file_releaser.h"
#include "host/test_folder.h"

namespace vestibar {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

std::ptrdiff_t openDescriptors() {
  return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
}

// A regular file is held while its name goes, and closed once released; what is no regular file
// of its own (a link, a pipe, which is never waited for, a name for nothing) is not held.
TEST(FileReleaserPosixTest, HoldsRegularFilesUntilTheyAreReleasedAndNothingElse) {
  TempFolder folder;
  folder.write("KESTAL.LOG", std::string(100000, 'k'));
  fs::create_symlink(folder / "KESTAL.LOG", folder / "LINK");
  ASSERT_EQ(::mkfifo((folder / "PIPE").c_str(), 0600), 0);
  const std::ptrdiff_t before = openDescriptors();
  {
    FileReleaser releaser;
    for (const char* name : {"LINK", "PIPE", "MISSING"}) releaser.hold(folder / name);
    EXPECT_EQ(openDescriptors(), before);
    releaser.hold(folder / "KESTAL.LOG");
    EXPECT_EQ(openDescriptors(), before + 1);
    fs::remove(folder / "KESTAL.LOG");
    releaser.release();
  }
  EXPECT_EQ(openDescriptors(), before) << "every file held is closed once the releaser goes";
}

}  // namespace
}  // namespace vestibar
