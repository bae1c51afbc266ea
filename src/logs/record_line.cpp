#include "logs/record_line.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "host/fatal_error.h"
#include "text/program_templates.h"

namespace vestibar {

namespace {

// Fills `width` places from the right, two digits at a time: the places beyond the value's own
// digits get zeros, and the digits beyond `width` are dropped.
void writeZeroPadded(char* places, std::uint32_t value, std::size_t width) {
  while (width >= 2) {
    width -= 2;
    std::memcpy(places + width, &kDigitPairs[2 * (value % 100)], 2);
    value /= 100;
  }
  if (width == 1) places[0] = static_cast<char>('0' + value % 10);
}

}  // namespace

void ShortText::appendZeroPadded(std::uint32_t value, std::size_t width) {
  width = std::min(width, kCapacity - size_);
  writeZeroPadded(bytes_.data() + size_, value, width);
  size_ += width;
}

std::string zeroPad(std::uint32_t value, std::size_t width) {
  std::string text(width, '0');
  writeZeroPadded(text.data(), value, width);
  return text;
}

ShortText yearText(std::uint16_t year) {
  ShortText text;
  text.appendTwoDigits(year / 100);
  text.appendTwoDigits(year);
  return text;
}

ShortText monthDayText(std::uint8_t month, std::uint8_t day) {
  ShortText text;
  text.appendTwoDigits(month);
  text.append('-');
  text.appendTwoDigits(day);
  return text;
}

ShortText startText(std::uint8_t hour, std::uint8_t minute) {
  ShortText text;
  text.appendTwoDigits(hour);
  text.append(':');
  text.appendTwoDigits(minute);
  text.append(":00");
  return text;
}

std::string_view fieldText(std::string_view field) {
  std::string_view text = field.substr(0, field.find('\0'));
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

ShortText statusText(std::string_view typeLetter, std::string_view resultName,
                     std::string_view speedText, std::string_view pageFormatText,
                     std::string_view resolutionText) {
  ShortText status;
  status.append(typeLetter);
  status.append('-');
  status.append(resultName);
  if (status.view().ends_with("-OK")) {
    status.append(' ');
    status.append(speedText);
    status.append(' ');
    status.append(pageFormatText);
    status.append(' ');
    status.append(resolutionText);
  }
  return status;
}

std::string_view applyVoiceRule(std::string_view status, std::string_view remoteText) {
  return status.starts_with("V-") ? std::string_view() : remoteText;
}

namespace {
constexpr std::string_view kLineEnd = "\r\n";
}  // namespace

void writeRecordLine(ByteSink& document, LineTemplate recordTemplate, std::string_view year,
                     std::string_view monthDay, std::string_view start, float duration,
                     std::string_view remote, std::string_view status, std::string_view fileNames) {
  RecordLineWriter(recordTemplate)
      .write(document, year, monthDay, start, duration, remote, status, fileNames);
}

RecordLineWriter::RecordLineWriter(LineTemplate recordTemplate) : recordTemplate_(recordTemplate) {
  const LinePlan record(recordTemplate);
  const LinePlan tail(recordTailTemplate);
  columns_ = columnsOf(record, tail);
  image_ = std::string(record.image()) + std::string(tail.image()) + std::string(kLineEnd);
  line_ = image_;
}

std::optional<RecordLineWriter::Columns> RecordLineWriter::columnsOf(const LinePlan& record,
                                                                     const LinePlan& tail) {
  const auto& fields = record.placements();
  if (fields.size() != 6 || tail.placements().size() != 1) return std::nullopt;
  Columns columns;
  for (std::size_t i = 0; i < 7; ++i) {
    const LinePlan::Placement& field = i < 6 ? fields[i] : tail.placements()[0];
    // Only the duration is a number.
    if (field.numeric != (i == 3)) return std::nullopt;
    columns.at[i] = i < 6 ? field.column : record.width() + field.column;
    columns.width[i] = field.width;
  }
  // A duration laid out here has at most nine digits, which a 32-bit number holds.
  if (columns.width[3] > 9) return std::nullopt;
  std::uint32_t limit = 1;
  for (std::size_t i = 0; i < columns.width[3]; ++i) limit *= 10;
  columns.durationLimit = static_cast<float>(limit);
  return columns;
}

namespace {

// The year, month-day and start texts fill their fields exactly, so their copies have sizes
// known here: a few moves each, not a call.
void copyText(char* to, std::string_view text, std::size_t width) {
  const std::size_t size = std::min(text.size(), width);
  switch (size) {
    case 0:
      return;
    case 4:
      std::memcpy(to, text.data(), 4);
      return;
    case 5:
      std::memcpy(to, text.data(), 5);
      return;
    case 8:
      std::memcpy(to, text.data(), 8);
      return;
    default:
      std::memcpy(to, text.data(), size);
  }
}

}  // namespace

// The image already holds the blanks, the fixed characters, the duration's point and decimal
// and the line end; only the values are put in.
bool RecordLineWriter::layOutDirectly(char* line, std::string_view year, std::string_view monthDay,
                                      std::string_view start, float duration,
                                      std::string_view remote, std::string_view status,
                                      std::string_view fileNames) const {
  const Columns& columns = *columns_;
  if (!(duration >= 0 && duration < columns.durationLimit)) return false;
  auto whole = static_cast<std::uint32_t>(duration);
  if (static_cast<float>(whole) != duration) return false;

  std::memcpy(line, image_.data(), image_.size());
  const std::string_view texts[7] = {year, monthDay, start, {}, remote, status, fileNames};
  for (std::size_t i = 0; i < 7; ++i) copyText(line + columns.at[i], texts[i], columns.width[i]);
  char* digit = line + columns.at[3] + columns.width[3];
  if (whole == 0 && columns.width[3] > 0) *--digit = '0';
  for (; whole > 0; whole /= 10) *--digit = static_cast<char>('0' + whole % 10);
  return true;
}

void RecordLineWriter::write(ByteSink& document, std::string_view year, std::string_view monthDay,
                             std::string_view start, float duration, std::string_view remote,
                             std::string_view status, std::string_view fileNames) {
  if (columns_) {
    // Laid out in the document's own buffer where it has room, else here and then written.
    char* const room = document.room(image_.size());
    if (layOutDirectly(room != nullptr ? room : line_.data(), year, monthDay, start, duration,
                       remote, status, fileNames)) {
      if (room != nullptr) {
        document.commit(image_.size());
      } else {
        document.write(line_);
      }
      return;
    }
  }
  const std::array<TemplateValue, 6> values = {year, monthDay, start, duration, remote, status};
  const std::array<TemplateValue, 1> tail = {fileNames};
  formatUsing(document, recordTemplate_, values);
  formatUsing(document, recordTailTemplate, tail);
  document.write(kLineEnd);
}

std::uint16_t RecordCursor::wordOrZero(std::size_t offset) const {
  const auto byteOrZero = [this](std::size_t at) -> std::uint16_t {
    return at < bytes_.size() ? static_cast<unsigned char>(bytes_[at]) : 0;
  };
  return static_cast<std::uint16_t>(byteOrZero(offset) | byteOrZero(offset + 1) << 8);
}

void RecordCursor::failMissing(std::string_view fieldName) const {
  std::string what = "the log ends before the record's ";
  what += fieldName;
  fail(what);
}

std::string_view RecordCursor::bytesUpTo(std::size_t offset, std::size_t size) const {
  if (offset >= bytes_.size()) return {};
  return bytes_.substr(offset, size);
}

void RecordCursor::fail(std::string_view what) const {
  std::string message = naming_.record(recordNumber_);
  message += ": ";
  message += what;
  throw FatalError(message);
}

std::string_view attributeText(const CodeTables& tables, const RecordCursor& record,
                               std::string_view codeName, std::uint8_t code, int index) {
  if (code == 255) return kNoValueText;
  if (index < 0 || static_cast<std::size_t>(index) >= tables.attributeNames.size()) {
    std::string what(codeName);
    what += ' ';
    what += std::to_string(code);
    what += " has no name";
    record.fail(what);
  }
  return tables.attributeNames[static_cast<std::size_t>(index)];
}

std::string_view resultName(const CodeTables& tables, const RecordCursor& record,
                            std::uint8_t code) {
  if (code >= tables.resultNames.size()) {
    record.fail("result code " + std::to_string(code) + " has no name");
  }
  return tables.resultNames[code];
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
