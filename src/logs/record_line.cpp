#include "logs/record_line.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "host/fatal_error.h"
#include "text/program_templates.h"
#include "text/record_geometry.h"

namespace vestibar {

namespace {

// Fills `width` places from the right, two digits at a time: the places beyond the value's own
// digits get zeros, and the digits beyond `width` are dropped.
void writeZeroPadded(char* places, std::uint32_t value, std::size_t width) {
  while (width >= 2) {
    width -= 2;
    std::memcpy(places + width, &kDigitPairs[2 * std::size_t{value % 100}], 2);
    value /= 100;
  }
  if (width == 1) places[0] = static_cast<char>('0' + value % 10);
}


}  // namespace

std::string zeroPad(std::uint32_t value, std::size_t width) {
  std::string text(width, '0');
  writeZeroPadded(text.data(), value, width);
  return text;
}

void writeRecordLine(ByteSink& document, LineTemplate recordTemplate, std::string_view year,
                     std::string_view monthDay, std::string_view start, float duration,
                     std::string_view remote, std::string_view status, std::string_view fileNames) {
  const std::array<TemplateValue, 6> values = {year, monthDay, start, duration, remote, status};
  const std::array<TemplateValue, 1> tail = {fileNames};
  formatUsing(document, recordTemplate, values);
  formatUsing(document, recordTailTemplate, tail);
  document.write(kLineEnd);
}

RecordLineWriter::RecordLineWriter(LineTemplate recordTemplate) : recordTemplate_(recordTemplate) {
  const std::optional<RecordGeometry> geometry =
      geometryOf(recordTemplate, recordTailTemplate, fileNamesTemplate);
  if (geometry) columns_ = columnsOf(*geometry);
  image_ = std::string(LinePlan(recordTemplate).image()) +
           std::string(LinePlan(recordTailTemplate).image()) + std::string(kLineEnd);
  line_ = image_;
}

std::optional<RecordLineWriter::Columns> RecordLineWriter::columnsOf(
    const RecordGeometry& geometry) {
  const RecordFields& fields = geometry.fields;
  // The year, month-day and start texts are laid out whole: "yyyy", "mm-dd" and "hh:mm:00".
  if (fields.year.width < 4 || fields.monthDay.width < 5 || fields.start.width < 8) {
    return std::nullopt;
  }
  // A duration laid out here has at most nine digits, which a 32-bit number holds.
  if (fields.duration.width > 9) return std::nullopt;
  std::uint32_t limit = 1;
  for (std::size_t i = 0; i < fields.duration.width; ++i) limit *= 10;
  return Columns{.fields = fields, .durationLimit = static_cast<float>(limit)};
}

namespace {

void putTwoDigits(char* to, std::uint32_t value) {
  std::memcpy(to, &kDigitPairs[2 * std::size_t{value % 100}], 2);
}

// As much of `text` as `width` columns hold, from the left.
void putText(char* to, std::string_view text, std::size_t width) {
  const std::size_t size = std::min(text.size(), width);
  if (size > 0) std::memcpy(to, text.data(), size);
}

// The columns of the status, filled from the left as far as `width` columns (and a status text's
// capacity) hold it.
class StatusColumns {
 public:
  StatusColumns(char* to, std::size_t width)
      : next_(to), left_(std::min(width, ShortText::kCapacity)) {}

  void append(char byte) {
    if (left_ == 0) return;
    *next_++ = byte;
    --left_;
  }
  // Byte by byte: the parts are a few bytes long, shorter than a call to copy them would take.
  void append(std::string_view part) {
    const std::size_t size = std::min(part.size(), left_);
    for (std::size_t i = 0; i < size; ++i) next_[i] = part[i];
    next_ += size;
    left_ -= size;
  }

 private:
  char* next_;
  std::size_t left_;
};

// What statusText makes of the parts, in place.
void putStatus(char* to, std::size_t width, const StatusParts& status) {
  StatusColumns columns(to, width);
  composeStatus(columns, status.typeLetter, status.resultName, status.speed, status.pageFormat,
                status.resolution);
}

}  // namespace

// The image already holds the blanks, the fixed characters, the duration's point and decimal
// and the line end; only the values are put in.
bool RecordLineWriter::layOut(char* line, const RecordValues& record) const {
  const RecordFields& at = columns_->fields;
  const float duration = record.duration;
  if (!(duration >= 0 && duration < columns_->durationLimit)) return false;
  auto whole = static_cast<std::uint32_t>(duration);
  if (static_cast<float>(whole) != duration) return false;

  std::memcpy(line, image_.data(), image_.size());
  char* const year = line + at.year.column;
  putTwoDigits(year, record.year / 100);
  putTwoDigits(year + 2, record.year);
  char* const monthDay = line + at.monthDay.column;
  putTwoDigits(monthDay, record.month);
  monthDay[2] = '-';
  putTwoDigits(monthDay + 3, record.day);
  char* const start = line + at.start.column;
  putTwoDigits(start, record.hour);
  start[2] = ':';
  putTwoDigits(start + 3, record.minute);
  // NOLINTNEXTLINE(bugprone-not-null-terminated-result): a column of a line, no C string.
  std::memcpy(start + 5, ":00", 3);

  char* digit = line + at.duration.column + at.duration.width;
  if (whole == 0 && at.duration.width > 0) *--digit = '0';
  for (; whole > 0; whole /= 10) *--digit = static_cast<char>('0' + whole % 10);

  putText(line + at.remote.column, record.remote, at.remote.width);
  putStatus(line + at.status.column, at.status.width, record.status);
  putText(line + at.fileNames.column, record.fileNames, at.fileNames.width);
  return true;
}

void RecordLineWriter::write(ByteSink& document, const RecordValues& record) {
  if (columns_) {
    // Laid out in the document's own buffer where it has space, else here and then written.
    char* const space = document.space(image_.size());
    if (layOut(space != nullptr ? space : line_.data(), record)) {
      if (space != nullptr) {
        document.commit(image_.size());
      } else {
        document.write(line_);
      }
      return;
    }
  }
  writeRecordLine(document, recordTemplate_, yearText(record.year),
                  monthDayText(record.month, record.day), startText(record.hour, record.minute),
                  record.duration, record.remote, record.status.text(), record.fileNames);
}

void RecordCursor::failMissing(std::string_view fieldName) const {
  std::string what = "the log ends before the record's ";
  what += fieldName;
  fail(what);
}

void RecordCursor::failUnnamed(std::string_view codeName, std::uint8_t code) const {
  std::string what(codeName);
  what += ' ';
  what += std::to_string(code);
  what += " has no name";
  fail(what);
}

void RecordCursor::fail(std::string_view what) const {
  std::string message = naming_.record(recordNumber_);
  message += ": ";
  message += what;
  throw FatalError(message);
}

std::uint16_t recordCountOf(std::string_view header, std::size_t countOffset,
                            std::string_view logName) {
  const auto byteAt = [header](std::size_t at) -> unsigned {
    return at < header.size() ? static_cast<unsigned char>(header[at]) : 0;
  };
  const unsigned count = byteAt(countOffset) + 256 * byteAt(countOffset + 1);
  if (count > kLargestRecordCount) {
    std::string message(logName);
    message += ": record count ";
    message += std::to_string(count);
    message += " is too large";
    throw FatalError(message);
  }
  return static_cast<std::uint16_t>(count);
}

std::uint16_t readRecordCount(ByteSource& log, std::size_t headerSize, std::size_t countOffset,
                              const RecordNaming& naming) {
  std::string header(headerSize, '\0');
  header.resize(log.read(header.data(), header.size()));
  return recordCountOf(header, countOffset, naming.log());
}

}  // namespace vestibar
