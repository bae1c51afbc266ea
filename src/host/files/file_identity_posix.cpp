/*
 * Turns what a POSIX system reports about a file into the FileKind and the FileIdentity text that
 * the rest of the program compares.
 */
#include <sys/stat.h>

#include <string>

#include "host/files/file_identity.h"
#include "host/files/system_handle_posix.h"

namespace vestibar {

FileKind kindOfMode(mode_t mode) {
  // The macros test one type field, so at most one holds and their order does not matter.
  return S_ISREG(mode)    ? FileKind::kRegular
         : S_ISLNK(mode)  ? FileKind::kSymbolicLink
         : S_ISDIR(mode)  ? FileKind::kFolder
         : S_ISCHR(mode)  ? FileKind::kCharacterDevice
         : S_ISBLK(mode)  ? FileKind::kBlockDevice
         : S_ISFIFO(mode) ? FileKind::kNamedPipe
         : S_ISSOCK(mode) ? FileKind::kSocket
                          : FileKind::kOther;
}

std::string timeText(const struct statx_timestamp& time) {
  std::string text = std::to_string(time.tv_sec);
  // The nanoseconds are not padded to nine digits, so the text serves to tell times apart, not as
  // a decimal fraction.
  text.append(".").append(std::to_string(time.tv_nsec));
  return text;
}

// "254.0:10953214:1797830691.95010849": the disk's major and minor number, the file's number on
// it, and its birth time where the file system keeps it.
FileIdentity identityOf(const struct statx& status) {
  std::string text = std::to_string(status.stx_dev_major);
  text.append(".")
      .append(std::to_string(status.stx_dev_minor))
      .append(":")
      .append(std::to_string(status.stx_ino));
  // The mask says whether the birth time was filled in; without it the text ends after the file's
  // number.
  if ((status.stx_mask & STATX_BTIME) != 0) text.append(":").append(timeText(status.stx_btime));
  return FileIdentity(std::move(text));
}

}  // namespace vestibar
