#pragma once

// What the Windows files of the host layer share: the one place where a Windows error code
// becomes the program's words, a handle that closes itself, and the calls that virus scanners and
// indexers make fail for a moment.

#include <windows.h>

#include <string>
#include <string_view>
#include <utility>

namespace vestibar {

// The text of a Windows error code in the words the POSIX build reports for the same trouble
// ("No such file or directory", "No space left on device"), so that a report reads the same on
// both systems; "Windows error N" for a code that has no such words.
std::string windowsErrorText(DWORD code);

// Throws the FatalError "<name>: cannot <operation>: <text of the code>". A folder that cannot be
// opened as a file (ERROR_ACCESS_DENIED) is reported as "Is a directory", as POSIX systems do. A
// file that another program holds open is reported as failHeldElsewhere does.
[[noreturn]] void failWindows(std::string_view name, std::string_view operation, DWORD code,
                              const wchar_t* path = nullptr);

// Whether the code says that another program holds the file open without sharing it (a sharing
// or lock violation), as Word holds a document: a cause that only Windows has.
bool isHeldElsewhere(DWORD code);

// Throws the FatalError that says so, and what to do: "VESTIBAR.DOC is open in another program
// (Word?); close it there and run again".
[[noreturn]] void failHeldElsewhere(std::string_view name);

// Whether another program holds the file open so that it cannot be deleted or replaced now.
bool isHeld(const wchar_t* path);

// A handle that is closed when it goes; INVALID_HANDLE_VALUE for none.
class ScopedHandle {
 public:
  ScopedHandle() = default;
  explicit ScopedHandle(HANDLE handle) : handle_(handle) {}
  ~ScopedHandle() {
    if (isValid()) CloseHandle(handle_);
  }
  ScopedHandle(ScopedHandle&& other) noexcept
      : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
  ScopedHandle& operator=(ScopedHandle&&) = delete;
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;

  bool isValid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// Every open shares reading, writing and deleting, as POSIX files do: a file this program holds
// open can still be renamed and deleted, by this program too.
inline constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Opens a name to learn about it: never its contents, and the link itself where `follow` is false
// (FILE_FLAG_OPEN_REPARSE_POINT).
ScopedHandle openToExamine(const wchar_t* path, bool follow);

// Whether a reparse tag makes a link to another name: a symbolic link or a junction.
bool isLinkTag(DWORD tag);

// Tries `attempt` (which returns 0 or a Windows error code) again for about a second while the
// file is held by someone else, as a virus scanner or an indexer holds a file for a moment.
template <typename Attempt>
DWORD retryWhileHeld(Attempt attempt) {
  DWORD code = attempt();
  for (DWORD wait = 10;
       wait <= 640 && (code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION ||
                       code == ERROR_ACCESS_DENIED);
       wait *= 2) {
    Sleep(wait);
    code = attempt();
  }
  return code;
}

// Deletes the name as POSIX unlink does: a read-only file goes too, a missing one is no failure.
// Gives 0 or the Windows error code.
DWORD deleteName(const wchar_t* path);

}  // namespace vestibar
