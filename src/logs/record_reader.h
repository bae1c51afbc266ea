#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/streams/streams.h"
#include "logs/record_naming.h"
#include "text/format_using.h"

namespace vestibar {

// The record loop that both log readers run: it reads the header's record count, then converts
// one counted record after the other into a record line, as the layout description says.

// The single-byte fields of a record, in the words of the failure reports.
enum class RecordByte {
  kDay,
  kMonth,
  kMinute,
  kHour,
  kType,
  kDurationMinutes,
  kDurationSeconds,
  kSpeed,
  kPageFormat,
  kResolution,
  kResult,
};
inline constexpr std::size_t kRecordByteCount = 11;

// Where a layout keeps each single-byte field.
struct ByteOffsets {
  std::size_t day, month, minute, hour, type, durationMinutes, durationSeconds, speed, pageFormat,
      resolution, result;
};

// A text field: `size` bytes from `offset`, the text ending at the first NUL.
struct TextField {
  std::size_t offset, size;
};

// What sets one log layout apart from the other.
struct RecordLayout {
  std::size_t headerSize;
  std::size_t countOffset;
  std::size_t recordSize;
  int codeSet;
  std::size_t year;  // 16-bit little-endian; a missing byte counts as 0
  ByteOffsets at;
  // The order in which the layout takes its single-byte fields. A record that the log cuts short
  // fails at the first of them that is missing, or at an unnamed code taken before it.
  std::array<RecordByte, kRecordByteCount> decodeOrder;
  // How a speed, page-format or resolution code becomes an index of the attribute names (the
  // resolution by its low 4 bits).
  int speedIndexOffset, pageFormatIndexOffset, resolutionIndexOffset;
  TextField fileNames;
  // The type letter of a type byte: "T", "R", "V" or the empty text.
  std::string_view (*typeLetter)(std::uint8_t type);
  // The field that names the remote station of a record with this type letter.
  TextField (*remoteField)(std::string_view typeLetter);
};

// Whether the layout's decode order takes every single-byte field exactly once.
constexpr bool takesEveryByteOnce(const RecordLayout& layout) {
  std::array<int, kRecordByteCount> taken{};
  for (const RecordByte byte : layout.decodeOrder) ++taken[static_cast<std::size_t>(byte)];
  for (const int count : taken) {
    if (count != 1) return false;
  }
  return true;
}

// Converts the log read from `log` into one record line per counted record, appended to
// `document`. `naming` names the log and its records in failure reports.
void readRecords(ByteSource& log, ByteSink& document, LineTemplate recordTemplate,
                 const RecordNaming& naming, const RecordLayout& layout);

}  // namespace vestibar
