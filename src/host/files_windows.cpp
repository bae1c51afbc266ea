#include <windows.h>

#include "host/fatal_error.h"
#include "host/files.h"
#include "host/system_error_windows.h"
#include "host/system_file.h"

// What files.h does with names rather than open files, on Windows.

namespace vestibar {
namespace {

bool isMissing(DWORD code) { return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND; }

struct Identity {
  DWORD volume = 0;
  std::uint64_t index = 0;
  bool operator==(const Identity&) const = default;
};

// The file a name leads to, following links; none where nothing stands under it.
std::optional<Identity> identityOf(const std::filesystem::path& path) {
  const ScopedHandle handle = openToExamine(path.c_str(), true);
  BY_HANDLE_FILE_INFORMATION info;
  if (!handle.isValid() || !GetFileInformationByHandle(handle.get(), &info)) return std::nullopt;
  return Identity{info.dwVolumeSerialNumber,
                  (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

}  // namespace

std::string shownFolder(const std::filesystem::path& folder) {
  std::string shown = std::filesystem::absolute(folder).lexically_normal().string();
  while (shown.size() > 3 && (shown.back() == '\\' || shown.back() == '/')) shown.pop_back();
  return shown;
}

std::int64_t probeSize(const std::filesystem::path& path) {
  const ScopedHandle handle = openToExamine(path.c_str(), true);
  if (!handle.isValid()) {
    const DWORD code = GetLastError();
    if (isMissing(code)) return 0;
    failWindows(displayName(path), "open", code);
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle.get(), &info)) {
    failWindows(displayName(path), "open", GetLastError());
  }
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    failNotRegular(displayName(path), "open", FileKind::kFolder);
  }
  if (GetFileType(handle.get()) != FILE_TYPE_DISK) {
    failNotRegular(displayName(path), "open", FileKind::kOther);
  }
  return static_cast<std::int64_t>((std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow);
}

bool fileExists(const std::filesystem::path& path) {
  if (openToExamine(path.c_str(), true).isValid()) return true;
  const DWORD code = GetLastError();
  if (isMissing(code) || code == ERROR_DIRECTORY) return false;
  failWindows(displayName(path), "open", code);
}

FileKind kindOf(const std::filesystem::path& path) { return factsOf(path).kind; }

// Opened for writing without following a link, then closed: the read-only attribute, or an
// access list that forbids writing, shows here before anything is changed.
void checkWritable(const std::filesystem::path& path) {
  const std::string name = displayName(path);
  const ScopedHandle handle(CreateFileW(path.c_str(), GENERIC_WRITE, kShareAll, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!handle.isValid()) failWindows(name, "open for writing", GetLastError(), path.c_str());
  FILE_ATTRIBUTE_TAG_INFO tag;
  if (GetFileInformationByHandleEx(handle.get(), FileAttributeTagInfo, &tag, sizeof tag) &&
      (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && isLinkTag(tag.ReparseTag)) {
    failSymbolicLink(name);
  }
}

// Opening the folder with the right to add files to it asks the folder's access list, without
// making a file there.
void checkFolderWritable(const std::filesystem::path& folder) {
  const ScopedHandle handle(CreateFileW(folder.c_str(), FILE_ADD_FILE, kShareAll, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!handle.isValid()) failWindows(shownFolder(folder), "write in this folder", GetLastError());
}

// MoveFileExW replaces the new name in one step. There is no exchange of two names, so a run
// always renames. A read-only file under the new name is replaced as POSIX replaces it.
void renameName(const std::filesystem::path& from, const std::filesystem::path& to) {
  const DWORD code = retryWhileHeld([&]() -> DWORD {
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return 0;
    const DWORD error = GetLastError();
    const DWORD attributes = GetFileAttributesW(to.c_str());
    if (error != ERROR_ACCESS_DENIED || attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) !=
            FILE_ATTRIBUTE_READONLY ||
        !SetFileAttributesW(to.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY)) {
      return error;
    }
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return 0;
    const DWORD second = GetLastError();
    SetFileAttributesW(to.c_str(), attributes);
    return second;
  });
  // Either name may be the one another program holds; Windows denies the access to a target
  // held open.
  if (isHeldElsewhere(code) || code == ERROR_ACCESS_DENIED) {
    if (isHeld(to.c_str())) failHeldElsewhere(displayName(to));
    if (isHeld(from.c_str()) || code != ERROR_ACCESS_DENIED) failHeldElsewhere(displayName(from));
  }
  if (code != 0) failWindows(displayName(from), "rename to " + displayName(to), code, to.c_str());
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
  const std::optional<Identity> one = identityOf(first);
  return one && one == identityOf(second);
}

}  // namespace vestibar
