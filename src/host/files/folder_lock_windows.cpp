#include <windows.h>

#include "host/files/folder_lock.h"
#include "host/files/system_handle_windows.h"
#include "host/system_error_windows.h"

// A folder handle cannot be locked on Windows, and the current folder of every process in it
// holds one anyway. The lock is a file in the folder instead, opened with no sharing at all, so
// that a second open fails with a sharing violation while this one lasts, and with delete-on-close,
// so that the system deletes it when the handle closes, however the process ends.

namespace vestibar {
namespace {

constexpr wchar_t kLockName[] = L"VESTIBAR.LCK";

std::string reasonOf(DWORD code) {
  return windowsErrorText(code) +
         "; the run keeps a second run out with its lock file VESTIBAR.LCK in the folder, and "
         "changes nothing without it: convert in a folder where files can be made";
}

}  // namespace

FolderLock::FolderLock(const std::filesystem::path& folder) {
  const std::filesystem::path path = folder / kLockName;
  // A link or a folder under the name is never opened, let alone deleted at close.
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
    reason_ = "VESTIBAR.LCK is no lock file of this program but a folder or a link; move it away";
    return;
  }
  HANDLE handle = INVALID_HANDLE_VALUE;
  // A lock file whose delete is pending (access denied) belongs to a run that is ending right
  // now; it is gone a moment later.
  const DWORD code = retryWhileHeld([&]() -> DWORD {
    handle = CreateFileW(
        path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, OPEN_ALWAYS,
        FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle != INVALID_HANDLE_VALUE) return 0;
    const DWORD error = GetLastError();
    return error == ERROR_SHARING_VIOLATION ? ERROR_BUSY : error;
  });
  if (code == 0) {
    handle_ = systemHandleOf(handle);
    state_ = State::kHeld;
    return;
  }
  if (code == ERROR_BUSY) {
    state_ = State::kTakenElsewhere;
  } else {
    reason_ = reasonOf(code);
  }
}

}  // namespace vestibar
