// What output_target.h promises where only a POSIX system can show it: named pipes, devices,
// sockets and symbolic links under the output's name, permission bits, owners and the umask, and
// unprivileged users (root passes every permission check, so those tests drop to one in a child
// process).

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "host/files/change_hook.h"
#include "host/files/test_folder.h"
#include "host/output/output_target.h"
#include "host/streams/test_pipe_reader_posix.h"

namespace vestibar {
namespace {

namespace fs = std::filesystem;

using testing::failureOf;
using testing::patternBytes;
using testing::PipeReader;
using testing::readBytes;
using testing::TempFolder;

constexpr uid_t kNobody = 65534;

bool isRoot() { return ::geteuid() == 0; }

struct stat statusOf(const fs::path& path) {
  struct stat status;
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return status;
}

// Runs `body` in a child process, as the unprivileged user where the tests run as root, with its
// own umask; gives what `body` found wrong ("" for nothing), or why the child could not run it.
std::string inChildAsNobody(const TempFolder& folder, mode_t mask,
                            const std::function<std::string()>& body) {
  if (isRoot()) {
    EXPECT_EQ(::chown(folder.path().c_str(), kNobody, kNobody), 0);
  }
  int report[2];
  if (::pipe(report) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(report[0]);
    ::umask(mask);
    if (isRoot() &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
      ::_exit(99);
    }
    std::string problems;
    try {
      problems = body();
    } catch (const std::exception& failure) {
      problems = std::string("unexpected failure: ") + failure.what();
    }
    if (::write(report[1], problems.data(), problems.size()) < 0) ::_exit(98);
    ::_exit(0);
  }
  ::close(report[1]);
  std::string problems;
  char buffer[4096];
  for (ssize_t count; (count = ::read(report[0], buffer, sizeof buffer)) > 0;) {
    problems.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(report[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return "the child ended with status " + std::to_string(status);
  }
  return problems;
}

// Makes a socket stand under the name, as a program that listens there leaves one.
void makeSocket(const fs::path& path) {
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  struct sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.string().size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, path.c_str());
  EXPECT_EQ(::bind(listener, reinterpret_cast<const struct sockaddr*>(&address), sizeof address),
            0);
  ::close(listener);
}

// What -o refuses stays as it stands when written all the same: a symbolic link (and the file it
// leads to), a folder, a socket, a block device of the test's own (root only).
TEST(OutputTargetPosixTest, WhatIsNoFileDeviceOrPipeIsNeverWrittenNorRemoved) {
  struct Case {
    std::string name;
    std::function<void(const TempFolder&)> make;
    FileKind kind;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"a symbolic link to a file",
       [](const TempFolder& folder) { fs::create_symlink("victim", folder / "OUT"); },
       FileKind::kSymbolicLink, "it is now a symbolic link"},
      {"a symbolic link to nothing",
       [](const TempFolder& folder) { fs::create_symlink("nothing", folder / "OUT"); },
       FileKind::kSymbolicLink, "it is now a symbolic link"},
      {"a folder", [](const TempFolder& folder) { fs::create_directory(folder / "OUT"); },
       FileKind::kFolder, "it is now a folder"},
      {"a socket", [](const TempFolder& folder) { makeSocket(folder / "OUT"); },
       FileKind::kSocket, "it is now a socket"},
      {"a block device",
       [](const TempFolder& folder) {
         ASSERT_EQ(::mknod((folder / "OUT").c_str(), S_IFBLK | 0600, makedev(7, 0)), 0);
       },
       FileKind::kBlockDevice, "it is now a block device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.kind == FileKind::kBlockDevice && !isRoot()) continue;
    TempFolder folder;
    folder.write("victim", "the victim's bytes");
    c.make(folder);
    const struct stat before = statusOf(folder / "OUT");
    OutputTarget target(folder / "OUT");
    EXPECT_EQ(target.kind(), c.kind);
    EXPECT_EQ(failureOf([&] { target.write("bytes"); }),
              (folder / "OUT").string() + ": cannot open for writing: " + c.reason);
    EXPECT_NO_THROW(target.finish());
    const struct stat after = statusOf(folder / "OUT");
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(folder.read("victim"), "the victim's bytes");
    EXPECT_EQ(folder.names(), (std::set<std::string>{"OUT", "victim"}));
  }
}

// A named pipe is written as a shell's ">" writes it, to a reader that takes the bytes as they
// come: more of them than the pipe holds at once.
TEST(OutputTargetPosixTest, NamedPipeIsWrittenAsItStands) {
  TempFolder folder;
  const fs::path pipe = folder / "calls.pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string bytes = patternBytes(1 << 20);
  TempFolder elsewhere;
  PipeReader reader(pipe, elsewhere / "received");
  {
    OutputTarget target(pipe);
    EXPECT_EQ(target.kind(), FileKind::kNamedPipe);
    target.write(std::string_view(bytes).substr(0, 1000));
    target.write(std::string_view(bytes).substr(1000));
    target.finish();
  }
  EXPECT_EQ(reader.received(), bytes);
  EXPECT_TRUE(S_ISFIFO(statusOf(pipe).st_mode));
  EXPECT_EQ(folder.names(), std::set<std::string>{"calls.pipe"});
}

// A node of the null device's numbers, made by the test in its own folder: written into, and
// still that device afterwards.
TEST(OutputTargetPosixTest, CharacterDeviceIsWrittenAsItStands) {
  if (!isRoot()) GTEST_SKIP() << "only root makes a device node";
  TempFolder folder;
  const fs::path device = folder / "null";
  ASSERT_EQ(::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
  const struct stat before = statusOf(device);
  {
    OutputTarget target(device);
    EXPECT_EQ(target.kind(), FileKind::kCharacterDevice);
    target.write(patternBytes(100000));
    target.finish();
  }
  const struct stat after = statusOf(device);
  EXPECT_TRUE(S_ISCHR(after.st_mode));
  EXPECT_EQ(after.st_rdev, makedev(1, 3));
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(folder.names(), std::set<std::string>{"null"});
}

// What the target found when it was made may change before its first write and before it
// replaces the file: a symbolic link planted then is neither followed nor replaced, a named
// pipe not replaced, and the scratch file goes.
TEST(OutputTargetPosixTest, ThreatPlantedAfterTheTargetWasMadeIsRefused) {
  TempFolder folder;
  folder.write("victim", "the victim's bytes");
  folder.write("calls.csv", "old bytes");
  const std::string name = (folder / "calls.csv").string();
  {
    OutputTarget target(folder / "calls.csv");
    fs::remove(folder / "calls.csv");
    fs::create_symlink("victim", folder / "calls.csv");
    EXPECT_EQ(failureOf([&] { target.write("bytes"); }),
              name + ": cannot open for writing: it is now a symbolic link");
  }
  EXPECT_TRUE(fs::is_symlink(folder / "calls.csv"));
  fs::remove(folder / "calls.csv");
  {
    folder.write("calls.csv", "old bytes");
    OutputTarget target(folder / "calls.csv");
    target.write("bytes");
    fs::remove(folder / "calls.csv");
    ASSERT_EQ(::mkfifo((folder / "calls.csv").c_str(), 0600), 0);
    EXPECT_EQ(failureOf([&] { target.finish(); }),
              name + ": cannot open for writing: it is now a named pipe");
  }
  EXPECT_TRUE(S_ISFIFO(statusOf(folder / "calls.csv").st_mode));
  EXPECT_EQ(folder.read("victim"), "the victim's bytes");
  EXPECT_EQ(folder.names(), (std::set<std::string>{"calls.csv", "victim"}));
}

// What the change hook plants, once, right before the change it is set for: the moment between
// the look at what stands under the name and the opening.
std::function<void()> plantBeforeWrite;
void plantAtWrite(Change change, const fs::path&) {
  if (change != Change::kWrite || !plantBeforeWrite) return;
  const std::function<void()> plant = std::move(plantBeforeWrite);
  plantBeforeWrite = nullptr;
  plant();
}

// A named pipe that is replaced between the look at it and its opening, by a regular file, a
// symbolic link or a folder, is not written through: the file keeps its bytes, the file that the
// link leads to its own.
TEST(OutputTargetPosixTest, ThreatPlantedBetweenTheLookAndTheOpeningIsRefused) {
  struct Case {
    std::string name;
    std::function<void(const TempFolder&)> make;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"a regular file", [](const TempFolder& folder) { folder.write("OUT", "the file's bytes"); },
       "it is now a regular file"},
      {"a symbolic link",
       [](const TempFolder& folder) { fs::create_symlink("victim", folder / "OUT"); },
       "Too many levels of symbolic links"},
      {"a folder", [](const TempFolder& folder) { fs::create_directory(folder / "OUT"); },
       "Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    folder.write("victim", "the victim's bytes");
    ASSERT_EQ(::mkfifo((folder / "OUT").c_str(), 0600), 0);
    OutputTarget target(folder / "OUT");
    EXPECT_EQ(target.kind(), FileKind::kNamedPipe);
    plantBeforeWrite = [&] {
      fs::remove(folder / "OUT");
      c.make(folder);
    };
    setChangeHook(plantAtWrite);
    const std::string failure = failureOf([&] { target.write("bytes"); });
    setChangeHook(nullptr);
    EXPECT_EQ(failure, (folder / "OUT").string() + ": cannot open for writing: " + c.reason);
    EXPECT_FALSE(plantBeforeWrite) << "planted";
    EXPECT_EQ(folder.read("victim"), "the victim's bytes");
    if (fs::is_regular_file(fs::symlink_status(folder / "OUT"))) {
      EXPECT_EQ(folder.read("OUT"), "the file's bytes");
    }
    EXPECT_EQ(folder.names(), (std::set<std::string>{"OUT", "victim"}));
  }
}

// Standard input is known by the file open on it, whatever its name; the test puts a file of its
// own there for a moment.
TEST(OutputTargetPosixTest, StandardInputIsKnownByTheFileOpenOnIt) {
  TempFolder folder;
  folder.write("VESTIBAR.DOC", "document");
  folder.write("OTHER.DOC", "document");
  fs::create_hard_link(folder / "VESTIBAR.DOC", folder / "SECOND.DOC");
  const int saved = ::dup(STDIN_FILENO);
  const int file = ::open((folder / "VESTIBAR.DOC").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(file, 0);
  ASSERT_EQ(::dup2(file, STDIN_FILENO), STDIN_FILENO);
  const bool itself = OutputTarget(folder / "VESTIBAR.DOC").isStandardInput();
  const bool second = OutputTarget(folder / "SECOND.DOC").isStandardInput();
  const bool other = OutputTarget(folder / "OTHER.DOC").isStandardInput();
  ::dup2(saved, STDIN_FILENO);
  ::close(saved);
  ::close(file);
  EXPECT_TRUE(itself);
  EXPECT_TRUE(second);
  EXPECT_FALSE(other);
}

// The scratch file is made exclusively: a name already taken, by a file or by a symbolic link,
// is left as it is and the link not followed.
TEST(OutputTargetPosixTest, ScratchFileIsMadeExclusivelyAndThroughNoLink) {
  TempFolder folder;
  folder.write("taken", "taken bytes");
  fs::create_symlink("leads-nowhere", folder / "link");
  const TargetFacts none;
  EXPECT_FALSE(createScratchFile(folder / "taken", "calls.csv", none));
  EXPECT_FALSE(createScratchFile(folder / "link", "calls.csv", none));
  EXPECT_EQ(folder.read("taken"), "taken bytes");
  EXPECT_EQ(folder.names(), (std::set<std::string>{"link", "taken"}));
}

// The new file takes the old one's permission bits, 0777 only; a file that did not exist gets
// those that the umask allows. As an unprivileged user, whose bits are all the system asks.
TEST(OutputTargetPosixTest, NewFileKeepsTheOldPermissionBitsOrTakesTheUmasks) {
  struct Case {
    std::optional<mode_t> before;
    mode_t mask;
    mode_t after;
  };
  const std::vector<Case> cases = {
      {0640, 022, 0640},         {0600, 022, 0600},       {0604, 077, 0604},
      {0444, 022, 0444},         {0000, 022, 0000},       {04755, 022, 0755},
      {02750, 022, 0750},        {01777, 022, 0777},      {std::nullopt, 022, 0644},
      {std::nullopt, 027, 0640}, {std::nullopt, 0, 0666},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << std::oct << "before " << c.before.value_or(07777) << ", umask " << c.mask);
    TempFolder folder;
    const fs::path path = folder / "calls.csv";
    const std::string problems = inChildAsNobody(folder, c.mask, [&]() -> std::string {
      if (c.before) {
        testing::writeBytes(path, "old bytes");
        if (::chmod(path.c_str(), *c.before) != 0) return "cannot set the bits";
      }
      OutputTarget target(path);
      target.write("new bytes");
      target.finish();
      struct stat status;
      if (::stat(path.c_str(), &status) != 0) return "no file";
      if ((status.st_mode & 07777) != c.after) {
        return "bits " + std::to_string(status.st_mode & 07777) + ", not " +
               std::to_string(c.after);
      }
      return "";
    });
    EXPECT_EQ(problems, "");
    EXPECT_EQ(folder.names(), std::set<std::string>{"calls.csv"});
  }
}

// Root replaces another user's file with one that is still that user's, in that user's group.
TEST(OutputTargetPosixTest, RootKeepsTheOwnerAndTheGroupOfTheOldFile) {
  if (!isRoot()) GTEST_SKIP() << "only root gives a file to another user";
  TempFolder folder;
  folder.write("calls.csv", "old bytes");
  ASSERT_EQ(::chown((folder / "calls.csv").c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(::chmod((folder / "calls.csv").c_str(), 0640), 0);
  OutputTarget target(folder / "calls.csv");
  target.write("new bytes");
  target.finish();
  const struct stat status = statusOf(folder / "calls.csv");
  EXPECT_EQ(status.st_uid, kNobody);
  EXPECT_EQ(status.st_gid, kNobody);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
}

// A user who may write the file but not its folder cannot replace it: the failure names the
// folder, where the new file could not be made, and what to do, and the file keeps its bytes.
TEST(OutputTargetPosixTest, FolderThatCannotBeWrittenLeavesTheFileAsItWas) {
  TempFolder folder;
  folder.write("calls.csv", "old bytes");
  ::chmod((folder / "calls.csv").c_str(), 0666);
  const std::string problems = inChildAsNobody(folder, 022, [&]() -> std::string {
    if (::chmod(folder.path().c_str(), 0555) != 0) return "cannot close the folder";
    OutputTarget target(folder / "calls.csv");
    const std::string failure = failureOf([&] { target.write("new bytes"); });
    if (failure != folder.path().string() + ": cannot write in this folder: Permission denied" +
                       std::string(kUnwritableFolderHint)) {
      return failure;
    }
    return "";
  });
  ::chmod(folder.path().c_str(), 0755);
  EXPECT_EQ(problems, "");
  EXPECT_EQ(folder.read("calls.csv"), "old bytes");
  EXPECT_EQ(folder.names(), std::set<std::string>{"calls.csv"});
}

}  // namespace
}  // namespace vestibar
