#include "logs/layout_a.h"

#include <array>
#include <string>

#include "logs/code_tables.h"
#include "logs/record_line.h"

namespace vestibar {
namespace {

std::string_view typeLetter(std::uint8_t type) {
  switch (type) {
    case 0:
      return "T";
    case 1:
      return "R";
    case 255:
      return "V";
    default:
      return "";
  }
}

}  // namespace

void readLayoutA(ByteSource& log, ByteSink& document, LineTemplate recordTemplate,
                 std::string_view logName) {
  using namespace layout_a;
  const CodeTables tables = loadCodeTables(kCodeSet);
  const std::uint16_t count = readRecordCount(log, kHeaderSize, kCountOffset, logName);

  // One record at a time, through buffers reused from record to record.
  std::array<char, kRecordSize> bytes;
  std::string status;
  for (std::size_t number = 1; number <= count; ++number) {
    const std::size_t got = log.read(bytes.data(), bytes.size());
    const RecordCursor record(std::string_view(bytes.data(), got), logName, number);

    // Every field is decoded before anything is written, so a record that fails writes nothing.
    const ShortText year = yearText(record.wordOrZero(kYear));
    const std::uint8_t day = record.requiredByte(kDay, "day");
    const std::uint8_t month = record.requiredByte(kMonth, "month");
    const ShortText monthDay = monthDayText(month, day);
    const std::uint8_t minute = record.requiredByte(kMinute, "start minute");
    const std::uint8_t hour = record.requiredByte(kHour, "start hour");
    const ShortText start = startText(hour, minute);

    const int durationMinutes = record.requiredByte(kDurationMinutes, "duration minutes");
    const int durationSeconds = record.requiredByte(kDurationSeconds, "duration seconds");
    const float duration = static_cast<float>(durationMinutes * 60 + durationSeconds);

    // Looked up whatever the result, so that an unnamed code fails even where it is not shown.
    const std::uint8_t speed = record.requiredByte(kSpeed, "speed code");
    const std::string_view speedText =
        attributeText(tables, record, "speed code", speed, speed + kSpeedIndexOffset);
    const std::uint8_t page = record.requiredByte(kPageFormat, "page-format code");
    const std::string_view pageText =
        attributeText(tables, record, "page-format code", page, page + kPageFormatIndexOffset);
    const std::uint8_t resolution = record.requiredByte(kResolution, "resolution code");
    const std::string_view resolutionText = attributeText(
        tables, record, "resolution code", resolution, (resolution & 15) + kResolutionIndexOffset);

    const std::string_view letter = typeLetter(record.requiredByte(kType, "type byte"));
    const std::string_view result =
        resultName(tables, record, record.requiredByte(kResult, "result code"));
    statusText(letter, result, speedText, pageText, resolutionText, status);

    const std::string_view fileNames = fieldText(record.bytesUpTo(kFileNames, kFileNamesSize));
    const std::string_view remote =
        applyVoiceRule(status, fieldText(record.bytesUpTo(kNumber, kNumberSize)));

    writeRecordLine(document, recordTemplate, year, monthDay, start, duration, remote, status,
                    fileNames);
  }
}

}  // namespace vestibar
