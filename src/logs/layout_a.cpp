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

constexpr StartFields kStartFields = {layout_a::kYear, layout_a::kDay, layout_a::kMonth,
                                      layout_a::kMinute, layout_a::kHour};
constexpr AttributeFields kAttributeFields = {layout_a::kSpeed,
                                              layout_a::kPageFormat,
                                              layout_a::kResolution,
                                              layout_a::kSpeedIndexOffset,
                                              layout_a::kPageFormatIndexOffset,
                                              layout_a::kResolutionIndexOffset};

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
    const StartTexts start = readStartTexts(record, kStartFields);

    const int durationMinutes = record.requiredByte(kDurationMinutes, "duration minutes");
    const int durationSeconds = record.requiredByte(kDurationSeconds, "duration seconds");
    const float duration = static_cast<float>(durationMinutes * 60 + durationSeconds);

    const AttributeTexts attributes = readAttributeTexts(tables, record, kAttributeFields);

    const std::string_view letter = typeLetter(record.requiredByte(kType, "type byte"));
    const std::string_view result =
        resultName(tables, record, record.requiredByte(kResult, "result code"));
    statusText(letter, result, attributes.speed, attributes.pageFormat, attributes.resolution,
               status);

    const std::string_view fileNames = fieldText(record.bytesUpTo(kFileNames, kFileNamesSize));
    const std::string_view remote =
        applyVoiceRule(status, fieldText(record.bytesUpTo(kNumber, kNumberSize)));

    writeRecordLine(document, recordTemplate, start.year, start.monthDay, start.start, duration,
                    remote, status, fileNames);
  }
}

}  // namespace vestibar
