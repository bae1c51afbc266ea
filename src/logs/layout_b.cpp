/*
 * Describes the LayoutB record for the shared readRecords, in the same form as LayoutA but with
 * its own offsets, type letters and decoding order. Unlike LayoutA, the field that holds the
 * remote text depends on the type letter. The description is a compile-time constant that
 * readLayoutB passes on with its arguments.
 */
#include "logs/layout_b.h"

#include "logs/record_reader.h"

namespace vestibar {
namespace {

// Here 0 is "R" and 1 is "T", the reverse of LayoutA. The "R" also steers remoteField below, so
// changing a letter changes which text field is shown.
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

// Received calls name the sender by its identifier, all others by the number dialled.
TextField remoteField(std::string_view typeLetter) {
  using namespace layout_b;
  // Only "R" selects the 20 bytes at offset 211. "T", "V" and the empty letter of an unknown type
  // all select the 50 bytes at offset 161.
  return typeLetter == "R" ? TextField{kIdentifier, kIdentifierSize}
                           : TextField{kNumber, kNumberSize};
}

constexpr RecordLayout describeLayoutB() {
  using namespace layout_b;
  RecordLayout layout{};
  layout.headerSize = kHeaderSize;
  layout.countOffset = kCountOffset;
  layout.recordSize = kRecordSize;
  layout.codeSet = kCodeSet;
  layout.year = kYear;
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
  // The date, the type, the duration, the attributes, the result: not the offset order, since
  // the result code stands in front of the duration.
  layout.decodeOrder = {RecordByte::kDay,
                        RecordByte::kMonth,
                        RecordByte::kMinute,
                        RecordByte::kHour,
                        RecordByte::kType,
                        RecordByte::kDurationMinutes,
                        RecordByte::kDurationSeconds,
                        RecordByte::kSpeed,
                        RecordByte::kPageFormat,
                        RecordByte::kResolution,
                        RecordByte::kResult};
  // The shifts differ from LayoutA by one each. Speed code 0 stays 0, the five blanks; page-format
  // code 2 gives 2 + 7 = 9, "A3"; resolution code 3 gives 3 + 10 = 13, "2DH".
  layout.speedIndexOffset = kSpeedIndexOffset;
  layout.pageFormatIndexOffset = kPageFormatIndexOffset;
  layout.resolutionIndexOffset = kResolutionIndexOffset;
  layout.fileNames = {kFileNames, kFileNamesSize};
  layout.typeLetter = typeLetter;
  layout.remoteField = remoteField;
  return layout;
}

constexpr RecordLayout kLayoutB = describeLayoutB();
// A description that takesEveryByteOnce rejects stops the build, so an edit to the layout is
// checked before any log is read.
static_assert(takesEveryByteOnce(kLayoutB));

}  // namespace

void readLayoutB(ByteSource& log, ByteSink& document, LineTemplate recordTemplate,
                 const RecordNaming& naming) {
  readRecords(log, document, recordTemplate, naming, kLayoutB);
}

}  // namespace vestibar
