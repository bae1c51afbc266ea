#include "host/files.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

#include "host/change_hook.h"
#include "host/fatal_error.h"

namespace vestibar {
namespace {

constexpr std::size_t kInputBufferSize = 64 * 1024;
constexpr std::size_t kOutputBufferSize = 256 * 1024;

// The name a message shows: the file's plain name, as the user sees it in the folder.
std::string displayName(const std::filesystem::path& path) {
  std::string name = path.filename().string();
  return name.empty() ? path.string() : name;
}

[[noreturn]] void failNotRegular(const std::string& name, std::string_view operation, mode_t mode) {
  if (S_ISDIR(mode)) failFileOperation(name, operation, EISDIR);
  std::string message = name;
  message += ": cannot ";
  message += operation;
  message += ": Not a regular file";
  throw FatalError(message);
}

[[noreturn]] void failSymbolicLink(const std::string& name) {
  throw FatalError(name +
                   ": is a symbolic link; the run writes this file and follows no link out of the "
                   "folder, so remove the link first");
}

// Opens a regular file for reading. O_NONBLOCK keeps the open of a named pipe from waiting for a
// writer; the pipe is then refused like every other file that is not a regular one.
int openForReading(const std::filesystem::path& path, const std::string& name, struct stat& status,
                   int moreFlags = 0) {
  int descriptor;
  do {
    descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | moreFlags);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0 && errno == ELOOP && (moreFlags & O_NOFOLLOW) != 0) failSymbolicLink(name);
  if (descriptor < 0) failFileOperation(name, "open for reading", errno);
  if (::fstat(descriptor, &status) != 0) {
    const int error = errno;
    ::close(descriptor);
    failFileOperation(name, "open for reading", error);
  }
  if (!S_ISREG(status.st_mode)) {
    ::close(descriptor);
    failNotRegular(name, "open for reading", status.st_mode);
  }
  const int flags = ::fcntl(descriptor, F_GETFL);
  if (flags >= 0) ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
  return descriptor;
}

// One read of up to `size` bytes, taken again when a signal interrupts it; 0 at the end of the
// file.
std::size_t readSome(int descriptor, const std::string& name, char* data, std::size_t size) {
  for (;;) {
    const ssize_t count = ::read(descriptor, data, size);
    if (count >= 0) return static_cast<std::size_t>(count);
    if (errno != EINTR) failFileOperation(name, "read", errno);
  }
}

// Reads up to `size` bytes, fewer only at the end of the file.
std::size_t readFully(int descriptor, const std::string& name, char* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const std::size_t count = readSome(descriptor, name, data + done, size - done);
    if (count == 0) break;
    done += count;
  }
  return done;
}

// Writes all of `size` bytes, however many pieces the system takes them in.
void writeFully(int descriptor, const std::string& name, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t count = ::write(descriptor, data, size);
    if (count < 0) {
      if (errno == EINTR) continue;
      failFileOperation(name, "write", errno);
    }
    if (count == 0) failFileOperation(name, "write", ENOSPC);
    data += count;
    size -= static_cast<std::size_t>(count);
  }
}

void closeDescriptor(int descriptor, const std::string& name) {
  // A close interrupted by a signal has released the descriptor on this system; retrying could
  // close another file's descriptor, so EINTR counts as done.
  if (::close(descriptor) != 0 && errno != EINTR) failFileOperation(name, "close", errno);
}

// Closes a descriptor when a failure leaves the function that opened it.
class DescriptorGuard {
 public:
  explicit DescriptorGuard(int descriptor) : descriptor_(descriptor) {}
  ~DescriptorGuard() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  DescriptorGuard(const DescriptorGuard&) = delete;
  DescriptorGuard& operator=(const DescriptorGuard&) = delete;
  int release() { return std::exchange(descriptor_, -1); }

 private:
  int descriptor_;
};

// A write beyond the file-size limit then fails with EFBIG and is reported like a full disk,
// instead of the signal ending the program without a word. A handler someone installed stays.
void ignoreFileSizeSignal() {
  static const bool ignored = [] {
    struct sigaction action;
    if (sigaction(SIGXFSZ, nullptr, &action) != 0) return false;
    if ((action.sa_flags & SA_SIGINFO) != 0 || action.sa_handler != SIG_DFL) return false;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    return sigaction(SIGXFSZ, &action, nullptr) == 0;
  }();
  static_cast<void>(ignored);
}

// Opens a file for writing without following a symbolic link under its name (O_NOFOLLOW), so
// the run never writes to a file elsewhere; -1 with errno set where it cannot.
int openNotFollowing(const std::filesystem::path& path, int flags, mode_t mode = 0666) {
  int descriptor;
  do {
    descriptor = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | flags, mode);
  } while (descriptor < 0 && errno == EINTR);
  return descriptor;
}

// As openNotFollowing, where a failure is fatal: a link under the name is named as such.
int openNotFollowingOrFail(const std::filesystem::path& path, const std::string& name, int flags,
                           std::string_view operation, mode_t mode = 0666) {
  const int descriptor = openNotFollowing(path, flags, mode);
  if (descriptor < 0 && errno == ELOOP) failSymbolicLink(name);
  if (descriptor < 0) failFileOperation(name, operation, errno);
  return descriptor;
}

// Every file the run writes is created exclusively in the folder itself (O_EXCL), after what
// stood under the name is unlinked where that is asked for: nothing written ever reaches a file of
// another name. With `permissions`, the file gets exactly these bits, which the umask does not
// narrow.
int openForWriting(const std::filesystem::path& path, const std::string& name,
                   const OutputFile::Options& options) {
  ignoreFileSizeSignal();
  if (options.start == OutputFile::Start::kAnew) beforeChange(Change::kRemove, path);
  if (options.start == OutputFile::Start::kAnew && ::unlink(path.c_str()) != 0 && errno != ENOENT) {
    failFileOperation(name, "create", errno);
  }
  beforeChange(Change::kCreate, path);
  const int descriptor = openNotFollowingOrFail(path, name, O_CREAT | O_EXCL, "create",
                                                options.permissions.value_or(0666));
  if (options.permissions && ::fchmod(descriptor, *options.permissions) != 0) {
    const int error = errno;
    ::close(descriptor);
    failFileOperation(name, "create", error);
  }
  return descriptor;
}

// A file time as seconds and nanoseconds, "1797830691.95010849".
std::string timeText(const struct statx_timestamp& time) {
  std::string text = std::to_string(time.tv_sec);
  text.append(".").append(std::to_string(time.tv_nsec));
  return text;
}

// The facts of the file that a statx() call gave.
FileFacts factsFrom(const struct statx& status) {
  FileFacts facts;
  const mode_t mode = status.stx_mode;
  facts.kind = S_ISREG(mode)   ? FileKind::kRegular
               : S_ISLNK(mode) ? FileKind::kSymbolicLink
               : S_ISDIR(mode) ? FileKind::kFolder
                               : FileKind::kOther;
  facts.identity.append(std::to_string(status.stx_dev_major))
      .append(".")
      .append(std::to_string(status.stx_dev_minor))
      .append(":")
      .append(std::to_string(status.stx_ino));
  if ((status.stx_mask & STATX_BTIME) != 0) {
    facts.identity.append(":").append(timeText(status.stx_btime));
  }
  facts.changed = timeText(status.stx_ctime);
  facts.size = static_cast<std::int64_t>(status.stx_size);
  facts.links = status.stx_nlink;
  facts.permissions = static_cast<unsigned>(mode & 07777);
  return facts;
}

constexpr unsigned kFactsWanted = STATX_BASIC_STATS | STATX_BTIME;

// Lets the disk begin writing the `size` bytes that end at the file's position, without waiting
// for it. Only a hint: where the system cannot, a sync writes them all.
void startWriteBack(int descriptor, std::uint64_t size) {
#if defined(__linux__) && defined(SYNC_FILE_RANGE_WRITE)
  const off_t end = ::lseek(descriptor, 0, SEEK_CUR);
  if (end < 0 || static_cast<std::uint64_t>(end) < size) return;
  static_cast<void>(::sync_file_range(descriptor, end - static_cast<off_t>(size),
                                      static_cast<off_t>(size), SYNC_FILE_RANGE_WRITE));
#else
  static_cast<void>(descriptor);
  static_cast<void>(size);
#endif
}

// Takes the disk room for `size` bytes from `start` at once, without changing the file's size or
// bytes. Only a hint: where the system cannot, the writes take the room as they come.
void setRoomAside(int descriptor, std::uint64_t start, std::uint64_t size) {
#if defined(__linux__) && defined(FALLOC_FL_KEEP_SIZE)
  constexpr auto kLargestOffset = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
  if (size == 0 || start > kLargestOffset || size > kLargestOffset - start) return;
  static_cast<void>(::fallocate(descriptor, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(start),
                                static_cast<off_t>(size)));
#else
  static_cast<void>(descriptor);
  static_cast<void>(start);
  static_cast<void>(size);
#endif
}

}  // namespace

InputFile::InputFile(const std::filesystem::path& path) : name_(displayName(path)) {
  struct stat status;
  descriptor_ = openForReading(path, name_, status);
  buffer_.resize(kInputBufferSize);
}

InputFile::~InputFile() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

std::size_t InputFile::read(char* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    if (begin_ == end_) {
      if (atEnd_ || descriptor_ < 0) break;
      // A large request goes straight to the caller's memory once the buffer is used up.
      if (size - done >= buffer_.size()) {
        const std::size_t count = readFully(descriptor_, name_, data + done, size - done);
        done += count;
        if (done < size) atEnd_ = true;
        break;
      }
      refill();
      continue;
    }
    const std::size_t count = std::min(size - done, end_ - begin_);
    std::memcpy(data + done, buffer_.data() + begin_, count);
    begin_ += count;
    done += count;
  }
  return done;
}

void InputFile::refill() {
  begin_ = 0;
  end_ = readSome(descriptor_, name_, buffer_.data(), buffer_.size());
  if (end_ == 0) atEnd_ = true;
}

std::string_view InputFile::readInPlace(std::size_t size) {
  if (size > buffer_.size()) return ByteSource::readInPlace(size);
  if (end_ - begin_ < size) fillTo(size);
  const std::size_t count = std::min(size, end_ - begin_);
  const std::string_view bytes(buffer_.data() + begin_, count);
  begin_ += count;
  return bytes;
}

void InputFile::fillTo(std::size_t size) {
  if (atEnd_ || descriptor_ < 0) return;
  // The unread bytes move to the front, and the rest of the buffer is filled behind them.
  std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
  end_ -= begin_;
  begin_ = 0;
  while (end_ < size) {
    const std::size_t count =
        readSome(descriptor_, name_, buffer_.data() + end_, buffer_.size() - end_);
    if (count == 0) {
      atEnd_ = true;
      return;
    }
    end_ += count;
  }
}

FileFacts InputFile::facts() const {
  struct statx status;
  if (descriptor_ < 0 || ::statx(descriptor_, "", AT_EMPTY_PATH, kFactsWanted, &status) != 0) {
    failFileOperation(name_, "examine", descriptor_ < 0 ? EBADF : errno);
  }
  return factsFrom(status);
}

void InputFile::close() {
  if (descriptor_ < 0) return;
  const int descriptor = descriptor_;
  descriptor_ = -1;
  begin_ = end_ = 0;
  atEnd_ = true;
  closeDescriptor(descriptor, name_);
}

OutputFile::OutputFile(const std::filesystem::path& path, const Options& options)
    : name_(options.shownName.empty() ? displayName(path) : options.shownName), path_(path) {
  descriptor_ = openForWriting(path, displayName(path), options);
  buffer_.resize(kOutputBufferSize);
  setBuffer(buffer_.data(), buffer_.data() + buffer_.size());
}

// Reached only while a failure is ending the run: what was written so far goes to the file as
// far as it can, the half-written file stays as the failure left it, and nothing more is reported.
OutputFile::~OutputFile() {
  if (descriptor_ < 0) return;
  const std::string_view pending = buffered();
  const char* data = pending.data();
  std::size_t size = pending.size();
  while (size > 0) {
    const ssize_t count = ::write(descriptor_, data, size);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    data += count;
    size -= static_cast<std::size_t>(count);
  }
  // Room set aside and not written is given back, and a file written anew from its first byte
  // keeps only what was written anew, so that it never holds what it held before.
  const off_t end = ::lseek(descriptor_, 0, SEEK_CUR);
  if (startedOver_ || holdsRoomBeyond(end)) static_cast<void>(::ftruncate(descriptor_, end));
  ::close(descriptor_);
}

void OutputFile::takeOverflow(std::string_view bytes) {
  if (descriptor_ < 0) failFileOperation(name_, "write", EBADF);
  writeBuffered();
  if (bytes.size() >= buffer_.size()) {
    writeToSystem(bytes);
  } else {
    write(bytes);
  }
}

void OutputFile::writeBuffered() {
  const std::string_view pending = buffered();
  if (pending.empty()) return;
  // Emptied first: after a failed write the destructor has nothing left to write.
  emptyBuffer();
  writeToSystem(pending);
}

void OutputFile::writeToSystem(std::string_view bytes) {
  writeFully(descriptor_, name_, bytes.data(), bytes.size());
  if (writingBehind_) startWriteBack(descriptor_, bytes.size());
}

void OutputFile::writeBehind() { writingBehind_ = true; }

void OutputFile::reserve(std::uint64_t size) {
  if (descriptor_ < 0) return;
  const off_t position = ::lseek(descriptor_, 0, SEEK_CUR);
  if (position < 0) return;
  const std::uint64_t start = static_cast<std::uint64_t>(position) + buffered().size();
  setRoomAside(descriptor_, start, size);
  // Even a reservation that failed may have taken part of the room.
  reservedEnd_ = std::max(reservedEnd_, start + size);
}

// A file that cannot tell its position (a device, say) was not given room either.
bool OutputFile::holdsRoomBeyond(std::int64_t end) const {
  return end >= 0 && static_cast<std::uint64_t>(end) < reservedEnd_;
}

void OutputFile::flush() {
  if (descriptor_ < 0) failFileOperation(name_, "write", EBADF);
  beforeChange(Change::kWrite, path_);
  writeBuffered();
}

void OutputFile::sync() {
  flush();
  int result;
  beforeChange(Change::kSync, path_);
  do {
    result = ::fdatasync(descriptor_);
  } while (result != 0 && errno == EINTR);
  // A file system that keeps nothing on a disk of its own has nothing to sync.
  if (result != 0 && errno != EINVAL && errno != EROFS) {
    failFileOperation(name_, "write to the disk", errno);
  }
}

void OutputFile::startOver() {
  flush();
  if (::lseek(descriptor_, 0, SEEK_SET) != 0) failFileOperation(name_, "write", errno);
  startedOver_ = true;
}

void OutputFile::renameTo(const std::filesystem::path& path) {
  renameFile(path_, path);
  path_ = path;
  name_ = displayName(path);
}

FileFacts OutputFile::facts() const {
  struct statx status;
  if (descriptor_ < 0 || ::statx(descriptor_, "", AT_EMPTY_PATH, kFactsWanted, &status) != 0) {
    failFileOperation(name_, "examine", descriptor_ < 0 ? EBADF : errno);
  }
  return factsFrom(status);
}

void OutputFile::close() {
  if (descriptor_ < 0) return;
  writeBuffered();
  setBuffer(nullptr, nullptr);
  cutAtTheEndWritten();
  const int descriptor = descriptor_;
  descriptor_ = -1;
  closeDescriptor(descriptor, name_);
}

// What the file held beyond the bytes written anew goes, and so does room set aside that was not
// written; the position is the end of the bytes written, however they came there.
void OutputFile::cutAtTheEndWritten() {
  const off_t end = ::lseek(descriptor_, 0, SEEK_CUR);
  if (!startedOver_ && !holdsRoomBeyond(end)) return;
  int result = end < 0 ? -1 : 0;
  if (result == 0) {
    do {
      result = ::ftruncate(descriptor_, end);
    } while (result != 0 && errno == EINTR);
  }
  if (result != 0) {
    const int error = errno;
    ::close(std::exchange(descriptor_, -1));
    failFileOperation(name_, "write", error);
  }
}

FileFacts factsOf(const std::filesystem::path& path) {
  struct statx status;
  if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, kFactsWanted, &status) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return {};
    failFileOperation(displayName(path), "examine", errno);
  }
  return factsFrom(status);
}

std::int64_t probeSize(const std::filesystem::path& path) {
  struct stat status;
  if (::stat(path.c_str(), &status) != 0) {
    if (errno == ENOENT) return 0;
    failFileOperation(displayName(path), "open", errno);
  }
  if (!S_ISREG(status.st_mode)) failNotRegular(displayName(path), "open", status.st_mode);
  return static_cast<std::int64_t>(status.st_size);
}

FileKind kindOf(const std::filesystem::path& path) {
  struct stat status;
  if (::lstat(path.c_str(), &status) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return FileKind::kAbsent;
    failFileOperation(displayName(path), "examine", errno);
  }
  if (S_ISREG(status.st_mode)) return FileKind::kRegular;
  if (S_ISLNK(status.st_mode)) return FileKind::kSymbolicLink;
  if (S_ISDIR(status.st_mode)) return FileKind::kFolder;
  return FileKind::kOther;
}

void requireRegularOrAbsent(const std::filesystem::path& path) {
  const std::string name = displayName(path);
  switch (kindOf(path)) {
    case FileKind::kAbsent:
    case FileKind::kRegular:
      return;
    case FileKind::kSymbolicLink:
      failSymbolicLink(name);
    case FileKind::kFolder:
      throw FatalError(name + ": is a folder; the run writes a file of this name, so move the " +
                       "folder away first");
    case FileKind::kOther:
      break;
  }
  throw FatalError(name + ": is not a regular file; the run writes a file of this name, so move " +
                   "it away first");
}

void checkWritable(const std::filesystem::path& path) {
  const std::string name = displayName(path);
  closeDescriptor(openNotFollowingOrFail(path, name, O_NONBLOCK, "open for writing"), name);
}

void checkFolderWritable(const std::filesystem::path& folder) {
  if (::access(folder.c_str(), W_OK | X_OK) == 0) return;
  const int error = errno;
  std::string shown = std::filesystem::absolute(folder).lexically_normal().string();
  if (shown.size() > 1 && shown.back() == '/') shown.pop_back();
  failFileOperation(shown, "write in this folder", error);
}

void renameFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  beforeChange(Change::kRename, to);
  if (::rename(from.c_str(), to.c_str()) != 0) {
    failFileOperation(displayName(from), "rename to " + displayName(to), errno);
  }
}

void syncFolder(const std::filesystem::path& folder) {
  // Before the open, so that a hook that fails the sync leaves no descriptor open.
  beforeChange(Change::kSync, folder);
  int descriptor;
  do {
    descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (descriptor < 0 && errno == EINTR);
  int result = descriptor < 0 ? -1 : ::fsync(descriptor);
  const int error = errno;
  if (descriptor >= 0) ::close(descriptor);
  if (result != 0 && error != EINVAL && error != EROFS) {
    failFileOperation(displayName(std::filesystem::absolute(folder).lexically_normal()),
                      "write to the disk", error);
  }
}

std::optional<std::uint64_t> freeRoomOf(const std::filesystem::path& folder) {
  struct statvfs status;
  if (::statvfs(folder.c_str(), &status) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(status.f_bavail) * status.f_frsize;
}

bool fileExists(const std::filesystem::path& path) {
  struct stat status;
  if (::stat(path.c_str(), &status) == 0) return true;
  if (errno == ENOENT || errno == ENOTDIR) return false;
  failFileOperation(displayName(path), "open", errno);
}

void removeFile(const std::filesystem::path& path) {
  beforeChange(Change::kRemove, path);
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    failFileOperation(displayName(path), "delete", errno);
  }
}

namespace {

// Reads from the descriptor to the end of the file; `sizeHint` is what the file held when it was
// opened, and a file that grows meanwhile is read to its end all the same.
std::string readToEnd(int descriptor, const std::string& name, std::size_t sizeHint,
                      std::size_t limit = static_cast<std::size_t>(-1) - 1) {
  std::string bytes;
  std::size_t capacity = std::min(sizeHint, limit) + 1;
  std::size_t used = 0;
  for (;;) {
    bytes.resize(capacity);
    used += readFully(descriptor, name, bytes.data() + used, capacity - used);
    if (used < capacity || capacity > limit) break;
    capacity = capacity > limit / 2 ? limit + 1 : capacity * 2;
  }
  bytes.resize(used);
  return bytes;
}

}  // namespace

std::string readWholeFile(const std::filesystem::path& path, Links links, std::size_t limit) {
  const std::string name = displayName(path);
  struct stat status;
  const int descriptor =
      openForReading(path, name, status, links == Links::kRefuse ? O_NOFOLLOW : 0);
  std::string bytes;
  try {
    bytes = readToEnd(descriptor, name, static_cast<std::size_t>(status.st_size), limit);
  } catch (...) {
    ::close(descriptor);
    throw;
  }
  closeDescriptor(descriptor, name);
  return bytes;
}

namespace {

// Lets the system copy up to `limit` bytes from file to file, without passing them through the
// program, and gives how many it copied: fewer at the end of the input, or where the system
// cannot make the copy, which the plain copy that follows then finds out and reports. Both
// positions stand behind the bytes copied.
std::uint64_t copyInSystem(int input, int output, std::uint64_t limit) {
  std::uint64_t copied = 0;
#if defined(__linux__)
  while (copied < limit) {
    const std::uint64_t chunk = std::min<std::uint64_t>(limit - copied, 1 << 30);
    const ssize_t count =
        ::copy_file_range(input, nullptr, output, nullptr, static_cast<std::size_t>(chunk), 0);
    if (count > 0) {
      copied += static_cast<std::uint64_t>(count);
      continue;
    }
    if (count < 0 && errno == EINTR) continue;
    break;
  }
#else
  static_cast<void>(input);
  static_cast<void>(output);
#endif
  return copied;
}

}  // namespace

std::uint64_t copyBytes(InputFile& input, OutputFile& output, std::uint64_t limit) {
  // What the input holds in its buffer already goes first, through the output's buffer.
  const std::size_t buffered =
      static_cast<std::size_t>(std::min<std::uint64_t>(input.end_ - input.begin_, limit));
  output.write(std::string_view(input.buffer_.data() + input.begin_, buffered));
  input.begin_ += buffered;
  std::uint64_t copied = buffered;
  if (copied == limit || input.atEnd_ || input.descriptor_ < 0) return copied;
  if (output.descriptor_ < 0) failFileOperation(output.name_, "write", EBADF);
  output.flush();
  copied += copyInSystem(input.descriptor_, output.descriptor_, limit - copied);
  std::array<char, 64 * 1024> block;
  while (copied < limit) {
    const std::size_t wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(limit - copied, block.size()));
    const std::size_t count = input.read(block.data(), wanted);
    if (count == 0) break;
    output.write(std::string_view(block.data(), count));
    copied += count;
  }
  return copied;
}

void copyFile(const std::filesystem::path& source, const std::filesystem::path& destination) {
  const std::string sourceName = displayName(source);
  const std::string destinationName = displayName(destination);
  struct stat status;
  const int inputDescriptor = openForReading(source, sourceName, status);
  DescriptorGuard inputGuard(inputDescriptor);
  OutputFile::Options options;
  options.permissions = static_cast<unsigned>(status.st_mode & 07777);
  const int outputDescriptor = openForWriting(destination, destinationName, options);
  DescriptorGuard outputGuard(outputDescriptor);
  const auto size = static_cast<std::uint64_t>(status.st_size);
  setRoomAside(outputDescriptor, 0, size);
  // The plain copy takes over where the system stopped short of the size the file told.
  if (copyInSystem(inputDescriptor, outputDescriptor, std::numeric_limits<std::uint64_t>::max()) <
      size) {
    std::vector<char> piece(kOutputBufferSize);
    for (;;) {
      const std::size_t count = readFully(inputDescriptor, sourceName, piece.data(), piece.size());
      if (count == 0) break;
      writeFully(outputDescriptor, destinationName, piece.data(), count);
    }
  }
  closeDescriptor(outputGuard.release(), destinationName);
  closeDescriptor(inputGuard.release(), sourceName);
}

MappedFile::MappedFile(const std::filesystem::path& path) {
  const std::string name = displayName(path);
  struct stat status;
  const int descriptor = openForReading(path, name, status);
  const auto size = static_cast<std::size_t>(status.st_size);
  if (size > 0) {
    int flags = MAP_PRIVATE;
#ifdef MAP_POPULATE
    // The pages are wanted all of them, at once rather than one fault at a time.
    flags |= MAP_POPULATE;
#endif
    void* mapping = ::mmap(nullptr, size, PROT_READ, flags, descriptor, 0);
    if (mapping != MAP_FAILED) {
      mapping_ = mapping;
      mappingSize_ = size;
      bytes_ = std::string_view(static_cast<const char*>(mapping), size);
    }
  }
  if (mapping_ == nullptr) {
    // A file the system cannot map, or one that tells no size, is read instead.
    try {
      copy_ = readToEnd(descriptor, name, size);
    } catch (...) {
      ::close(descriptor);
      throw;
    }
    bytes_ = copy_;
  }
  try {
    closeDescriptor(descriptor, name);
  } catch (...) {
    if (mapping_ != nullptr) ::munmap(mapping_, mappingSize_);
    throw;
  }
}

MappedFile::~MappedFile() {
  if (mapping_ != nullptr) ::munmap(mapping_, mappingSize_);
}

}  // namespace vestibar
