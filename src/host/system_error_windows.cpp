/*
 * Turns Windows error codes into report texts and throws them as failures. Control enters at
 * failWindows, which first picks out files held by another program, then a folder behind an
 * access-denied code, and leaves the rest to windowsErrorText. The helpers keep no state, so they
 * can be called in any order.
 */
#include "host/system_error_windows.h"

#include "host/fatal_error.h"

namespace vestibar {

// Many codes share one text, so the cause cannot be read back from it; code that must tell cases
// apart tests the number, as isHeldElsewhere does.
std::string windowsErrorText(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return "No such file or directory";
    case ERROR_ACCESS_DENIED:
    case ERROR_NETWORK_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
      return "Permission denied";
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
      return "Device or resource busy";
    case ERROR_DELETE_PENDING:
      return "Windows is deleting the file, which another program still holds open";
    case ERROR_WRITE_PROTECT:
      return "Read-only file system";
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:
      return "No space left on device";
    case ERROR_FILE_TOO_LARGE:
      return "File too large";
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return "File exists";
    case ERROR_DIRECTORY:
      return "Not a directory";
    case ERROR_DIR_NOT_EMPTY:
      return "Directory not empty";
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return "Cannot allocate memory";
    case ERROR_INVALID_HANDLE:
      return "Bad file descriptor";
    case ERROR_INVALID_PARAMETER:
    case ERROR_NEGATIVE_SEEK:
      return "Invalid argument";
    case ERROR_NOT_SAME_DEVICE:
      return "Invalid cross-device link";
    case ERROR_FILENAME_EXCED_RANGE:
      return "File name too long";
    case ERROR_CANT_RESOLVE_FILENAME:
      return "Too many levels of symbolic links";
    case ERROR_TOO_MANY_OPEN_FILES:
      return "Too many open files";
    case ERROR_NOT_READY:
      return "No medium found";
    case ERROR_DEV_NOT_EXIST:
      return "No such device";
    case ERROR_BROKEN_PIPE:
      return "Broken pipe";
    case ERROR_INVALID_FUNCTION:
    case ERROR_NOT_SUPPORTED:
      return "Operation not supported";
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
    case ERROR_NETNAME_DELETED:
    case ERROR_UNEXP_NET_ERR:
      return "Input/output error";
    default:
      // The number is in decimal: code 1234 gives "Windows error 1234".
      return "Windows error " + std::to_string(code);
  }
}

// The same three codes that windowsErrorText calls "Device or resource busy"; a code added to one
// list belongs in the other too.
bool isHeldElsewhere(DWORD code) {
  return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION ||
         code == ERROR_USER_MAPPED_FILE;
}

namespace {

// Whether the name ends in the extension, in any letter case.
bool hasExtension(std::string_view name, std::string_view extension) {
  // For a shorter name the subtraction below would wrap around and substr would throw
  // std::out_of_range.
  if (name.size() < extension.size()) return false;
  const std::string_view end = name.substr(name.size() - extension.size());
  for (std::size_t i = 0; i < end.size(); ++i) {
    // Only A to Z of the name is folded, whatever the locale; the extension is compared as given,
    // so callers pass it in lower case.
    const char c = end[i] >= 'A' && end[i] <= 'Z' ? static_cast<char>(end[i] - 'A' + 'a') : end[i];
    if (c != extension[i]) return false;
  }
  return true;
}

}  // namespace

std::string heldElsewhereText(std::string_view name) {
  // Each extension needs its own test, since only the end is compared: "a.docx" does not end in
  // ".doc". Other names get no hint.
  const std::string_view holder =
      hasExtension(name, ".doc") || hasExtension(name, ".docx")   ? " (Word?)"
      : hasExtension(name, ".xlsx") || hasExtension(name, ".csv") ? " (Excel?)"
                                                                  : "";
  return std::string(name) + " is open in another program" + std::string(holder) +
         "; close it there and run again";
}

void failHeldElsewhere(std::string_view name) { throw FatalError(heldElsewhereText(name)); }

void failWindows(std::string_view name, std::string_view operation, DWORD code,
                 const wchar_t* path) {
  // Comes first, so that the advice to close the file replaces the plain "Device or resource
  // busy".
  if (isHeldElsewhere(code)) failHeldElsewhere(name);
  // Windows gives this code for a folder opened as a file as well as for a real refusal; only the
  // attributes tell them apart. Without a path the report stays "Permission denied".
  if (code == ERROR_ACCESS_DENIED && path != nullptr) {
    const DWORD attributes = GetFileAttributesW(path);
    // INVALID_FILE_ATTRIBUTES has all bits set, so without the first test an unreadable path would
    // pass for a folder.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      failFileOperation(name, operation, "Is a directory");
    }
  }
  failFileOperation(name, operation, windowsErrorText(code));
}

}  // namespace vestibar
