/*
 * Describes the LayoutA record as data, namely offsets, decoding order, index shifts and two small
 * functions, and gives that description to the shared readRecords, which does the reading. The
 * description is built and checked at compile time, so a call to readLayoutA only passes its
 * arguments on.
 */
#include "logs/layout_a.h"

#include "logs/record_reader.h"

namespace vestibar {
namespace {

// Types 0 and 1 have the opposite letters in LayoutB, so this function cannot be shared between
// the two. An unknown type gives an empty text and is not a failure.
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

// Every call names the remote station by its number.
TextField remoteField(std::string_view) { return {layout_a::kNumber, layout_a::kNumberSize}; }

constexpr RecordLayout describeLayoutA() {
  using namespace layout_a;
  RecordLayout layout{};
  layout.headerSize = kHeaderSize;
  layout.countOffset = kCountOffset;
  layout.recordSize = kRecordSize;
  layout.codeSet = kCodeSet;
  layout.year = kYear;
  // Designated initializers must follow the order in which the members are declared, so the type
  // stands before the durations here although its offset is higher.
  layout.at = {.day = kDay,
               .month = kMonth,
               .minute = kMinute,
               .hour = kHour,
               .type = kType,
               .durationMinutes = kDurationMinutes,
               .durationSeconds = kDurationSeconds,
               .speed = kSpeed,
               .pageFormat = kPageFormat,
               .resolution = kResolution,
               .result = kResult};
  // Offset order.
  layout.decodeOrder = {
      RecordByte::kDay,   RecordByte::kMonth,           RecordByte::kMinute,
      RecordByte::kHour,  RecordByte::kDurationMinutes, RecordByte::kDurationSeconds,
      RecordByte::kSpeed, RecordByte::kPageFormat,      RecordByte::kResolution,
      RecordByte::kType,  RecordByte::kResult};
  // These shifts turn a code into an index of the attribute names. Speed code 4 gives 4 + 1 = 5,
  // "12000"; page-format code 1 gives 1 + 6 = 7, "A4"; resolution code 1 gives 1 + 9 = 10, "1DN".
  layout.speedIndexOffset = kSpeedIndexOffset;
  layout.pageFormatIndexOffset = kPageFormatIndexOffset;
  layout.resolutionIndexOffset = kResolutionIndexOffset;
  layout.fileNames = {kFileNames, kFileNamesSize};
  layout.typeLetter = typeLetter;
  layout.remoteField = remoteField;
  return layout;
}

constexpr RecordLayout kLayoutA = describeLayoutA();
static_assert(takesEveryByteOnce(kLayoutA));

}  // namespace

void readLayoutA(ByteSource& log, ByteSink& document, LineTemplate recordTemplate,
                 const RecordNaming& naming) {
  readRecords(log, document, recordTemplate, naming, kLayoutA);
}

}  // namespace vestibar
