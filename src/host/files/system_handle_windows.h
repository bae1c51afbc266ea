#pragma once

// What the Windows files of the host layer share about handles and names, beside the error words
// of system_error_windows.h: the HANDLE in a SystemHandle, the sharing of every open, a look at
// a name that opens none of its contents, the links, the retry while a scanner holds a file, and
// the unlink of POSIX.

#include <windows.h>

#include <cstdint>
#include <string_view>

#include "host/files/file_identity.h"
#include "host/files/system_handle.h"

namespace vestibar {

// The HANDLE that a SystemHandle holds; INVALID_HANDLE_VALUE for none.
inline HANDLE handleOf(const SystemHandle& handle) {
  return reinterpret_cast<HANDLE>(handle.value());
}

// The SystemHandle that takes over `handle`, to close it when it goes; none for
// INVALID_HANDLE_VALUE.
inline SystemHandle systemHandleOf(HANDLE handle) {
  return SystemHandle(reinterpret_cast<std::intptr_t>(handle));
}

// Every open shares reading, writing and deleting, as POSIX files do: a file this program holds
// open can still be renamed and deleted, by this program too.
inline constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Returns once the file's bytes are on the disk itself. A file system that keeps nothing on a
// disk of its own has nothing to flush; any other failure is a FatalError naming `name`.
void flushThrough(const SystemHandle& handle, std::string_view name);

// Opens a name to learn about it: never its contents, and the link itself where `follow` is false
// (FILE_FLAG_OPEN_REPARSE_POINT). None where the open fails, with GetLastError() telling why.
SystemHandle openToExamine(const wchar_t* path, bool follow);

// Whether a reparse tag makes a link to another name: a symbolic link or a junction.
bool isLinkTag(DWORD tag);

// What the open handle is (file_identity_windows.cpp), and the identity of a file on a disk.
FileKind kindOfHandle(HANDLE handle);
FileIdentity identityOf(const BY_HANDLE_FILE_INFORMATION& info);

// Whether another program holds the file open so that it cannot be deleted or replaced now.
bool isHeld(const wchar_t* path);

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

// Renames `from` to `to`, replacing what stands under `to` in one step as POSIX rename does: a
// read-only file there is replaced too (its attribute is cleared for the move and put back where
// the move fails). Tried again while a file is held; gives 0 or the Windows error code.
DWORD renameReplacing(const wchar_t* from, const wchar_t* to);

// Deletes the name as POSIX unlink does: a read-only file goes too, a missing one is no failure.
// Gives 0 or the Windows error code.
DWORD deleteName(const wchar_t* path);

}  // namespace vestibar
