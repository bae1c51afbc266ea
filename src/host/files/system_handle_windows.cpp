/*
 * Closes and flushes Windows handles, and examines, renames and deletes names by path. The rename
 * and the delete share one pattern inside retryWhileHeld: try, on ERROR_ACCESS_DENIED clear a
 * read-only attribute, try again, and restore the attribute if that fails too. Each error code is
 * read before another system call can overwrite it. Both return 0 or the code, while a failed
 * flush goes to failWindows.
 */
#include "host/files/system_handle_windows.h"

#include "host/files/system_handle.h"
#include "host/system_error_windows.h"

namespace vestibar {

bool SystemHandle::close() noexcept {
  if (!isOpen()) return true;
  const HANDLE handle = handleOf(*this);
  value_ = kNone;
  return CloseHandle(handle) != 0;
}

void SystemHandle::closeQuietly() noexcept {
  if (!isOpen()) return;
  CloseHandle(handleOf(*this));
  value_ = kNone;
}

void flushThrough(const SystemHandle& handle, std::string_view name) {
  if (!FlushFileBuffers(handleOf(handle)) && GetLastError() != ERROR_INVALID_FUNCTION) {
    failWindows(name, "write to the disk", GetLastError());
  }
}

DWORD renameReplacing(const wchar_t* from, const wchar_t* to) {
  return retryWhileHeld([&]() -> DWORD {
    if (MoveFileExW(from, to, MOVEFILE_REPLACE_EXISTING)) return 0;
    const DWORD error = GetLastError();
    const DWORD attributes = GetFileAttributesW(to);
    // Only a read-only file goes on to the second move; anything else returns the first error.
    // Attributes 0x21 (read-only and archive) leave 0x01 under the mask and are set to 0x20; a
    // read-only folder, 0x11, fails the test.
    if (error != ERROR_ACCESS_DENIED || attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) !=
            FILE_ATTRIBUTE_READONLY ||
        !SetFileAttributesW(to, attributes & ~FILE_ATTRIBUTE_READONLY)) {
      return error;
    }
    if (MoveFileExW(from, to, MOVEFILE_REPLACE_EXISTING)) return 0;
    const DWORD second = GetLastError();
    SetFileAttributesW(to, attributes);
    return second;
  });
}

SystemHandle openToExamine(const wchar_t* path, bool follow) {
  // Backup semantics let a folder be opened as well; only its attributes are read.
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  return systemHandleOf(
      CreateFileW(path, FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr));
}

bool isHeld(const wchar_t* path) {
  // Asking for DELETE conflicts with an opener that did not share deletion. A handle that does
  // open is closed on return, and nothing is deleted.
  const SystemHandle handle = systemHandleOf(CreateFileW(
      path, DELETE, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  return !handle.isOpen() && isHeldElsewhere(GetLastError());
}

bool isLinkTag(DWORD tag) {
  // The last one is the symbolic link that the Windows Subsystem for Linux makes.
  return tag == IO_REPARSE_TAG_SYMLINK || tag == IO_REPARSE_TAG_MOUNT_POINT || tag == 0xA000001D;
}

DWORD deleteName(const wchar_t* path) {
  // A real folder is refused before the loop, because retryWhileHeld also repeats on
  // ERROR_ACCESS_DENIED and its waits of 10 to 640 ms add up to 1270 ms.
  const DWORD before = GetFileAttributesW(path);
  if (before != INVALID_FILE_ATTRIBUTES && (before & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
      (before & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    return ERROR_ACCESS_DENIED;
  }
  const DWORD code = retryWhileHeld([&]() -> DWORD {
    if (DeleteFileW(path)) return 0;
    const DWORD error = GetLastError();
    const DWORD attributes = GetFileAttributesW(path);
    // POSIX deletes a file whatever its own permission bits say.
    if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) ==
            FILE_ATTRIBUTE_READONLY &&
        SetFileAttributesW(path, attributes & ~FILE_ATTRIBUTE_READONLY)) {
      if (DeleteFileW(path)) return 0;
      const DWORD second = GetLastError();
      SetFileAttributesW(path, attributes);
      return second;
    }
    return error;
  });
  return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? 0 : code;
}

}  // namespace vestibar
