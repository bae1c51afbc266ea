#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "host/streams/streams.h"
#include "logs/code_tables.h"
#include "logs/record_naming.h"
#include "text/format_using.h"
#include "text/record_geometry.h"

namespace vestibar {

// What the two log readers share: the texts of a record line, the lookups of coded bytes, a
// bounds-checked view of one record's bytes and the writing of the line itself.
//
// A record line holds, in columns 1 to 133: year "-" month "-" day, the byte 0xFF, hh:mm:00, a
// blank, the duration in seconds ("####.#"), a blank, the remote text (27), 9 blanks, the status
// text (17) and the file-names text (53); then CR LF. Columns 1 to 19 sort chronologically.

// The text an attribute code of 255 ("no value") gives: the single byte 0xFF.
inline constexpr std::string_view kNoValueText = "\xFF";

// "00" to "99", two bytes each: every record line holds seven such pairs.
inline constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (std::size_t value = 0; value < 100; ++value) {
    pairs[2 * value] = static_cast<char>('0' + value / 10);
    pairs[2 * value + 1] = static_cast<char>('0' + value % 10);
  }
  return pairs;
}();

// A text of at most 32 bytes held in place, so that the date, time and status texts of a record
// cost no string building. What goes beyond the capacity is dropped.
class ShortText {
 public:
  static constexpr std::size_t kCapacity = 32;

  void append(char byte) {
    if (size_ < kCapacity) bytes_[size_++] = byte;
  }
  // Byte by byte: the parts are a few bytes long, shorter than a call to copy them would take.
  void append(std::string_view part) {
    const std::size_t size = std::min(part.size(), kCapacity - size_);
    for (std::size_t i = 0; i < size; ++i) bytes_[size_ + i] = part[i];
    size_ += size;
  }
  // The last two decimal digits of `value`, as zeroPad(value, 2) gives them.
  void appendTwoDigits(std::uint32_t value) {
    if (size_ + 2 > kCapacity) return;
    std::memcpy(bytes_.data() + size_, &kDigitPairs[2 * std::size_t{value % 100}], 2);
    size_ += 2;
  }

  std::string_view view() const { return std::string_view(bytes_.data(), size_); }
  operator std::string_view() const { return view(); }
  friend bool operator==(const ShortText& text, std::string_view other) {
    return text.view() == other;
  }
  friend std::ostream& operator<<(std::ostream& out, const ShortText& text) {
    return out << text.view();
  }

 private:
  // Only the first size_ bytes are ever read.
  std::array<char, kCapacity> bytes_;
  std::size_t size_ = 0;
};

// `value` modulo 10 to the power `width`, written in exactly `width` digits with leading zeros:
// zeroPad(7, 2) is "07", zeroPad(65535, 4) is "5535".
std::string zeroPad(std::uint32_t value, std::size_t width);

// zeroPad(year, 4).
inline ShortText yearText(std::uint16_t year) {
  ShortText text;
  text.appendTwoDigits(year / 100);
  text.appendTwoDigits(year);
  return text;
}

// zeroPad(month, 2) "-" zeroPad(day, 2); the month comes first so that lines sort by date.
inline ShortText monthDayText(std::uint8_t month, std::uint8_t day) {
  ShortText text;
  text.appendTwoDigits(month);
  text.append('-');
  text.appendTwoDigits(day);
  return text;
}

// zeroPad(hour, 2) ":" zeroPad(minute, 2) ":00"; the logs keep no seconds of the start.
inline ShortText startText(std::uint8_t hour, std::uint8_t minute) {
  ShortText text;
  text.appendTwoDigits(hour);
  text.append(':');
  text.appendTwoDigits(minute);
  text.append(":00");
  return text;
}

// The text of a fixed-width text field: the bytes before the first NUL (all of them when there is
// none), without trailing blanks (0x20 only). Every other byte stays as it is. The result views
// `field`.
inline std::string_view fieldText(std::string_view field) {
  std::string_view text = field.substr(0, field.find('\0'));
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// Lays a status text out through `text`, which takes a byte or a part at a time and drops what
// goes beyond its room: the type letter (possibly empty), "-" and the result name; when that ends
// in "-OK", a blank and the speed text, a blank and the page-format text, a blank and the
// resolution text follow.
template <typename Text>
void composeStatus(Text& text, std::string_view typeLetter, std::string_view resultName,
                   std::string_view speedText, std::string_view pageFormatText,
                   std::string_view resolutionText) {
  text.append(typeLetter);
  text.append('-');
  text.append(resultName);
  // What stands so far ends in "-OK" exactly when the result name is "OK" or ends in "-OK".
  if (resultName != "OK" && !resultName.ends_with("-OK")) return;
  text.append(' ');
  text.append(speedText);
  text.append(' ');
  text.append(pageFormatText);
  text.append(' ');
  text.append(resolutionText);
}

// The status text of composeStatus. The longest status of the layouts' codes takes 20 bytes.
inline ShortText statusText(std::string_view typeLetter, std::string_view resultName,
                            std::string_view speedText, std::string_view pageFormatText,
                            std::string_view resolutionText) {
  ShortText status;
  composeStatus(status, typeLetter, resultName, speedText, pageFormatText, resolutionText);
  return status;
}

// Voice records show no remote station: the empty text when `status` begins with "V-", else
// `remoteText`.
inline std::string_view applyVoiceRule(std::string_view status, std::string_view remoteText) {
  return status.starts_with("V-") ? std::string_view() : remoteText;
}

// Appends one record line and its CR LF: the six values through `recordTemplate`, the file names
// through recordTailTemplate. A duration of 10000 s or more widens its field by 2 characters.
void writeRecordLine(ByteSink& document, LineTemplate recordTemplate, std::string_view year,
                     std::string_view monthDay, std::string_view start, float duration,
                     std::string_view remote, std::string_view status, std::string_view fileNames);

// The parts of a status text, as statusText takes them.
struct StatusParts {
  std::string_view typeLetter, resultName, speed, pageFormat, resolution;

  ShortText text() const {
    return statusText(typeLetter, resultName, speed, pageFormat, resolution);
  }
  // Whether the text begins with "V-", the voice rule's mark; it begins with the type letter and
  // "-".
  bool marksVoice() const {
    return typeLetter.size() == 1 ? typeLetter[0] == 'V' : typeLetter.starts_with("V-");
  }
};

// One record as a reader has decoded it: the date and the start as numbers, the duration in
// seconds, and the texts of the other columns, the status in its parts. `remote` has the voice
// rule applied already.
struct RecordValues {
  std::uint16_t year = 0;
  std::uint8_t month = 0, day = 0, hour = 0, minute = 0;
  float duration = 0;
  std::string_view remote;
  StatusParts status;
  std::string_view fileNames;
};

// Writes record lines as writeRecordLine writes the values' texts, with the columns of the
// record template and of recordTailTemplate found once for all lines: each line is laid out
// whole, in the document's buffer where it has space, with no text built on the way. A line they
// do not cover (a widened duration, a fraction, templates of another shape) goes through
// formatUsing. Beside formatUsing alone it buys a seventh of a full-size run's time (runs without
// it took 1.17 to 1.22 times as long, in alternating pairs).
class RecordLineWriter {
 public:
  explicit RecordLineWriter(LineTemplate recordTemplate);

  void write(ByteSink& document, const RecordValues& record);

  // The bytes of a line, line end included, whose fields all fit their columns.
  std::size_t lineSize() const { return image_.size(); }

 private:
  // The fields where the line's geometry has them, the year, month-day and start each with room
  // for its whole text.
  struct Columns {
    RecordFields fields;
    // 10 to the power of the duration's integer places: the first duration that widens its field.
    float durationLimit;
  };
  static std::optional<Columns> columnsOf(const RecordGeometry& geometry);
  // Lays the line out into `line`, image_.size() bytes; false for a duration that widens its
  // field or has a fraction, leaving `line` of no use.
  bool layOut(char* line, const RecordValues& record) const;

  LineTemplate recordTemplate_;
  std::optional<Columns> columns_;
  // The whole blank line, record part, tail and CR LF, which each line starts from.
  std::string image_;
  std::string line_;
};

// The bytes that a log actually gave for one record, which may be fewer than the record size
// when the log ends early. Every access says what happens to a byte that is not there. Failures
// name the log and the 1-based record number.
class RecordCursor {
 public:
  RecordCursor(std::string_view bytes, const RecordNaming& naming, std::size_t recordNumber)
      : bytes_(bytes), naming_(naming), recordNumber_(recordNumber) {}
  // The naming is held by reference, so it must outlive the cursor.
  RecordCursor(std::string_view bytes, RecordNaming&& naming, std::size_t recordNumber) = delete;

  // The 16-bit little-endian value at `offset`; a byte that is not there counts as 0.
  std::uint16_t wordOrZero(std::size_t offset) const {
    const auto byteOrZero = [this](std::size_t at) -> std::uint16_t {
      return at < bytes_.size() ? static_cast<unsigned char>(bytes_[at]) : 0;
    };
    return static_cast<std::uint16_t>(byteOrZero(offset) | byteOrZero(offset + 1) << 8);
  }

  // The byte at `offset`; a byte that is not there is fatal:
  // "<log>, record <n>: the log ends before the record's <fieldName>".
  std::uint8_t requiredByte(std::size_t offset, std::string_view fieldName) const {
    if (offset >= bytes_.size()) failMissing(fieldName);
    return static_cast<unsigned char>(bytes_[offset]);
  }

  // As much of the `size` bytes from `offset` as there is, possibly nothing.
  std::string_view bytesUpTo(std::size_t offset, std::size_t size) const {
    if (offset >= bytes_.size()) return {};
    return bytes_.substr(offset, size);
  }

  // Throws the FatalError "<log>, record <n>: <what>".
  [[noreturn]] void fail(std::string_view what) const;
  // Throws the FatalError "<log>, record <n>: <codeName> <code> has no name".
  [[noreturn]] void failUnnamed(std::string_view codeName, std::uint8_t code) const;

 private:
  [[noreturn]] void failMissing(std::string_view fieldName) const;

  std::string_view bytes_;
  const RecordNaming& naming_;
  std::size_t recordNumber_;
};

// The text of a speed, page-format or resolution code (`codeName` says which): kNoValueText for
// the code 255, which is tested before any index is used, else the attribute name at `index`.
// An index outside the table is fatal: "<log>, record <n>: <codeName> <code> has no name".
inline std::string_view attributeText(const CodeTables& tables, const RecordCursor& record,
                                      std::string_view codeName, std::uint8_t code, int index) {
  if (code == 255) return kNoValueText;
  if (index < 0 || static_cast<std::size_t>(index) >= tables.attributeNames.size()) {
    record.failUnnamed(codeName, code);
  }
  return tables.attributeNames[static_cast<std::size_t>(index)];
}

// The name of a result code; a code above 80 is fatal: "<log>, record <n>: result code <code> has
// no name".
inline std::string_view resultName(const CodeTables& tables, const RecordCursor& record,
                                   std::uint8_t code) {
  if (code >= tables.resultNames.size()) record.failUnnamed("result code", code);
  return tables.resultNames[code];
}

// The largest record count a log header may hold.
inline constexpr unsigned kLargestRecordCount = 32767;

// The 16-bit little-endian record count at `countOffset` of a log header; a byte the header does
// not hold counts as 0. A count above kLargestRecordCount is fatal:
// "<log>: record count <count> is too large".
std::uint16_t recordCountOf(std::string_view header, std::size_t countOffset,
                            std::string_view logName);

// Reads the log header of `headerSize` bytes with one read and returns its record count, as
// recordCountOf gives it.
std::uint16_t readRecordCount(ByteSource& log, std::size_t headerSize, std::size_t countOffset,
                              const RecordNaming& naming);

}  // namespace vestibar
