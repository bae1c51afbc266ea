#include "run/disk_room.h"

#include <algorithm>
#include <optional>
#include <string>

#include "host/fatal_error.h"
#include "host/files.h"
#include "logs/layout_a.h"
#include "logs/layout_b.h"
#include "logs/record_line.h"

namespace vestibar {
namespace {

// The longest record line with its line end: 133 characters, two more where a duration of 10000
// seconds or more widens it, and CR LF.
constexpr std::uint64_t kLongestRecordLine = 133 + 2 + 2;
constexpr std::uint64_t kHeaderParagraph = 244;
constexpr std::uint64_t kRecordParagraph = 163;
// What the file system takes beyond the bytes: the last block of each file, and its records.
constexpr std::uint64_t kSlack = 256 * 1024;
constexpr std::uint64_t kMegabyte = 1000 * 1000;

struct LogSize {
  std::uint64_t bytes = 0;
  std::uint64_t records = 0;
};

// The records a log will give: as many as its header counts, but no more than it holds.
LogSize sizeOf(const std::filesystem::path& path, std::size_t headerSize, std::size_t countOffset,
               std::size_t recordSize) {
  LogSize size;
  const std::int64_t bytes = probeSize(path);
  if (bytes <= 0) return size;
  size.bytes = static_cast<std::uint64_t>(bytes);
  InputFile log(path);
  std::string header(headerSize, '\0');
  header.resize(log.read(header.data(), header.size()));
  log.close();
  if (header.size() < countOffset + 2) return size;
  const std::uint64_t counted = static_cast<unsigned char>(header[countOffset]) +
                                256u * static_cast<unsigned char>(header[countOffset + 1]);
  const std::uint64_t held =
      size.bytes > headerSize ? (size.bytes - headerSize + recordSize - 1) / recordSize : 0;
  size.records = std::min<std::uint64_t>({counted, held, kLargestRecordCount});
  return size;
}

LogSize layoutBSize(const FileTable& files, Slot slot) {
  return sizeOf(files.path(slot), layout_b::kHeaderSize, layout_b::kCountOffset,
                layout_b::kRecordSize);
}

std::string megabytes(std::uint64_t bytes, bool roundUp) {
  return std::to_string(roundUp ? (bytes + kMegabyte - 1) / kMegabyte : bytes / kMegabyte);
}

}  // namespace

std::uint64_t roomThisRunNeeds(const FileTable& files, bool version3) {
  std::uint64_t lines = 0;
  std::uint64_t workingCopies = 0;
  std::uint64_t mergeSpool = 0;
  if (version3) {
    const LogSize voiceMail = layoutBSize(files, Slot::kVoiceMailLog);
    const LogSize faxIn = layoutBSize(files, Slot::kFaxInLog);
    const LogSize faxOut = layoutBSize(files, Slot::kFaxOutLog);
    const std::uint64_t faxRecords = faxIn.records + faxOut.records;
    mergeSpool = faxRecords * layout_b::kRecordSize;
    workingCopies = voiceMail.bytes + layout_b::kHeaderSize + mergeSpool;
    lines = voiceMail.records + faxRecords;
  } else {
    lines = sizeOf(files.path(Slot::kVoiceLog), layout_a::kHeaderSize, layout_a::kCountOffset,
                   layout_a::kRecordSize)
                .records +
            layoutBSize(files, Slot::kFaxLog).records;
  }
  // The sorted lines stand beside the document while it is written anew from them.
  const std::uint64_t sorting =
      lines * kLongestRecordLine + kHeaderParagraph + lines * kRecordParagraph;
  return workingCopies + std::max(mergeSpool, sorting) + kSlack;
}

void checkDiskRoom(const FileTable& files, bool version3, std::uint64_t ownLeftovers) {
  checkDiskRoom(files, version3, ownLeftovers, freeRoomOf(files.folder()));
}

void checkDiskRoom(const FileTable& files, bool version3, std::uint64_t ownLeftovers,
                   std::optional<std::uint64_t> free) {
  if (!free) return;
  const std::uint64_t needed = roomThisRunNeeds(files, version3);
  const std::uint64_t available = *free + ownLeftovers;
  if (needed <= available) return;
  throw FatalError("this run needs about " + megabytes(needed, true) + " MB free on this disk; " +
                   megabytes(available, false) +
                   " MB are free. Make room on the disk and run again; nothing was changed");
}

}  // namespace vestibar
