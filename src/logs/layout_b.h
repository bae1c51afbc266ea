#pragma once

#include <cstddef>
#include <string_view>

#include "host/streams/streams.h"
#include "logs/record_naming.h"
#include "text/format_using.h"

namespace vestibar {

// LayoutB: the fax log VORN.LOG of both generations and the voice-mail log of generation 3.00.
//
// A 16-byte header, then records of 245 bytes back to back: 16 + 245 * n bytes for n records.
// Header: bytes 10 (low) and 11 (high) hold the record count, 0 to 32767; the rest is unused.
//
//  record offset  size  field
//    0             2    year, little-endian
//    2             1    day
//    3             1    month
//    4             1    start minute
//    5             1    start hour
//    6             2    unused
//    8             1    type byte           0 "R", 1 "T", 255 "V", else no letter
//    9             3    unused
//   12           129    file-names text, up to the first NUL
//  141            20    unused
//  161            50    number text (remote text unless the letter is "R"), up to the first NUL
//  211            20    identifier text (remote text when the letter is "R"), up to the first NUL
//  231             1    result code         index into the result names of code set 2
//  232             3    unused
//  235             1    duration, minutes
//  236             1    duration, seconds
//  237             1    speed code          attribute index = code
//  238             1    unused
//  239             1    page-format code    attribute index = code + 7
//  240             1    unused
//  241             1    resolution code     attribute index = (code & 15) + 10
//  242             3    unused
//
// An attribute code of 255 means "no value" and is shown as the byte 0xFF.
namespace layout_b {
inline constexpr std::size_t kHeaderSize = 16;
inline constexpr std::size_t kCountOffset = 10;
inline constexpr std::size_t kRecordSize = 245;

inline constexpr std::size_t kYear = 0;
inline constexpr std::size_t kDay = 2;
inline constexpr std::size_t kMonth = 3;
inline constexpr std::size_t kMinute = 4;
inline constexpr std::size_t kHour = 5;
inline constexpr std::size_t kType = 8;
inline constexpr std::size_t kFileNames = 12;
inline constexpr std::size_t kFileNamesSize = 129;
inline constexpr std::size_t kNumber = 161;
inline constexpr std::size_t kNumberSize = 50;
inline constexpr std::size_t kIdentifier = 211;
inline constexpr std::size_t kIdentifierSize = 20;
inline constexpr std::size_t kResult = 231;
inline constexpr std::size_t kDurationMinutes = 235;
inline constexpr std::size_t kDurationSeconds = 236;
inline constexpr std::size_t kSpeed = 237;
inline constexpr std::size_t kPageFormat = 239;
inline constexpr std::size_t kResolution = 241;

inline constexpr int kCodeSet = 2;
inline constexpr int kSpeedIndexOffset = 0;
inline constexpr int kPageFormatIndexOffset = 7;
inline constexpr int kResolutionIndexOffset = 10;
}  // namespace layout_b

// Converts the LayoutB log read from `log` into one record line per counted record, appended to
// `document`. Neither stream is opened or closed here. `naming` names the log and its records in
// failure reports.
void readLayoutB(ByteSource& log, ByteSink& document, LineTemplate recordTemplate,
                 const RecordNaming& naming);

}  // namespace vestibar
