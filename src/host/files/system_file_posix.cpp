// The files and the names of system_file.h on Linux, the one POSIX system the programs are built
// for: statx, fdatasync, fallocate, sync_file_range, copy_file_range and MAP_POPULATE are its own.

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <utility>

#include "host/fatal_error.h"
#include "host/files/system_file.h"
#include "host/files/system_handle_posix.h"

namespace vestibar {
namespace {

// The facts of the file that a statx() call gave.
FileFacts factsFrom(const struct statx& status) {
  FileFacts facts;
  facts.kind = kindOfMode(status.stx_mode);
  facts.identity = identityOf(status);
  facts.changed = timeText(status.stx_ctime);
  facts.size = static_cast<std::int64_t>(status.stx_size);
  facts.links = status.stx_nlink;
  // The mask drops the bits of the file type and keeps set-user-ID, set-group-ID and sticky: a
  // mode of 0100644 becomes 0644.
  facts.permissions = static_cast<unsigned>(status.stx_mode & 07777);
  return facts;
}

// The birth time is not among the basic facts, so it is asked for by name.
constexpr unsigned kFactsWanted = STATX_BASIC_STATS | STATX_BTIME;

}  // namespace

// O_NONBLOCK keeps the open of a named pipe from waiting for a writer, and O_NOCTTY a terminal from
// becoming the program's own before it is found to be no regular file; the pipe is then refused
// like every other file that is not a regular one.
SystemFile SystemFile::openForReading(const std::filesystem::path& path, const std::string& name,
                                      Links links) {
  // O_NOFOLLOW concerns the last part of the path alone; links among the folders above it are
  // still followed.
  const int noFollow = links == Links::kRefuse ? O_NOFOLLOW : 0;
  const int descriptor = openRetried(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | noFollow);
  if (descriptor < 0 && errno == ELOOP && noFollow != 0) failSymbolicLink(name);
  if (descriptor < 0) failFileOperation(name, "open for reading", errno);
  SystemFile file(SystemHandle(descriptor), name, 0);
  struct stat status;
  // The descriptor is examined, not the path, so the answer is about the file that was opened even
  // if its name has since gone to another.
  if (::fstat(descriptor, &status) != 0) failFileOperation(name, "open for reading", errno);
  if (!S_ISREG(status.st_mode))
    failNotRegular(name, "open for reading", kindOfMode(status.st_mode));
  // Only the open needed O_NONBLOCK. A failure to clear it is passed over, as the flag does not
  // change how a regular file is read.
  const int flags = ::fcntl(descriptor, F_GETFL);
  if (flags >= 0) ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
  file.sizeWhenOpened_ = static_cast<std::int64_t>(status.st_size);
  return file;
}

SystemFile SystemFile::openForReadingIfThere(const std::filesystem::path& path,
                                             const std::string& name) {
  // stat() follows links, so a link that leads nowhere counts as absent and gives a closed
  // SystemFile. After any other failure openForReading tries the path itself and reports what is
  // wrong.
  struct stat status;
  if (::stat(path.c_str(), &status) != 0 && errno == ENOENT) return SystemFile();
  return openForReading(path, name);
}

SystemFile SystemFile::create(const std::filesystem::path& path, const std::string& name,
                              std::optional<unsigned> permissions, unsigned withheld) {
  // A write beyond the file size limit raises SIGXFSZ, which by default ends the program; with the
  // signal ignored the write fails with EFBIG and can be reported.
  ignoreFileSizeSignal();
  // A file made by a run of root's from a set-user-ID program would run as root.
  const unsigned allowed = 0777 & ~withheld;
  // Set-user-ID, set-group-ID and sticky fall away here along with the withheld bits: 04755 with
  // 077 withheld becomes 0700.
  if (permissions) permissions = *permissions & allowed;
  const mode_t mode = permissions.value_or(0666 & allowed);
  // O_EXCL refuses any name already taken, even by a link that leads nowhere, so no existing file
  // is opened or cut.
  const int descriptor = openRetried(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
  if (descriptor < 0 && errno == ELOOP) failSymbolicLink(name);
  if (descriptor < 0 && errno == EEXIST) failNameTaken(name);
  if (descriptor < 0) failFileOperation(name, "create", errno);
  SystemFile file(SystemHandle(descriptor), name, 0);
  // The umask also cuts the mode given to open(): 0664 under a umask of 022 is created as 0644,
  // and fchmod() then makes it 0664. Without requested permissions the umask has the last word.
  if (permissions && ::fchmod(descriptor, *permissions) != 0) {
    failFileOperation(name, "create", errno);
  }
  return file;
}

// One successful read may give fewer bytes than asked for, so a caller that wants them all must
// call again until it gets 0, the end of the file.
std::size_t SystemFile::readSome(char* data, std::size_t size) {
  for (;;) {
    const ssize_t count = ::read(descriptorOf(handle_), data, size);
    if (count >= 0) return static_cast<std::size_t>(count);
    if (errno != EINTR) failFileOperation(name_, "read", errno);
  }
}

void SystemFile::writeAll(const char* data, std::size_t size) {
  writeAllThrough(handle_, name_, data, size);
}

void SystemFile::writeAllQuietly(const char* data, std::size_t size) noexcept {
  while (size > 0) {
    const ssize_t count = ::write(descriptorOf(handle_), data, size);
    if (count < 0 && errno == EINTR) continue;
    // A count of 0 ends the loop too, since trying again might never get further. The caller is
    // not told how much was written.
    if (count <= 0) return;
    data += count;
    size -= static_cast<std::size_t>(count);
  }
}

std::int64_t SystemFile::position() const noexcept {
  // The result is -1 for a closed file and also for one that has no position, such as a pipe.
  return isOpen() ? ::lseek(descriptorOf(handle_), 0, SEEK_CUR) : -1;
}

void SystemFile::seekToStart() {
  if (::lseek(descriptorOf(handle_), 0, SEEK_SET) != 0) failFileOperation(name_, "write", errno);
}

void SystemFile::seekTo(std::int64_t offset) {
  // A seek beyond the end of the file succeeds, and the next read there gives 0 bytes. A negative
  // offset never reaches lseek(), so errno says nothing about it and EINVAL is passed instead.
  if (offset < 0 || ::lseek(descriptorOf(handle_), offset, SEEK_SET) != offset) {
    failFileOperation(name_, "read", offset < 0 ? EINVAL : errno);
  }
}

void SystemFile::cutAt(std::int64_t end) {
  int result = end < 0 ? -1 : 0;
  if (result == 0) {
    do {
      // ftruncate() leaves the position where it was: a caller that goes on writing at the new end
      // must seek there first, or a gap of zeros may follow the cut.
      result = ::ftruncate(descriptorOf(handle_), end);
    } while (result != 0 && errno == EINTR);
  }
  if (result != 0) {
    // The error is taken before the handle is closed, as closing may change errno. After a failed
    // cut the file is closed and cannot be used further.
    const int error = end < 0 ? EINVAL : errno;
    handle_.closeQuietly();
    failFileOperation(name_, "write", error);
  }
}

void SystemFile::cutAtQuietly(std::int64_t end) noexcept {
  static_cast<void>(::ftruncate(descriptorOf(handle_), end));
}

void SystemFile::allocate(std::uint64_t start, std::uint64_t size) noexcept {
  constexpr auto kLargestOffset = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
  // The last test subtracts because start + size could wrap around. With start at the largest
  // offset and a size of 1, 1 > 0 holds and nothing is asked for.
  if (size == 0 || start > kLargestOffset || size > kLargestOffset - start) return;
  // FALLOC_FL_KEEP_SIZE reserves room without changing the size that readers see. A file system
  // that cannot do this costs nothing but the hint.
  static_cast<void>(::fallocate(descriptorOf(handle_), FALLOC_FL_KEEP_SIZE,
                                static_cast<off_t>(start), static_cast<off_t>(size)));
}

void SystemFile::syncToDisk() { syncDataThrough(handle_, name_); }

void SystemFile::startWriteBack(std::uint64_t size) noexcept {
  // The range is the last size bytes before the position: at 10 MiB with a size of 4 MiB it starts
  // at 6 MiB. It therefore has to be called right after the write, before any seek.
  const off_t end = ::lseek(descriptorOf(handle_), 0, SEEK_CUR);
  if (end < 0 || static_cast<std::uint64_t>(end) < size) return;
  // This starts the writing and does not wait for it, nor does it write the file's metadata, so it
  // does not replace syncToDisk.
  static_cast<void>(::sync_file_range(descriptorOf(handle_), end - static_cast<off_t>(size),
                                      static_cast<off_t>(size), SYNC_FILE_RANGE_WRITE));
}

FileFacts SystemFile::facts() const {
  struct statx status;
  // The empty path with AT_EMPTY_PATH asks about the descriptor itself. For a closed file statx()
  // is not called, so EBADF is supplied below in place of errno.
  if (!isOpen() || ::statx(descriptorOf(handle_), "", AT_EMPTY_PATH, kFactsWanted, &status) != 0) {
    failFileOperation(name_, "examine", isOpen() ? errno : EBADF);
  }
  return factsFrom(status);
}

void SystemFile::close() {
  // Some file systems, NFS among them, report a failed write only at the close, so its result
  // matters for written files.
  if (!handle_.close()) failFileOperation(name_, "close", errno);
}

std::uint64_t SystemFile::copyInSystemTo(SystemFile& output, std::uint64_t limit) noexcept {
  std::uint64_t copied = 0;
  while (copied < limit) {
    const std::uint64_t chunk = std::min<std::uint64_t>(limit - copied, 1 << 30);
    // The null offsets make the call use and move the positions of both files. When it stops
    // early, because the file systems do not support it or the input has ended, a plain copy can
    // go on from there with the bytes not yet counted.
    const ssize_t count =
        ::copy_file_range(descriptorOf(handle_), nullptr, descriptorOf(output.handle_), nullptr,
                          static_cast<std::size_t>(chunk), 0);
    if (count > 0) {
      copied += static_cast<std::uint64_t>(count);
      continue;
    }
    if (count < 0 && errno == EINTR) continue;
    break;
  }
  return copied;
}

// A size of 0 makes mmap() fail and gives nullptr, like any other failure. The mapping outlasts
// the close of the file and stays until unmap gets the same address and size.
const char* SystemFile::map(std::size_t size) noexcept {
  // The pages are wanted all of them, at once rather than one fault at a time.
  void* mapping =
      ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, descriptorOf(handle_), 0);
  return mapping == MAP_FAILED ? nullptr : static_cast<const char*>(mapping);
}

void SystemFile::unmap(const char* data, std::size_t size) noexcept {
  ::munmap(const_cast<char*>(data), size);
}

FileFacts factsOf(const std::filesystem::path& path) {
  struct statx status;
  // A link is described itself, not its target. A name that is not there is no failure but gives
  // empty facts.
  if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, kFactsWanted, &status) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return {};
    failFileOperation(displayName(path), "examine", errno);
  }
  return factsFrom(status);
}

// The names of the folder.

std::string shownFolder(const std::filesystem::path& folder) {
  // The path is tidied as text, without looking at links. In /tmp/out, "." becomes "/tmp/out/" and
  // then loses its slash; the size test below keeps the root "/" whole.
  std::string shown = std::filesystem::absolute(folder).lexically_normal().string();
  if (shown.size() > 1 && shown.back() == '/') shown.pop_back();
  return shown;
}

std::int64_t probeSize(const std::filesystem::path& path) {
  struct stat status;
  if (::stat(path.c_str(), &status) != 0) {
    // A missing file and an empty one both give 0, so the result cannot tell them apart.
    if (errno == ENOENT) return 0;
    failFileOperation(displayName(path), "open", errno);
  }
  if (!S_ISREG(status.st_mode))
    failNotRegular(displayName(path), "open", kindOfMode(status.st_mode));
  return static_cast<std::int64_t>(status.st_size);
}

bool fileExists(const std::filesystem::path& path) {
  struct stat status;
  // Links are followed: one that leads nowhere gives false here, while kindOf, which uses lstat(),
  // still finds the link.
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
// Where the user's own file lacks its owner's write bit, the report says how to give it.
void checkWritable(const std::filesystem::path& path) {
  const std::string name = displayName(path);
  // Without O_CREAT and O_TRUNC the open neither makes a file nor changes its contents.
  const int descriptor = openRetried(path, O_WRONLY | O_NOFOLLOW | O_NONBLOCK);
  if (descriptor < 0 && errno == ELOOP) failSymbolicLink(name);
  if (descriptor < 0 && errno == EACCES) {
    struct stat status;
    if (::lstat(path.c_str(), &status) == 0 && status.st_uid == ::geteuid() &&
        (status.st_mode & S_IWUSR) == 0) {
      failReadOnly(name, "chmod u+w");
    }
    // lstat() may have changed errno, and the report below must name the refusal of the open.
    errno = EACCES;
  }
  if (descriptor < 0) failFileOperation(name, "open for writing", errno);
  // On Linux the descriptor is already released when close() gives EINTR, so it is neither
  // repeated nor counted as a failure.
  if (::close(descriptor) != 0 && errno != EINTR) failFileOperation(name, "close", errno);
}

void checkFolderWritable(const std::filesystem::path& folder) {
  if (::access(folder.c_str(), W_OK | X_OK) == 0) return;
  // shownFolder makes system calls of its own that may change errno.
  const int error = errno;
  failFileOperation(shownFolder(folder), "write in this folder", error);
}

void renameName(const std::filesystem::path& from, const std::filesystem::path& to) {
  // An existing target is replaced in one step. Both names must be on the same file system, or the
  // call fails with EXDEV.
  if (::rename(from.c_str(), to.c_str()) != 0) {
    failFileOperation(displayName(from), "rename to " + displayName(to), errno);
  }
}

// RENAME_NOREPLACE makes the test and the rename one step. A file system without it (EINVAL) gets
// the test and then the rename, which leaves a moment between the two.
bool renameIfFree(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EEXIST) return false;
  if (errno == EINVAL) {
    struct stat status;
    // lstat() makes a link that leads nowhere count as taken. Only ENOENT lets the rename go
    // ahead; any other error is reported below.
    if (::lstat(to.c_str(), &status) == 0) return false;
    if (errno == ENOENT && ::rename(from.c_str(), to.c_str()) == 0) return true;
  }
  failFileOperation(displayName(from), "rename to " + displayName(to), errno);
}

std::vector<std::string> namesInFolder(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  DIR* const entries = ::opendir(folder.c_str());
  // A folder that cannot be opened gives the same empty list as an empty one. Otherwise the names
  // come in the order of readdir(), unsorted.
  if (entries == nullptr) return names;
  // NOLINTNEXTLINE(concurrency-mt-unsafe): readdir is safe on a stream that one thread reads.
  while (const struct dirent* entry = ::readdir(entries)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(entries);
  return names;
}

void syncNames(const std::filesystem::path& folder) {
  // Syncing a file does not secure its name: a new or renamed entry is sure to outlast a power cut
  // only once its folder is synced as well.
  const int descriptor = openRetried(folder, O_RDONLY | O_DIRECTORY);
  int result = descriptor < 0 ? -1 : ::fsync(descriptor);
  const int error = errno;
  if (descriptor >= 0) ::close(descriptor);
  // EINVAL comes from file systems that cannot sync a folder and EROFS from read-only ones;
  // neither stops the run.
  if (result != 0 && error != EINVAL && error != EROFS) {
    failFileOperation(shownFolder(folder), "write to the disk", error);
  }
}

// A file system that keeps no count of its files (btrfs, say) tells 0 of them in all.
FreeRoom freeRoomOf(const std::filesystem::path& folder) {
  struct statvfs status;
  if (::statvfs(folder.c_str(), &status) != 0) return {};
  FreeRoom room;
  // f_bavail leaves out the blocks kept for root and counts in units of f_frsize: 1000 blocks of
  // 4096 give 4096000 bytes.
  room.bytes = static_cast<std::uint64_t>(status.f_bavail) * status.f_frsize;
  if (status.f_files != 0) room.files = static_cast<std::uint64_t>(status.f_favail);
  return room;
}

// The rule of the sticky bit: root, the file's owner and the folder's owner may.
bool mayReplace(const std::filesystem::path& path) {
  struct stat folder;
  struct stat file;
  const std::filesystem::path parent = path.has_parent_path() ? path.parent_path() : ".";
  // Where the folder or the file cannot be examined the answer is true, which leaves it to the
  // operation itself to fail and report.
  if (::stat(parent.c_str(), &folder) != 0 || (folder.st_mode & S_ISVTX) == 0) return true;
  if (::lstat(path.c_str(), &file) != 0) return true;
  const uid_t user = ::geteuid();
  return user == 0 || file.st_uid == user || folder.st_uid == user;
}

void removeName(const std::filesystem::path& path, std::string_view operation) {
  // A name already gone counts as removed. A link is removed itself, and its target stays.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    failFileOperation(displayName(path), operation, errno);
  }
}

bool sameFile(const std::filesystem::path& first, const std::filesystem::path& second) {
  struct stat firstStatus;
  struct stat secondStatus;
  // Device and inode together identify a file, so hard links and links to one file count as the
  // same. If either name leads nowhere the answer is false, even for two equal names.
  return ::stat(first.c_str(), &firstStatus) == 0 && ::stat(second.c_str(), &secondStatus) == 0 &&
         firstStatus.st_dev == secondStatus.st_dev && firstStatus.st_ino == secondStatus.st_ino;
}

void limitFileSizeForTests(std::optional<std::uint64_t> bytes) {
  // The limit found at the first call is kept for the whole run, and each call starts from it, so
  // a call without bytes restores it.
  static std::optional<struct rlimit> saved;
  if (!saved) {
    saved.emplace();
    ::getrlimit(RLIMIT_FSIZE, &*saved);
  }
  struct rlimit limit = *saved;
  // Only the soft limit changes; lowering the hard one could not be undone without privileges.
  if (bytes) limit.rlim_cur = static_cast<rlim_t>(*bytes);
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

}  // namespace vestibar
