/*
 * Answers questions about paths and changes folder entries through direct POSIX calls, keeping no
 * state between calls. Where absence is an expected answer it comes back as a plain value (0,
 * false or kAbsent), while other errors go to the failure helpers with a display name and errno.
 * Most probes follow links; kindOf, checkWritable and mayReplace look at the last name itself.
 * freeRoomOf, mayReplace and sameFile report no failure and fall back to a default answer.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>

#include "host/fatal_error.h"
#include "host/files.h"
#include "host/system_file.h"

// What files.h does with names rather than open files, on POSIX systems.

namespace vestibar {
namespace {

FileKind kindOfMode(mode_t mode) {
  return S_ISREG(mode)   ? FileKind::kRegular
         : S_ISLNK(mode) ? FileKind::kSymbolicLink
         : S_ISDIR(mode) ? FileKind::kFolder
                         : FileKind::kOther;
}

}  // namespace

std::string shownFolder(const std::filesystem::path& folder) {
  // Normalizing works on the text alone: "/a/b/." becomes "/a/b/", which then loses its slash. The
  // size test keeps the root "/" whole.
  std::string shown = std::filesystem::absolute(folder).lexically_normal().string();
  if (shown.size() > 1 && shown.back() == '/') shown.pop_back();
  return shown;
}

std::int64_t probeSize(const std::filesystem::path& path) {
  struct stat status;
  if (::stat(path.c_str(), &status) != 0) {
    if (errno == ENOENT) return 0;
    failFileOperation(displayName(path), "open", errno);
  }
  if (!S_ISREG(status.st_mode))
    failNotRegular(displayName(path), "open", kindOfMode(status.st_mode));
  return static_cast<std::int64_t>(status.st_size);
}

bool fileExists(const std::filesystem::path& path) {
  struct stat status;
  if (::stat(path.c_str(), &status) == 0) return true;
  if (errno == ENOENT || errno == ENOTDIR) return false;
  failFileOperation(displayName(path), "open", errno);
}

FileKind kindOf(const std::filesystem::path& path) {
  struct stat status;
  if (::lstat(path.c_str(), &status) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return FileKind::kAbsent;
    failFileOperation(displayName(path), "examine", errno);
  }
  return kindOfMode(status.st_mode);
}

// Opened without following a link and without waiting for the reader of a pipe, then closed.
void checkWritable(const std::filesystem::path& path) {
  // Built before the open, so that nothing runs between a failed open and the reading of errno.
  const std::string name = displayName(path);
  int descriptor;
  do {
    descriptor = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0 && errno == ELOOP) failSymbolicLink(name);
  if (descriptor < 0) failFileOperation(name, "open for writing", errno);
  // An interrupted close is neither repeated nor reported: the descriptor may already be released,
  // and its number may belong to another file.
  if (::close(descriptor) != 0 && errno != EINTR) failFileOperation(name, "close", errno);
}

void checkFolderWritable(const std::filesystem::path& folder) {
  if (::access(folder.c_str(), W_OK | X_OK) == 0) return;
  const int error = errno;
  failFileOperation(shownFolder(folder), "write in this folder", error);
}

void renameName(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) {
    failFileOperation(displayName(from), "rename to " + displayName(to), errno);
  }
}

void syncNames(const std::filesystem::path& folder) {
  int descriptor;
  do {
    descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (descriptor < 0 && errno == EINTR);
  // A failed open takes the same path as a failed fsync. errno is saved next because close may
  // overwrite it.
  int result = descriptor < 0 ? -1 : ::fsync(descriptor);
  const int error = errno;
  if (descriptor >= 0) ::close(descriptor);
  // EINVAL means that this kind of file cannot be synced and EROFS that the file system is
  // read-only; neither counts as a failure here.
  if (result != 0 && error != EINVAL && error != EROFS) {
    failFileOperation(shownFolder(folder), "write to the disk", error);
  }
}

// A file system that keeps no count of its files (btrfs, say) tells 0 of them in all.
FreeRoom freeRoomOf(const std::filesystem::path& folder) {
  struct statvfs status;
  if (::statvfs(folder.c_str(), &status) != 0) return {};
  FreeRoom room;
  // Widened before multiplying, so the product is taken in 64 bits: 1000 blocks of 4096 bytes give
  // 4096000.
  room.bytes = static_cast<std::uint64_t>(status.f_bavail) * status.f_frsize;
  if (status.f_files != 0) room.files = static_cast<std::uint64_t>(status.f_favail);
  return room;
}

// The rule of the sticky bit: root, the file's owner and the folder's owner may.
bool mayReplace(const std::filesystem::path& path) {
  struct stat folder;
  struct stat file;
  // A bare name such as "a.log" has no parent path and stands in the current folder.
  const std::filesystem::path parent = path.has_parent_path() ? path.parent_path() : ".";
  if (::stat(parent.c_str(), &folder) != 0 || (folder.st_mode & S_ISVTX) == 0) return true;
  // lstat, because replacing a name acts on a link itself, so the link's owner counts and not its
  // target's.
  if (::lstat(path.c_str(), &file) != 0) return true;
  const uid_t user = ::geteuid();
  return user == 0 || file.st_uid == user || folder.st_uid == user;
}

void removeName(const std::filesystem::path& path, std::string_view operation) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    failFileOperation(displayName(path), operation, errno);
  }
}

bool sameFile(const std::filesystem::path& first, const std::filesystem::path& second) {
  struct stat firstStatus;
  struct stat secondStatus;
  // Inode numbers are unique only within one device, so both must match. If either name cannot be
  // examined, the answer is false.
  return ::stat(first.c_str(), &firstStatus) == 0 && ::stat(second.c_str(), &secondStatus) == 0 &&
         firstStatus.st_dev == secondStatus.st_dev && firstStatus.st_ino == secondStatus.st_ino;
}

}  // namespace vestibar
