#include "logs/layout_b.h"

#include <array>
#include <string>

#include "logs/code_tables.h"
#include "logs/record_line.h"

namespace vestibar {
namespace {

std::string_view typeLetter(std::uint8_t type) {
  switch (type) {
    case 0:
      return "R";
    case 1:
      return "T";
    case 255:
      return "V";
    default:
      return "";
  }
}

constexpr StartFields kStartFields = {layout_b::kYear, layout_b::kDay, layout_b::kMonth,
                                      layout_b::kMinute, layout_b::kHour};
constexpr AttributeFields kAttributeFields = {layout_b::kSpeed,
                                              layout_b::kPageFormat,
                                              layout_b::kResolution,
                                              layout_b::kSpeedIndexOffset,
                                              layout_b::kPageFormatIndexOffset,
                                              layout_b::kResolutionIndexOffset};

}  // namespace

void readLayoutB(ByteSource& log, ByteSink& document, LineTemplate recordTemplate,
                 std::string_view logName) {
  using namespace layout_b;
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

    const std::string_view letter = typeLetter(record.requiredByte(kType, "type byte"));
    const std::string_view fileNames = fieldText(record.bytesUpTo(kFileNames, kFileNamesSize));
    // Received calls name the sender by its identifier, all others by the number dialled.
    const std::string_view remote = letter == "R"
                                        ? fieldText(record.bytesUpTo(kIdentifier, kIdentifierSize))
                                        : fieldText(record.bytesUpTo(kNumber, kNumberSize));

    const int durationMinutes = record.requiredByte(kDurationMinutes, "duration minutes");
    const int durationSeconds = record.requiredByte(kDurationSeconds, "duration seconds");
    const float duration = static_cast<float>(durationMinutes * 60 + durationSeconds);

    const AttributeTexts attributes = readAttributeTexts(tables, record, kAttributeFields);

    const std::string_view result =
        resultName(tables, record, record.requiredByte(kResult, "result code"));
    statusText(letter, result, attributes.speed, attributes.pageFormat, attributes.resolution,
               status);

    writeRecordLine(document, recordTemplate, start.year, start.monthDay, start.start, duration,
                    applyVoiceRule(status, remote), status, fileNames);
  }
}

}  // namespace vestibar
