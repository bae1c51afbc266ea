// The files and the names of system_file.h on Windows.

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <system_error>
#include <utility>

#include "host/fatal_error.h"
#include "host/files/system_file.h"
#include "host/files/system_handle.h"
#include "host/files/system_handle_windows.h"
#include "host/system_error_windows.h"

namespace vestibar {
namespace {

constexpr std::uint64_t kNoLimit = std::numeric_limits<std::uint64_t>::max();
std::atomic<std::uint64_t> gWriteLimit{kNoLimit};

// The largest piece one ReadFile or WriteFile call takes.
constexpr std::size_t kLargestPiece = 1u << 30;

bool isMissing(DWORD code) { return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND; }

// The file a name leads to, following links; none where nothing stands under it.
FileIdentity identityOfName(const std::filesystem::path& path) {
  const SystemHandle handle = openToExamine(path.c_str(), true);
  BY_HANDLE_FILE_INFORMATION info;
  if (!handle.isOpen() || !GetFileInformationByHandle(handleOf(handle), &info)) return {};
  return identityOf(info);
}

std::string numberOf(const LARGE_INTEGER& value) { return std::to_string(value.QuadPart); }

// What the handle's file is, the link itself where it was opened with
// FILE_FLAG_OPEN_REPARSE_POINT; the change time plays the part of the ctime.
bool factsOfHandle(HANDLE handle, FileFacts& facts) {
  BY_HANDLE_FILE_INFORMATION info;
  FILE_BASIC_INFO basic;
  if (!GetFileInformationByHandle(handle, &info) ||
      !GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)) {
    return false;
  }
  facts.kind = kindOfHandle(handle);
  facts.identity = identityOf(info);
  facts.changed = numberOf(basic.ChangeTime);
  facts.size =
      static_cast<std::int64_t>((std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow);
  facts.links = info.nNumberOfLinks;
  facts.permissions = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0666;
  return true;
}

}  // namespace

SystemFile SystemFile::openForReading(const std::filesystem::path& path, const std::string& name,
                                      Links links) {
  const DWORD flags = links == Links::kRefuse ? FILE_FLAG_OPEN_REPARSE_POINT : 0;
  SystemHandle handle =
      systemHandleOf(CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL | flags, nullptr));
  if (!handle.isOpen()) failWindows(name, "open for reading", GetLastError(), path.c_str());
  SystemFile file(std::move(handle), name, 0);
  const FileFacts facts = file.facts();
  if (facts.kind == FileKind::kSymbolicLink) failSymbolicLink(name);
  if (facts.kind != FileKind::kRegular) failNotRegular(name, "open for reading", facts.kind);
  file.sizeWhenOpened_ = facts.size;
  return file;
}

SystemFile SystemFile::openForReadingIfThere(const std::filesystem::path& path,
                                             const std::string& name) {
  const SystemHandle examined = openToExamine(path.c_str(), true);
  if (!examined.isOpen()) {
    const DWORD code = GetLastError();
    if (isMissing(code)) return SystemFile();
  }
  return openForReading(path, name);
}

// CREATE_NEW never opens what stands under the name, a link least of all. A read-only file is
// made read-only at once: the handle that made it may write all the same.
// The bits withheld from others have no counterpart in the read-only attribute.
SystemFile SystemFile::create(const std::filesystem::path& path, const std::string& name,
                              std::optional<unsigned> permissions, unsigned withheld) {
  const DWORD attributes = permissions && (*permissions & ~withheld & 0200) == 0
                               ? FILE_ATTRIBUTE_READONLY
                               : FILE_ATTRIBUTE_NORMAL;
  SystemHandle handle =
      systemHandleOf(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                                 CREATE_NEW, attributes | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!handle.isOpen()) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) failNameTaken(name);
    failWindows(name, "create", code, path.c_str());
  }
  return SystemFile(std::move(handle), name, 0);
}

std::size_t SystemFile::readSome(char* data, std::size_t size) {
  DWORD count = 0;
  if (!ReadFile(handleOf(handle_), data, static_cast<DWORD>(std::min(size, kLargestPiece)), &count,
                nullptr)) {
    const DWORD code = GetLastError();
    if (code == ERROR_HANDLE_EOF || code == ERROR_BROKEN_PIPE) return 0;
    failWindows(name_, "read", code);
  }
  return count;
}

// The test limit behaves as a file-size limit does: the bytes below it are written, and a write
// that finds no room below it fails.
void SystemFile::writeAll(const char* data, std::size_t size) {
  while (size > 0) {
    std::size_t piece = std::min(size, kLargestPiece);
    const std::uint64_t limit = gWriteLimit;
    if (limit != kNoLimit) {
      const auto at = static_cast<std::uint64_t>(std::max<std::int64_t>(position(), 0));
      if (at >= limit) failWindows(name_, "write", ERROR_FILE_TOO_LARGE);
      piece = static_cast<std::size_t>(std::min<std::uint64_t>(piece, limit - at));
    }
    DWORD count = 0;
    if (!WriteFile(handleOf(handle_), data, static_cast<DWORD>(piece), &count, nullptr)) {
      failWindows(name_, "write", GetLastError());
    }
    if (count == 0) failWindows(name_, "write", ERROR_DISK_FULL);
    data += count;
    size -= count;
  }
}

void SystemFile::writeAllQuietly(const char* data, std::size_t size) noexcept {
  while (size > 0) {
    DWORD count = 0;
    const auto piece = static_cast<DWORD>(std::min(size, kLargestPiece));
    if (!WriteFile(handleOf(handle_), data, piece, &count, nullptr) || count == 0) return;
    data += count;
    size -= count;
  }
}

std::int64_t SystemFile::position() const noexcept {
  LARGE_INTEGER at;
  if (!isOpen() || !SetFilePointerEx(handleOf(handle_), LARGE_INTEGER{}, &at, FILE_CURRENT)) {
    return -1;
  }
  return at.QuadPart;
}

void SystemFile::seekToStart() {
  if (!SetFilePointerEx(handleOf(handle_), LARGE_INTEGER{}, nullptr, FILE_BEGIN)) {
    failWindows(name_, "write", GetLastError());
  }
}

void SystemFile::seekTo(std::int64_t offset) {
  LARGE_INTEGER at;
  at.QuadPart = offset;
  if (offset < 0 || !SetFilePointerEx(handleOf(handle_), at, nullptr, FILE_BEGIN)) {
    failWindows(name_, "read", offset < 0 ? ERROR_NEGATIVE_SEEK : GetLastError());
  }
}

void SystemFile::cutAt(std::int64_t end) {
  LARGE_INTEGER at;
  at.QuadPart = end;
  if (end < 0 || !SetFilePointerEx(handleOf(handle_), at, nullptr, FILE_BEGIN) ||
      !SetEndOfFile(handleOf(handle_))) {
    const DWORD code = end < 0 ? ERROR_NEGATIVE_SEEK : GetLastError();
    handle_.closeQuietly();
    failWindows(name_, "write", code);
  }
}

void SystemFile::cutAtQuietly(std::int64_t end) noexcept {
  LARGE_INTEGER at;
  at.QuadPart = end;
  if (SetFilePointerEx(handleOf(handle_), at, nullptr, FILE_BEGIN)) SetEndOfFile(handleOf(handle_));
}

// The allocation size is a hint of the same kind as fallocate's: the file's size stays, and
// NTFS gives back what lies beyond the end of the file when the file is closed.
void SystemFile::allocate(std::uint64_t start, std::uint64_t size) noexcept {
  constexpr auto kLargest = static_cast<std::uint64_t>(std::numeric_limits<LONGLONG>::max());
  if (size == 0 || start > kLargest || size > kLargest - start) return;
  FILE_ALLOCATION_INFO allocation;
  allocation.AllocationSize.QuadPart = static_cast<LONGLONG>(start + size);
  SetFileInformationByHandle(handleOf(handle_), FileAllocationInfo, &allocation, sizeof allocation);
}

void SystemFile::syncToDisk() { flushThrough(handle_, name_); }

// Windows writes its cache to the disk by itself; FlushFileBuffers waits for what is left.
void SystemFile::startWriteBack(std::uint64_t) noexcept {}

FileFacts SystemFile::facts() const {
  FileFacts facts;
  if (!isOpen()) failWindows(name_, "examine", ERROR_INVALID_HANDLE);
  if (!factsOfHandle(handleOf(handle_), facts)) failWindows(name_, "examine", GetLastError());
  return facts;
}

void SystemFile::close() {
  if (!handle_.close()) failWindows(name_, "close", GetLastError());
}

// Windows has no call that copies between two open files; the plain copy does it all.
std::uint64_t SystemFile::copyInSystemTo(SystemFile&, std::uint64_t) noexcept { return 0; }

// The view keeps the mapping alive once its handle is closed. While the view exists the file
// cannot be cut or deleted, which the callers never do.
const char* SystemFile::map(std::size_t size) noexcept {
  const HANDLE created =
      CreateFileMappingW(handleOf(handle_), nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (created == nullptr) return nullptr;
  const SystemHandle mapping = systemHandleOf(created);
  return static_cast<const char*>(MapViewOfFile(handleOf(mapping), FILE_MAP_READ, 0, 0, size));
}

void SystemFile::unmap(const char* data, std::size_t) noexcept { UnmapViewOfFile(data); }

FileFacts factsOf(const std::filesystem::path& path) {
  const SystemHandle handle = openToExamine(path.c_str(), false);
  if (!handle.isOpen()) {
    const DWORD code = GetLastError();
    if (isMissing(code)) return {};
    failWindows(displayName(path), "examine", code);
  }
  FileFacts facts;
  if (!factsOfHandle(handleOf(handle), facts))
    failWindows(displayName(path), "examine", GetLastError());
  return facts;
}

// The names of the folder.

std::string shownFolder(const std::filesystem::path& folder) {
  std::string shown = std::filesystem::absolute(folder).lexically_normal().string();
  while (shown.size() > 3 && (shown.back() == '\\' || shown.back() == '/')) shown.pop_back();
  return shown;
}

std::int64_t probeSize(const std::filesystem::path& path) {
  const SystemHandle handle = openToExamine(path.c_str(), true);
  if (!handle.isOpen()) {
    const DWORD code = GetLastError();
    if (isMissing(code)) return 0;
    failWindows(displayName(path), "open", code);
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handleOf(handle), &info)) {
    failWindows(displayName(path), "open", GetLastError());
  }
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    failNotRegular(displayName(path), "open", FileKind::kFolder);
  }
  if (GetFileType(handleOf(handle)) != FILE_TYPE_DISK) {
    failNotRegular(displayName(path), "open", FileKind::kOther);
  }
  return static_cast<std::int64_t>((std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow);
}

bool fileExists(const std::filesystem::path& path) {
  if (openToExamine(path.c_str(), true).isOpen()) return true;
  const DWORD code = GetLastError();
  if (isMissing(code) || code == ERROR_DIRECTORY) return false;
  failWindows(displayName(path), "open", code);
}

FileKind kindOf(const std::filesystem::path& path) { return factsOf(path).kind; }

// Opened for writing without following a link, then closed: the read-only attribute, or an
// access list that forbids writing, shows here before anything is changed.
void checkWritable(const std::filesystem::path& path) {
  const std::string name = displayName(path);
  const SystemHandle handle =
      systemHandleOf(CreateFileW(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!handle.isOpen()) {
    const DWORD code = GetLastError();
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (code == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
      failReadOnly(name, "attrib -r");
    }
    failWindows(name, "open for writing", code, path.c_str());
  }
  FILE_ATTRIBUTE_TAG_INFO tag;
  if (GetFileInformationByHandleEx(handleOf(handle), FileAttributeTagInfo, &tag, sizeof tag) &&
      (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && isLinkTag(tag.ReparseTag)) {
    failSymbolicLink(name);
  }
}

// Opening the folder with the right to add files to it asks the folder's access list, without
// making a file there.
void checkFolderWritable(const std::filesystem::path& folder) {
  const SystemHandle handle =
      systemHandleOf(CreateFileW(folder.c_str(), FILE_ADD_FILE, kShareAll, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!handle.isOpen()) failWindows(shownFolder(folder), "write in this folder", GetLastError());
}

// The new name is replaced in one step (renameReplacing). There is no exchange of two names, so
// a run always renames.
void renameName(const std::filesystem::path& from, const std::filesystem::path& to) {
  const DWORD code = renameReplacing(from.c_str(), to.c_str());
  // Either name may be the one another program holds; Windows denies the access to a target
  // held open.
  if (isHeldElsewhere(code) || code == ERROR_ACCESS_DENIED) {
    if (isHeld(to.c_str())) failHeldElsewhere(displayName(to));
    if (isHeld(from.c_str()) || code != ERROR_ACCESS_DENIED) failHeldElsewhere(displayName(from));
  }
  if (code != 0) failWindows(displayName(from), "rename to " + displayName(to), code, to.c_str());
}

// MoveFileExW without MOVEFILE_REPLACE_EXISTING refuses a name that is taken, in one step.
bool renameIfFree(const std::filesystem::path& from, const std::filesystem::path& to) {
  const DWORD code = retryWhileHeld(
      [&]() -> DWORD { return MoveFileExW(from.c_str(), to.c_str(), 0) ? 0 : GetLastError(); });
  if (code == 0) return true;
  if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS) return false;
  if (isHeldElsewhere(code)) failHeldElsewhere(displayName(from));
  failWindows(displayName(from), "rename to " + displayName(to), code, to.c_str());
}

std::vector<std::string> namesInFolder(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
    names.push_back(entries->path().filename().string());
  }
  return names;
}

// NTFS keeps the names of a folder in its journal, which it writes to the disk by itself; there
// is no call that flushes a folder's names alone.
void syncNames(const std::filesystem::path&) {}

// NTFS has no fixed number of files to run out of.
FreeRoom freeRoomOf(const std::filesystem::path& folder) {
  ULARGE_INTEGER available;
  if (!GetDiskFreeSpaceExW(folder.c_str(), &available, nullptr, nullptr)) return {};
  return {available.QuadPart, std::nullopt};
}

// Windows has no sticky bit; what the file's security allows shows when the run acts.
bool mayReplace(const std::filesystem::path&) { return true; }

void removeName(const std::filesystem::path& path, std::string_view operation) {
  const DWORD code = deleteName(path.c_str());
  if (code != 0) failWindows(displayName(path), operation, code, path.c_str());
}

bool sameFile(const std::filesystem::path& first, const std::filesystem::path& second) {
  const FileIdentity one = identityOfName(first);
  return one.isKnown() && one == identityOfName(second);
}

void limitFileSizeForTests(std::optional<std::uint64_t> bytes) {
  gWriteLimit = bytes.value_or(kNoLimit);
}

}  // namespace vestibar
