#include "run/disk_room.h"

#include <algorithm>
#include <optional>
#include <string>

#include "host/fatal_error.h"
#include "host/files/files.h"
#include "logs/layout_a.h"
#include "logs/layout_b.h"
#include "logs/record_line.h"
#include "text/document_format.h"
#include "text/record_geometry.h"

namespace vestibar {
namespace {

// The longest record line with its line end: two characters more where a duration of 10000
// seconds or more widens its field, and CR LF.
std::uint64_t longestRecordLine() { return recordGeometry().lineWidth + 2 + 2; }
// What the file system takes beyond the bytes: the last block of each file, and its records.
constexpr std::uint64_t kSlack = std::uint64_t{256} * 1024;
constexpr std::uint64_t kMegabyte = std::uint64_t{1000} * 1000;
constexpr std::uint64_t kKilobyte = 1000;

// The most files a run adds at once: the mark, VESTIBAR.TMP, the new document (the previous one
// becomes the backup) and in version 3 the two working copies. A mark made anew replaces the
// earlier one.
constexpr std::uint64_t kFilesMadeVersion2 = 3;
constexpr std::uint64_t kFilesMadeVersion3 = 5;

struct LogSize {
  std::uint64_t bytes = 0;
  std::uint64_t records = 0;
};

// The records a log will give: as many as its header counts, but no more than it holds.
LogSize sizeOf(LogFiles& logs, Slot slot, std::size_t headerSize, std::size_t countOffset,
               std::size_t recordSize) {
  LogSize size;
  if (!logs.hasContent(slot)) return size;
  size.bytes = static_cast<std::uint64_t>(logs.size(slot));
  const std::string header = logs.head(slot, headerSize);
  if (header.size() < countOffset + 2) return size;
  const std::uint64_t counted = static_cast<unsigned char>(header[countOffset]) +
                                256u * static_cast<unsigned char>(header[countOffset + 1]);
  const std::uint64_t held =
      size.bytes > headerSize ? (size.bytes - headerSize + recordSize - 1) / recordSize : 0;
  size.records = std::min<std::uint64_t>({counted, held, kLargestRecordCount});
  return size;
}

LogSize layoutBSize(LogFiles& logs, Slot slot) {
  return sizeOf(logs, slot, layout_b::kHeaderSize, layout_b::kCountOffset, layout_b::kRecordSize);
}

// A figure of bytes in the unit that shows it: "3 MB", "468 KB", "900 bytes". Room needed is
// rounded up, room free down, so that a refusal never shows the two the same.
std::string roomText(std::uint64_t bytes, bool roundUp) {
  const std::uint64_t unit = bytes >= kMegabyte ? kMegabyte : bytes >= kKilobyte ? kKilobyte : 1;
  const std::uint64_t count = roundUp ? (bytes + unit - 1) / unit : bytes / unit;
  return std::to_string(count) + (unit == kMegabyte ? " MB" : unit == kKilobyte ? " KB" : " bytes");
}

}  // namespace

std::uint64_t roomThisRunNeeds(LogFiles& logs, Generation generation) {
  std::uint64_t lines = 0;
  std::uint64_t workingCopies = 0;
  if (generation == Generation::k300) {
    const LogSize voiceMail = layoutBSize(logs, Slot::kVoiceMailLog);
    const LogSize faxIn = layoutBSize(logs, Slot::kFaxInLog);
    const LogSize faxOut = layoutBSize(logs, Slot::kFaxOutLog);
    const std::uint64_t faxRecords = faxIn.records + faxOut.records;
    workingCopies = voiceMail.bytes + layout_b::kHeaderSize + faxRecords * layout_b::kRecordSize;
    lines = voiceMail.records + faxRecords;
  } else {
    lines = sizeOf(logs, Slot::kVoiceLog, layout_a::kHeaderSize, layout_a::kCountOffset,
                   layout_a::kRecordSize)
                .records +
            layoutBSize(logs, Slot::kFaxLog).records;
  }
  // The sorted lines stand beside the document while it is written anew from them.
  const std::uint64_t sorting = lines * longestRecordLine() + headerParagraph().size() +
                                lines * recordGeometry().paragraphSize();
  return workingCopies + sorting + kSlack;
}

void checkDiskRoom(const FileTable& files, LogFiles& logs, Generation generation,
                   std::uint64_t ownLeftovers) {
  checkDiskRoom(logs, generation, ownLeftovers, freeRoomOf(files.folder()));
}

void checkDiskRoom(LogFiles& logs, Generation generation, std::uint64_t ownLeftovers,
                   const FreeRoom& free) {
  const std::uint64_t filesMade =
      generation == Generation::k300 ? kFilesMadeVersion3 : kFilesMadeVersion2;
  if (free.files && *free.files < filesMade) {
    throw FatalError("this run makes up to " + std::to_string(filesMade) +
                     " files at once, but the disk of this folder has room for " +
                     std::to_string(*free.files) +
                     " more only: its file entries (inodes) are used up, whatever room for bytes "
                     "it has. Delete files on that disk and run again; nothing was changed");
  }
  if (!free.bytes) return;
  const std::uint64_t needed = roomThisRunNeeds(logs, generation);
  const std::uint64_t available = *free.bytes + ownLeftovers;
  if (needed <= available) return;
  throw FatalError("this run needs about " + roomText(needed, true) + " free on this disk; " +
                   roomText(available, false) +
                   " are free. Make room on the disk and run again; nothing was changed");
}

}  // namespace vestibar
