/*
 * Builds the bytes of LayoutA and LayoutB logs from named values, the reverse direction of the
 * readers. It uses the same offset constants as they do, so a changed offset moves in both places
 * together. A whole log is a header with the record count followed by fixed-size records, each
 * made by filling a zeroed block field by field.
 */
#include "logs/log_encoding.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "logs/layout_a.h"
#include "logs/layout_b.h"

namespace vestibar {
namespace {

// Fills the whole header first and then overwrites the two count bytes, so the fill never reaches
// the count. The caller's countOffset must leave room for both bytes within headerSize.
std::string encodeHeader(std::size_t headerSize, std::size_t countOffset, std::uint16_t count,
                         char unusedFill) {
  std::string header(headerSize, unusedFill);
  // The low byte goes first: a count of 300 is stored as 44 and then 1, since 1 * 256 + 44 = 300.
  header[countOffset] = static_cast<char>(count & 0xFF);
  header[countOffset + 1] = static_cast<char>(count >> 8);
  return header;
}

void putByte(std::string& record, std::size_t offset, std::uint8_t value) {
  record[offset] = static_cast<char>(value);
}

void putYear(std::string& record, std::size_t offset, std::uint16_t year) {
  // Little-endian like the count: 1995 becomes 203 and then 7, since 7 * 256 + 203 = 1995.
  putByte(record, offset, static_cast<std::uint8_t>(year & 0xFF));
  putByte(record, offset + 1, static_cast<std::uint8_t>(year >> 8));
}

// The text cut to the field's width; the rest of the field keeps its NUL bytes.
void putText(std::string& record, std::size_t offset, std::size_t width, std::string_view text) {
  // A text as long as the field or longer fills it completely and leaves no NUL at its end, so a
  // reader has to stop at the field's width too.
  const std::size_t length = std::min(width, text.size());
  std::copy_n(text.data(), length, record.begin() + static_cast<std::ptrdiff_t>(offset));
}

}  // namespace

std::string encodeLayoutAHeader(std::uint16_t count, char unusedFill) {
  return encodeHeader(layout_a::kHeaderSize, layout_a::kCountOffset, count, unusedFill);
}

std::string encodeLayoutBHeader(std::uint16_t count, char unusedFill) {
  return encodeHeader(layout_b::kHeaderSize, layout_b::kCountOffset, count, unusedFill);
}

std::string encodeLayoutARecord(const LogRecord& record) {
  using namespace layout_a;
  // The block starts at full size because the helpers overwrite bytes in place and do not append.
  // Bytes that no field covers stay NUL. The record's identifier has no place in this layout and
  // is left out.
  std::string bytes(kRecordSize, '\0');
  putYear(bytes, kYear, record.year);
  putByte(bytes, kDay, record.day);
  putByte(bytes, kMonth, record.month);
  putByte(bytes, kMinute, record.minute);
  putByte(bytes, kHour, record.hour);
  putByte(bytes, kDurationMinutes, record.durationMinutes);
  putByte(bytes, kDurationSeconds, record.durationSeconds);
  putByte(bytes, kSpeed, record.speed);
  putByte(bytes, kPageFormat, record.pageFormat);
  putByte(bytes, kResolution, record.resolution);
  putByte(bytes, kType, record.type);
  putByte(bytes, kResult, record.result);
  putText(bytes, kFileNames, kFileNamesSize, record.fileNames);
  putText(bytes, kNumber, kNumberSize, record.number);
  return bytes;
}

std::string encodeLayoutBRecord(const LogRecord& record) {
  using namespace layout_b;
  // Both number and identifier are written whatever the type is; choosing between them is left to
  // the reader.
  std::string bytes(kRecordSize, '\0');
  putYear(bytes, kYear, record.year);
  putByte(bytes, kDay, record.day);
  putByte(bytes, kMonth, record.month);
  putByte(bytes, kMinute, record.minute);
  putByte(bytes, kHour, record.hour);
  putByte(bytes, kType, record.type);
  putText(bytes, kFileNames, kFileNamesSize, record.fileNames);
  putText(bytes, kNumber, kNumberSize, record.number);
  putText(bytes, kIdentifier, kIdentifierSize, record.identifier);
  putByte(bytes, kResult, record.result);
  putByte(bytes, kDurationMinutes, record.durationMinutes);
  putByte(bytes, kDurationSeconds, record.durationSeconds);
  putByte(bytes, kSpeed, record.speed);
  putByte(bytes, kPageFormat, record.pageFormat);
  putByte(bytes, kResolution, record.resolution);
  return bytes;
}

std::string encodeLayoutALog(const std::vector<LogRecord>& records, char unusedFill) {
  // The count field has 16 bits and the cast keeps just the low 16 of the size, so the header
  // matches the records for up to 65535 of them. Three records give 16 + 3 * 128 = 400 bytes.
  std::string log = encodeLayoutAHeader(static_cast<std::uint16_t>(records.size()), unusedFill);
  for (const LogRecord& record : records) log += encodeLayoutARecord(record);
  return log;
}

std::string encodeLayoutBLog(const std::vector<LogRecord>& records, char unusedFill) {
  // The fill reaches only unused header bytes; unused bytes inside the records remain NUL. An
  // empty list gives the 16-byte header alone, with a count of 0.
  std::string log = encodeLayoutBHeader(static_cast<std::uint16_t>(records.size()), unusedFill);
  for (const LogRecord& record : records) log += encodeLayoutBRecord(record);
  return log;
}

}  // namespace vestibar
