#include "logs/record_reader.h"

#include "logs/code_tables.h"
#include "logs/record_line.h"

namespace vestibar {
namespace {

struct ByteField {
  std::size_t offset;
  std::string_view name;
};

// Where a field stands and how a failure report names it.
ByteField fieldOf(const ByteOffsets& at, RecordByte byte) {
  switch (byte) {
    case RecordByte::kDay:
      return {at.day, "day"};
    case RecordByte::kMonth:
      return {at.month, "month"};
    case RecordByte::kMinute:
      return {at.minute, "start minute"};
    case RecordByte::kHour:
      return {at.hour, "start hour"};
    case RecordByte::kType:
      return {at.type, "type byte"};
    case RecordByte::kDurationMinutes:
      return {at.durationMinutes, "duration minutes"};
    case RecordByte::kDurationSeconds:
      return {at.durationSeconds, "duration seconds"};
    case RecordByte::kSpeed:
      return {at.speed, "speed code"};
    case RecordByte::kPageFormat:
      return {at.pageFormat, "page-format code"};
    case RecordByte::kResolution:
      return {at.resolution, "resolution code"};
    case RecordByte::kResult:
      return {at.result, "result code"};
  }
  return {at.day, "day"};  // not reached: the cases name every field
}

std::uint8_t requiredByte(const RecordCursor& record, const ByteOffsets& at, RecordByte byte) {
  const ByteField field = fieldOf(at, byte);
  return record.requiredByte(field.offset, field.name);
}

// The texts of the attribute codes, looked up for every record whatever its result, so that an
// unnamed code fails even where it would not be shown.
std::string_view speedText(const CodeTables& tables, const RecordCursor& record,
                           const RecordLayout& layout, std::uint8_t code) {
  return attributeText(tables, record, "speed code", code, code + layout.speedIndexOffset);
}
std::string_view pageFormatText(const CodeTables& tables, const RecordCursor& record,
                                const RecordLayout& layout, std::uint8_t code) {
  return attributeText(tables, record, "page-format code", code,
                       code + layout.pageFormatIndexOffset);
}
std::string_view resolutionText(const CodeTables& tables, const RecordCursor& record,
                                const RecordLayout& layout, std::uint8_t code) {
  return attributeText(tables, record, "resolution code", code,
                       (code & 15) + layout.resolutionIndexOffset);
}

// A record that the log cuts short: takes its single-byte fields, and looks up their codes, in
// the layout's own order, so that the failure is the one that this order meets first.
void checkInDecodeOrder(const CodeTables& tables, const RecordCursor& record,
                        const RecordLayout& layout) {
  for (const RecordByte byte : layout.decodeOrder) {
    const std::uint8_t code = requiredByte(record, layout.at, byte);
    switch (byte) {
      case RecordByte::kSpeed:
        speedText(tables, record, layout, code);
        break;
      case RecordByte::kPageFormat:
        pageFormatText(tables, record, layout, code);
        break;
      case RecordByte::kResolution:
        resolutionText(tables, record, layout, code);
        break;
      case RecordByte::kResult:
        resultName(tables, record, code);
        break;
      default:
        break;
    }
  }
}

std::string_view textOf(const RecordCursor& record, TextField field) {
  return fieldText(record.bytesUpTo(field.offset, field.size));
}

}  // namespace

void readRecords(ByteSource& log, ByteSink& document, LineTemplate recordTemplate,
                 const RecordNaming& naming, const RecordLayout& layout) {
  const CodeTables tables = loadCodeTables(layout.codeSet);
  const std::uint16_t count = readRecordCount(log, layout.headerSize, layout.countOffset, naming);
  const ByteOffsets& at = layout.at;

  // One record at a time, its fields read where the log holds them, through a line writer reused
  // from record to record.
  RecordLineWriter lines(recordTemplate);
  document.reserve(std::uint64_t{count} * lines.lineSize());
  for (std::size_t number = 1; number <= count; ++number) {
    const std::string_view bytes = log.readInPlace(layout.recordSize);
    const RecordCursor record(bytes, naming, number);
    if (bytes.size() < layout.recordSize) checkInDecodeOrder(tables, record, layout);

    // Every field is decoded before anything is written, so a record that fails writes nothing.
    const std::uint16_t year = record.wordOrZero(layout.year);
    const std::uint8_t month = requiredByte(record, at, RecordByte::kMonth);
    const std::uint8_t day = requiredByte(record, at, RecordByte::kDay);
    const std::uint8_t hour = requiredByte(record, at, RecordByte::kHour);
    const std::uint8_t minute = requiredByte(record, at, RecordByte::kMinute);
    const int durationMinutes = requiredByte(record, at, RecordByte::kDurationMinutes);
    const int durationSeconds = requiredByte(record, at, RecordByte::kDurationSeconds);

    const std::string_view speed =
        speedText(tables, record, layout, requiredByte(record, at, RecordByte::kSpeed));
    const std::string_view pageFormat =
        pageFormatText(tables, record, layout, requiredByte(record, at, RecordByte::kPageFormat));
    const std::string_view resolution =
        resolutionText(tables, record, layout, requiredByte(record, at, RecordByte::kResolution));
    const std::string_view letter = layout.typeLetter(requiredByte(record, at, RecordByte::kType));
    const std::string_view result =
        resultName(tables, record, requiredByte(record, at, RecordByte::kResult));
    const StatusParts status{letter, result, speed, pageFormat, resolution};

    // The voice rule: a voice record shows no remote station.
    const std::string_view remote =
        status.marksVoice() ? std::string_view() : textOf(record, layout.remoteField(letter));
    // Every member is given, so that nothing is cleared first.
    lines.write(document,
                RecordValues{.year = year,
                             .month = month,
                             .day = day,
                             .hour = hour,
                             .minute = minute,
                             .duration = static_cast<float>(durationMinutes * 60 + durationSeconds),
                             .remote = remote,
                             .status = status,
                             .fileNames = textOf(record, layout.fileNames)});
  }
}

}  // namespace vestibar
