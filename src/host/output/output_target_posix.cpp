#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "host/fatal_error.h"
#include "host/files/change_hook.h"
#include "host/files/system_file.h"
#include "host/files/system_handle_posix.h"
#include "host/files/utf8_path.h"
#include "host/output/output_target_system.h"

// What output_target.cpp asks of the system, on POSIX systems.

namespace vestibar {
namespace {

constexpr unsigned kWanted = STATX_BASIC_STATS | STATX_BTIME;

// statx() of a name (links followed or not) or, with an empty name, of an open descriptor.
bool lookAt(int at, const std::filesystem::path& path, int flags, struct statx& status) {
  return ::statx(at, path.c_str(), flags, kWanted, &status) == 0;
}

}  // namespace

void TargetFile::writeAll(std::string_view bytes) {
  writeAllThrough(handle_, name_, bytes.data(), bytes.size());
}

void TargetFile::syncToDisk() {
  beforeChange(Change::kSync, utf8Path(name_));
  syncDataThrough(handle_, name_);
}

FileKind TargetFile::kind() const {
  struct statx status;
  if (!lookAt(descriptorOf(handle_), "", AT_EMPTY_PATH, status)) {
    failFileOperation(name_, "examine", errno);
  }
  return kindOfMode(status.stx_mode);
}

void TargetFile::close() {
  if (!handle_.close()) failFileOperation(name_, "close", errno);
}

TargetFacts examineTarget(const std::filesystem::path& path, const std::string& name) {
  struct statx status;
  if (!lookAt(AT_FDCWD, path, AT_SYMLINK_NOFOLLOW, status)) {
    if (errno == ENOENT) return {};
    failFileOperation(name, "examine", errno);
  }
  TargetFacts facts;
  facts.kind = kindOfMode(status.stx_mode);
  facts.identity = identityOf(status);
  facts.permissions = static_cast<unsigned>(status.stx_mode & 0777);
  facts.owner = status.stx_uid;
  facts.group = status.stx_gid;
  return facts;
}

// By the name, links followed, as opening it would reach it: opening a named pipe here would let
// its writer go on, and the pipe break when it is closed again.
FileIdentity identityOfFileToRead(const std::filesystem::path& path) {
  struct statx status;
  return lookAt(AT_FDCWD, path, 0, status) ? identityOf(status) : FileIdentity();
}

FileIdentity identityOfStandardInput() {
  struct statx status;
  return lookAt(STDIN_FILENO, "", AT_EMPTY_PATH, status) ? identityOf(status) : FileIdentity();
}

// O_EXCL with O_CREAT opens no file that stands under the name, and no symbolic link. The owner
// goes first: changing it may clear permission bits.
std::optional<TargetFile> createScratchFile(const std::filesystem::path& path,
                                            const std::string& name, const TargetFacts& old) {
  ignoreFileSizeSignal();
  const bool replacing = old.kind == FileKind::kRegular;
  const int descriptor = openRetried(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW,
                                     replacing ? static_cast<mode_t>(old.permissions) : 0666);
  if (descriptor < 0 && errno == EEXIST) return std::nullopt;
  if (descriptor < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
    const std::filesystem::path folder = path.parent_path();
    failFileOperation(shownFolder(folder.empty() ? "." : folder), "write in this folder",
                      errnoText(errno) + std::string(kUnwritableFolderHint));
  }
  if (descriptor < 0) failFileOperation(name, "create", errno);
  TargetFile file(SystemHandle(descriptor), name);
  if (replacing) {
    // Another user's file stays theirs only where this user may give it to them (root may).
    static_cast<void>(
        ::fchown(descriptor, static_cast<uid_t>(old.owner), static_cast<gid_t>(old.group)));
    if (::fchmod(descriptor, static_cast<mode_t>(old.permissions)) != 0) {
      const int error = errno;
      file = TargetFile();
      ::unlink(path.c_str());
      failFileOperation(name, "create", error);
    }
  }
  return file;
}

// O_NOCTTY: a terminal written to does not become the program's controlling terminal.
TargetFile openAsItStands(const std::filesystem::path& path, const std::string& name) {
  ignoreFileSizeSignal();
  const int descriptor = openRetried(path, O_WRONLY | O_NOFOLLOW | O_NOCTTY);
  if (descriptor < 0) failFileOperation(name, "open for writing", errno);
  return TargetFile(SystemHandle(descriptor), name);
}

void putInPlace(const std::filesystem::path& scratch, const std::filesystem::path& path,
                const std::string& name) {
  if (::rename(scratch.c_str(), path.c_str()) != 0) failFileOperation(name, "replace", errno);
}

void removeScratchFile(const std::filesystem::path& scratch) noexcept { ::unlink(scratch.c_str()); }

}  // namespace vestibar
