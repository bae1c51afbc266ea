// What files.h promises where only a POSIX system can show it: named pipes, the umask, the disk
// blocks a file takes.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "host/files/files.h"
#include "host/files/test_folder.h"

namespace vestibar {
namespace {

using testing::failureOf;
using testing::FileSizeLimit;
using testing::patternBytes;
using testing::readBytes;
using testing::TempFolder;

// Opening a named pipe must neither wait for a writer nor read from it.
TEST(InputFilePosixTest, RefusesANamedPipeWithoutWaitingForIt) {
  TempFolder folder;
  ASSERT_EQ(mkfifo((folder.path() / "PIPE.LOG").c_str(), 0600), 0);
  const std::string message = "PIPE.LOG: cannot open for reading: Not a regular file";
  EXPECT_EQ(failureOf([&] { InputFile file(folder.path() / "PIPE.LOG"); }), message);
  EXPECT_EQ(failureOf([&] { readWholeFile(folder.path() / "PIPE.LOG"); }), message);
  EXPECT_EQ(failureOf([&] { MappedFile file(folder.path() / "PIPE.LOG"); }), message);
}

// A report names a folder by its whole path, without the closing slash that "." or "dir/" gives.
TEST(ShownFolderPosixTest, IsTheWholePathWithoutAClosingSlash) {
  TempFolder folder;
  const std::string whole = std::filesystem::absolute(folder.path()).lexically_normal().string();
  ASSERT_NE(whole.back(), '/');
  for (const std::filesystem::path& path :
       {folder.path(), folder.path() / ".", folder.path() / "", folder.path() / "x" / ".."}) {
    EXPECT_EQ(shownFolder(path), whole) << path;
  }
  EXPECT_EQ(shownFolder("/"), "/");
}

// Under a mask that allows everything, the file is open to everyone to read and write, as the
// files a shell makes are; under the usual mask of 022, to its owner to write.
TEST(OutputFilePosixTest, CreatesTheFileForEveryoneTheMaskAllows) {
  const mode_t saved = umask(0);
  for (const mode_t mask : {mode_t{0}, mode_t{022}, mode_t{077}}) {
    TempFolder folder;
    umask(mask);
    OutputFile file(folder.path() / "VESTIBAR.TMP");
    file.close();
    umask(0);
    struct stat status;
    ASSERT_EQ(stat((folder.path() / "VESTIBAR.TMP").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0666 & ~mask) << "under the mask " << mask;
  }
  umask(saved);
}

// An allocation changes neither the size nor the bytes, and what is not written is given back,
// at close and when a failure ends the run before it.
TEST(OutputFilePosixTest, RoomSetAsideChangesNothingAndWhatIsNotWrittenIsGivenBack) {
  for (const bool closed : {true, false}) {
    SCOPED_TRACE(closed ? "closed" : "left by a failure");
    TempFolder folder;
    const std::filesystem::path path = folder.path() / "VESTIBAR.TMP";
    const std::string bytes = patternBytes(5000);
    const auto statusOf = [&] {
      struct stat status;
      EXPECT_EQ(::stat(path.c_str(), &status), 0);
      return status;
    };
    {
      OutputFile file(path);
      file.write(std::string_view(bytes).substr(0, 1000));
      file.reserve(8 << 20);
      EXPECT_EQ(statusOf().st_size, 0) << "the written bytes are still in the buffer";
      file.flush();
      EXPECT_EQ(statusOf().st_size, 1000) << "the allocation is no part of the file";
      file.write(std::string_view(bytes).substr(1000));
      if (closed) file.close();
    }
    EXPECT_EQ(readBytes(path), bytes);
    EXPECT_LT(statusOf().st_blocks * 512, 1 << 20) << "the room not written is given back";
  }
}

}  // namespace
}  // namespace vestibar
