#pragma once

#include <cstddef>
#include <string_view>

#include "host/streams/streams.h"
#include "logs/record_naming.h"
#include "text/format_using.h"

namespace vestibar {

// LayoutA: the voice log KESTAL.LOG of generation 2.23.
//
// A 16-byte header, then records of 128 bytes back to back: 16 + 128 * n bytes for n records.
// Header: bytes 12 (low) and 13 (high) hold the record count, 0 to 32767; the rest is unused.
//
//  record offset  size  field
//    0             2    year, little-endian
//    2             1    day
//    3             1    month
//    4             1    start minute
//    5             1    start hour
//    6             1    duration, minutes
//    7             1    duration, seconds
//    8             1    speed code          attribute index = code + 1
//    9             1    page-format code    attribute index = code + 6
//   10             1    resolution code     attribute index = (code & 15) + 9
//   11             1    type byte           0 "T", 1 "R", 255 "V", else no letter
//   12             1    result code         index into the result names of code set 1
//   13             1    unused
//   14            80    file-names text, up to the first NUL
//   94            32    number text (the remote text), up to the first NUL
//  126             2    unused
//
// An attribute code of 255 means "no value" and is shown as the byte 0xFF.
namespace layout_a {
inline constexpr std::size_t kHeaderSize = 16;
inline constexpr std::size_t kCountOffset = 12;
inline constexpr std::size_t kRecordSize = 128;

inline constexpr std::size_t kYear = 0;
inline constexpr std::size_t kDay = 2;
inline constexpr std::size_t kMonth = 3;
inline constexpr std::size_t kMinute = 4;
inline constexpr std::size_t kHour = 5;
inline constexpr std::size_t kDurationMinutes = 6;
inline constexpr std::size_t kDurationSeconds = 7;
inline constexpr std::size_t kSpeed = 8;
inline constexpr std::size_t kPageFormat = 9;
inline constexpr std::size_t kResolution = 10;
inline constexpr std::size_t kType = 11;
inline constexpr std::size_t kResult = 12;
inline constexpr std::size_t kFileNames = 14;
inline constexpr std::size_t kFileNamesSize = 80;
inline constexpr std::size_t kNumber = 94;
inline constexpr std::size_t kNumberSize = 32;

inline constexpr int kCodeSet = 1;
inline constexpr int kSpeedIndexOffset = 1;
inline constexpr int kPageFormatIndexOffset = 6;
inline constexpr int kResolutionIndexOffset = 9;
}  // namespace layout_a

// Converts the LayoutA log read from `log` into one record line per counted record, appended to
// `document`. Neither stream is opened or closed here. `naming` names the log and its records in
// failure reports.
void readLayoutA(ByteSource& log, ByteSink& document, LineTemplate recordTemplate,
                 const RecordNaming& naming);

}  // namespace vestibar
