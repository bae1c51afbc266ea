#include <windows.h>

#include <cstdint>
#include <string>

#include "host/files/file_identity.h"
#include "host/files/system_handle_windows.h"

namespace vestibar {

// A device (NUL, CON) and a pipe are told by the type of the handle, which is all they have; the
// rest by their attributes, the link itself where the handle was opened with
// FILE_FLAG_OPEN_REPARSE_POINT.
FileKind kindOfHandle(HANDLE handle) {
  switch (GetFileType(handle)) {
    case FILE_TYPE_CHAR:
      return FileKind::kCharacterDevice;
    case FILE_TYPE_PIPE:
      return FileKind::kNamedPipe;
    case FILE_TYPE_DISK:
      break;
    default:
      return FileKind::kOther;
  }
  FILE_ATTRIBUTE_TAG_INFO tag;
  if (!GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag)) {
    return FileKind::kOther;
  }
  if ((tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && isLinkTag(tag.ReparseTag)) {
    return FileKind::kSymbolicLink;
  }
  if ((tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return FileKind::kFolder;
  return FileKind::kRegular;
}

// The volume's serial number and the file's number on it. NTFS keeps a sequence number in the
// file's number that changes whenever its record serves a new file, so no later file takes the
// identity of a deleted one; the time the file was made is not needed for that (and Wine moves it
// with every write).
FileIdentity identityOf(const BY_HANDLE_FILE_INFORMATION& info) {
  return FileIdentity(
      std::to_string(info.dwVolumeSerialNumber) + ":" +
      std::to_string((std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow));
}

}  // namespace vestibar
