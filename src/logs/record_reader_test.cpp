#include "logs/record_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "logs/layout_a.h"
#include "logs/layout_b.h"
#include "logs/log_encoding.h"
#include "logs/log_fixtures.h"
#include "text/program_templates.h"

// What the record loop does alike for both readers, run over each of them. Where the layouts
// differ in what that gives (their codes, their text fields, their decoding order), each reader
// brings its own table; what only one reader does is tested beside it, in layout_a_test.cpp and
// layout_b_test.cpp.

namespace vestibar {
namespace {

using log_fixtures::Conversion;
using log_fixtures::fileNamesColumn;
using log_fixtures::padded;
using log_fixtures::remoteColumn;
using log_fixtures::statusColumn;

enum AttributeField { kSpeed, kPage, kResolution };

struct AttributeCase {
  AttributeField field;
  std::uint8_t code;
  std::string_view text;  // empty: the code has no name
};

struct ResultCase {
  std::uint8_t result;
  std::string_view status;  // empty: the code has no name
};

// A record whose text fields fill their whole width, without a NUL, and unused bytes of the log
// that are not NUL either: neither may join a text.
struct FullWidthCase {
  std::string_view name;
  LogRecord record;
  std::size_t unusedOffset;  // record offset of `unusedBytes`, written over the encoded record
  std::string unusedBytes;
  std::string remote;     // the remote column
  std::string fileNames;  // the file-names column
};

// A byte the reader needs, by its record offset and the name a failure gives it.
struct RequiredByte {
  std::size_t offset;
  std::string_view name;
};

// A text field by its record offset.
struct RecordText {
  std::size_t offset;
  std::string LogRecord::*text;
};

// One reader with what its tests need: its log, its OK record and the rules of its layout.
struct Reader {
  const char* name;
  void (*read)(ByteSource&, ByteSink&, LineTemplate, const RecordNaming&);
  std::string_view logName;
  std::size_t headerSize;
  std::size_t countOffset;
  std::size_t recordSize;
  std::string (*log)(std::uint16_t count, const std::vector<LogRecord>& records);
  std::string (*encodeRecord)(const LogRecord& record);
  // An OK record whose status reads "T-OK  9600 A4 1DH".
  LogRecord (*okRecord)();
  // A call of another kind, and the record line it gives.
  LogRecord otherCall;
  std::string otherCallLine;
  std::vector<AttributeCase> attributeCases;
  // The result codes of the layout's code set, for a record of type byte 1.
  std::vector<ResultCase> resultCases;
  // The text that the remote column shows for type byte 0.
  std::string LogRecord::*remoteOfType0;
  std::vector<FullWidthCase> fullWidthCases;
  // The bytes in the order the reader decodes them; a record that holds them all converts.
  std::vector<RequiredByte> decodeOrder;
  // The length from which a record cut short converts.
  std::size_t shortestConvertingRecord;
  // The text fields, which a record cut short holds only in part.
  std::vector<RecordText> texts;
  // An OK record with every text field full, to be cut short.
  LogRecord fullTexts;
};

// Names the reader in test names and messages, instead of its bytes.
void PrintTo(const Reader& reader, std::ostream* out) { *out << reader.name; }

// The record line of the OK record of either reader.
const std::string kOkLine = "1995-03-14\xFF" + std::string("09:05:00   45.0 0301234567") +
                            std::string(17 + 9, ' ') + "T-OK  9600 A4 1DH" +
                            "FAX0001.FAX FAX0002.FAX" + std::string(30, ' ') + "\r\n";

// In both tables, resolution codes whose low four bits are 8 to 14 (0x08, 0x0E, 0x9B) name
// nothing, whatever their high bits.
Reader layoutAReader() {
  LogRecord voice;
  voice.year = 1996;
  voice.month = 12;
  voice.day = 1;
  voice.hour = 23;
  voice.minute = 59;
  voice.durationMinutes = 2;
  voice.durationSeconds = 30;
  voice.type = 255;
  voice.result = 0;
  voice.number = "0309999";
  voice.fileNames = "VOICE001.VOC";

  // The number follows the file names; the unused bytes after it must not join it.
  LogRecord fullWidth = log_fixtures::okLayoutARecord();
  fullWidth.fileNames = std::string(40, 'F') + std::string(40, 'G');
  fullWidth.number = std::string(20, 'N') + std::string(12, 'M');

  LogRecord fullTexts = log_fixtures::okLayoutARecord();
  fullTexts.fileNames = std::string(80, 'F');
  fullTexts.number = std::string(27, 'N') + "12345";

  return {.name = "LayoutA",
          .read = readLayoutA,
          .logName = "KESTAL.LOG",
          .headerSize = layout_a::kHeaderSize,
          .countOffset = layout_a::kCountOffset,
          .recordSize = layout_a::kRecordSize,
          .log = log_fixtures::layoutALog,
          .encodeRecord = encodeLayoutARecord,
          .okRecord = log_fixtures::okLayoutARecord,
          .otherCall = voice,
          .otherCallLine = "1996-12-01\xFF" + std::string("23:59:00  150.0 ") +
                           std::string(27 + 9, ' ') + "V-OK \xFF \xFF \xFF" + std::string(7, ' ') +
                           "VOICE001.VOC" + std::string(41, ' ') + "\r\n",
          .attributeCases =
              {
                  {kSpeed, 0, " 2400"},       {kSpeed, 3, " 9600"},
                  {kSpeed, 5, "14400"},       {kSpeed, 6, "A4"},
                  {kSpeed, 8, "A3"},          {kSpeed, 12, "2DH"},
                  {kSpeed, 13, ""},           {kSpeed, 254, ""},
                  {kSpeed, 255, "\xFF"},      {kPage, 0, "14400"},
                  {kPage, 1, "A4"},           {kPage, 2, "B4"},
                  {kPage, 3, "A3"},           {kPage, 4, "1DN"},
                  {kPage, 7, "2DH"},          {kPage, 8, ""},
                  {kPage, 255, "\xFF"},       {kResolution, 0, "A3"},
                  {kResolution, 1, "1DN"},    {kResolution, 2, "1DH"},
                  {kResolution, 4, "2DH"},    {kResolution, 5, ""},
                  {kResolution, 15, ""},      {kResolution, 0x13, "2DN"},
                  {kResolution, 0xF4, "2DH"}, {kResolution, 0xF5, ""},
                  {kResolution, 0xFE, ""},    {kResolution, 255, "\xFF"},
                  {kResolution, 0x08, ""},    {kResolution, 0x0E, ""},
                  {kResolution, 0x9B, ""},
              },
          // Code set 1.
          .resultCases = {{0, "R-OK  9600 A4 1DH"},
                          {33, "R-NOTZYXEL"},
                          {39, "R-"},
                          {40, "R-"},
                          {8, "R-"},
                          {48, "R-USRABT"},
                          {80, "R-ARGUMENT"},
                          {81, ""},
                          {255, ""}},
          .remoteOfType0 = &LogRecord::number,
          .fullWidthCases = {{"sent: the number", fullWidth, 126, "XY",
                              std::string(20, 'N') + std::string(7, 'M'),
                              std::string(40, 'F') + std::string(13, 'G')}},
          // Offset order.
          .decodeOrder = {{2, "day"},
                          {3, "month"},
                          {4, "start minute"},
                          {5, "start hour"},
                          {6, "duration minutes"},
                          {7, "duration seconds"},
                          {8, "speed code"},
                          {9, "page-format code"},
                          {10, "resolution code"},
                          {11, "type byte"},
                          {12, "result code"}},
          // From here on only text bytes can be missing.
          .shortestConvertingRecord = 13,
          .texts = {{14, &LogRecord::fileNames}, {94, &LogRecord::number}},
          .fullTexts = fullTexts};
}

Reader layoutBReader() {
  LogRecord received = log_fixtures::okLayoutBRecord();
  received.year = 1996;
  received.month = 12;
  received.day = 1;
  received.hour = 23;
  received.minute = 59;
  received.durationMinutes = 2;
  received.durationSeconds = 30;
  received.type = 0;
  received.result = 34;
  received.fileNames = "";

  // The result code's byte, '"', right after the identifier must not join it, nor the unused
  // bytes after the file names; a sent call shows its number whole.
  LogRecord fullWidthReceived = log_fixtures::okLayoutBRecord();
  fullWidthReceived.type = 0;
  fullWidthReceived.result = 34;
  fullWidthReceived.fileNames = std::string(50, 'F') + std::string(79, 'G');
  fullWidthReceived.identifier = std::string(20, 'I');
  fullWidthReceived.number = std::string(50, 'N');
  LogRecord fullWidthSent = fullWidthReceived;
  fullWidthSent.type = 1;
  fullWidthSent.number = std::string(20, 'N') + std::string(30, 'M');

  LogRecord fullTexts = log_fixtures::okLayoutBRecord();
  fullTexts.type = 0;
  fullTexts.fileNames = std::string(129, 'F');
  fullTexts.number = std::string(50, 'N');
  fullTexts.identifier = std::string(20, 'I');

  return {
      .name = "LayoutB",
      .read = readLayoutB,
      .logName = "VORN.LOG",
      .headerSize = layout_b::kHeaderSize,
      .countOffset = layout_b::kCountOffset,
      .recordSize = layout_b::kRecordSize,
      .log = log_fixtures::layoutBLog,
      .encodeRecord = encodeLayoutBRecord,
      .okRecord = log_fixtures::okLayoutBRecord,
      .otherCall = received,
      .otherCallLine = "1996-12-01\xFF" + std::string("23:59:00  150.0 +49 30 7654321") +
                       std::string(13 + 9, ' ') + "R-BUSY" + std::string(11 + 53, ' ') + "\r\n",
      .attributeCases =
          {
              {kSpeed, 0, "     "},       {kSpeed, 1, " 2400"},
              {kSpeed, 4, " 9600"},       {kSpeed, 6, "14400"},
              {kSpeed, 7, "A4"},          {kSpeed, 8, "B4"},
              {kSpeed, 13, "2DH"},        {kSpeed, 14, ""},
              {kSpeed, 254, ""},          {kSpeed, 255, "\xFF"},
              {kPage, 0, "A4"},           {kPage, 1, "B4"},
              {kPage, 2, "A3"},           {kPage, 3, "1DN"},
              {kPage, 6, "2DH"},          {kPage, 7, ""},
              {kPage, 255, "\xFF"},       {kResolution, 0, "1DN"},
              {kResolution, 1, "1DH"},    {kResolution, 3, "2DH"},
              {kResolution, 0x12, "2DN"}, {kResolution, 0xF3, "2DH"},
              {kResolution, 0x04, ""},    {kResolution, 0x0F, ""},
              {kResolution, 0xF4, ""},    {kResolution, 0xFE, ""},
              {kResolution, 255, "\xFF"}, {kResolution, 0x08, ""},
              {kResolution, 0x0E, ""},    {kResolution, 0x9B, ""},
          },
      // Code set 2.
      .resultCases = {{0, "T-OK  9600 A4 1DH"},
                      {33, "T-MDMERR"},
                      {39, "T-NORESP"},
                      {40, "T-FAIL"},
                      {41, "T-"},
                      {64, "T-CRIERR"},
                      {80, "T-ARGERR"},
                      {81, ""},
                      {255, ""}},
      .remoteOfType0 = &LogRecord::identifier,
      .fullWidthCases = {{"received: the identifier", fullWidthReceived, 141, std::string(20, 'U'),
                          std::string(20, 'I') + std::string(7, ' '), std::string(50, 'F') + "GGG"},
                         {"sent: the number", fullWidthSent, 0, "",
                          std::string(20, 'N') + std::string(7, 'M'),
                          std::string(50, 'F') + "GGG"}},
      // The date, the type, the duration, the attributes, the result: not the offset order.
      .decodeOrder = {{2, "day"},
                      {3, "month"},
                      {4, "start minute"},
                      {5, "start hour"},
                      {8, "type byte"},
                      {235, "duration minutes"},
                      {236, "duration seconds"},
                      {237, "speed code"},
                      {239, "page-format code"},
                      {241, "resolution code"},
                      {231, "result code"}},
      // Only the last three bytes, all unused, may be missing.
      .shortestConvertingRecord = 242,
      .texts = {{12, &LogRecord::fileNames},
                {161, &LogRecord::number},
                {211, &LogRecord::identifier}},
      .fullTexts = fullTexts};
}

class RecordReaderTest : public ::testing::TestWithParam<Reader> {
 protected:
  const Reader& reader() const { return GetParam(); }
  Conversion convert(std::string log) const {
    return log_fixtures::convert(reader().read, std::move(log), reader().logName, recordTemplate);
  }
  std::string log(std::uint16_t count, const std::vector<LogRecord>& records) const {
    return reader().log(count, records);
  }
  LogRecord okRecord() const { return reader().okRecord(); }
  std::string logName() const { return std::string(reader().logName); }
};

const std::string_view kCodeNames[] = {"speed code", "page-format code", "resolution code"};

std::string codeName(const AttributeCase& c) {
  return std::string(kCodeNames[c.field]) + " " + std::to_string(c.code);
}

// `record` with the attribute of `c` set to its code.
LogRecord withAttribute(LogRecord record, const AttributeCase& c) {
  if (c.field == kSpeed) record.speed = c.code;
  if (c.field == kPage) record.pageFormat = c.code;
  if (c.field == kResolution) record.resolution = c.code;
  return record;
}

TEST_P(RecordReaderTest, ConvertsEveryCountedRecordIntoOneLine) {
  const Conversion conversion = convert(log(2, {okRecord(), reader().otherCall}));
  EXPECT_EQ(conversion.error, "");
  EXPECT_EQ(conversion.document, kOkLine + reader().otherCallLine);
}

TEST_P(RecordReaderTest, ReadsTheHeaderAndEachRecordInOneCall) {
  const Conversion conversion = convert(log(3, {okRecord(), okRecord(), okRecord()}));
  EXPECT_EQ(conversion.error, "");
  EXPECT_EQ(conversion.lines().size(), 3u);
  EXPECT_EQ(conversion.reads, 4);
}

TEST_P(RecordReaderTest, AttributeCodesMapByTheLayoutsOffsets) {
  for (const AttributeCase& c : reader().attributeCases) {
    const std::string name = codeName(c);
    SCOPED_TRACE(name);
    LogRecord record = okRecord();
    record.speed = 255;
    record.pageFormat = 255;
    record.resolution = 255;
    record = withAttribute(record, c);
    const Conversion conversion = convert(log(2, {okRecord(), record}));
    const std::vector<std::string> lines = conversion.lines();
    if (c.text.empty()) {
      EXPECT_EQ(conversion.error, logName() + ", record 2: " + name + " has no name");
      EXPECT_EQ(lines.size(), 1u);
      continue;
    }
    EXPECT_EQ(conversion.error, "");
    ASSERT_EQ(lines.size(), 2u);
    const std::string_view speed = c.field == kSpeed ? c.text : "\xFF";
    const std::string_view page = c.field == kPage ? c.text : "\xFF";
    const std::string_view resolution = c.field == kResolution ? c.text : "\xFF";
    EXPECT_EQ(statusColumn(lines[1]), padded("T-OK " + std::string(speed) + " " +
                                                 std::string(page) + " " + std::string(resolution),
                                             17));
  }
}

// A result that shows no attributes (BUSY) fails on every code that names nothing all the same.
TEST_P(RecordReaderTest, AttributeCodesAreCheckedWhateverTheResult) {
  LogRecord busy = okRecord();
  busy.result = 34;
  EXPECT_EQ(statusColumn(convert(log(1, {busy})).lines().at(0)), padded("T-BUSY", 17));
  for (const AttributeCase& c : reader().attributeCases) {
    if (!c.text.empty()) continue;
    SCOPED_TRACE(codeName(c));
    EXPECT_EQ(convert(log(1, {withAttribute(busy, c)})).error,
              logName() + ", record 1: " + codeName(c) + " has no name");
  }
}

TEST_P(RecordReaderTest, ResultNamesComeFromTheLayoutsCodeSet) {
  for (const ResultCase& c : reader().resultCases) {
    SCOPED_TRACE("result code " + std::to_string(c.result));
    LogRecord record = okRecord();
    record.type = 1;  // "R" in LayoutA, "T" in LayoutB
    record.result = c.result;
    const Conversion conversion = convert(log(1, {record}));
    if (c.status.empty()) {
      EXPECT_EQ(conversion.error,
                logName() + ", record 1: result code " + std::to_string(c.result) + " has no name");
      EXPECT_EQ(conversion.document, "");
      continue;
    }
    EXPECT_EQ(conversion.error, "");
    EXPECT_EQ(statusColumn(conversion.lines().at(0)), padded(c.status, 17));
  }
}

TEST_P(RecordReaderTest, FullWidthTextFieldsWithoutNulAreTakenWhole) {
  for (const FullWidthCase& c : reader().fullWidthCases) {
    SCOPED_TRACE(c.name);
    std::string bytes = log(1, {c.record});
    bytes.replace(reader().headerSize + c.unusedOffset, c.unusedBytes.size(), c.unusedBytes);
    const std::string line = convert(bytes).lines().at(0);
    EXPECT_EQ(remoteColumn(line), c.remote);
    EXPECT_EQ(fileNamesColumn(line), c.fileNames);
  }
}

TEST_P(RecordReaderTest, TextsAreCopiedByteForByte) {
  LogRecord record = okRecord();
  record.type = 0;
  record.*reader().remoteOfType0 = "\r\n\x1A\xFF\x01 9";
  record.fileNames = "A\rB\nC\x1A\xE1 ";
  const std::string line = convert(log(1, {record})).document;
  EXPECT_EQ(remoteColumn(line), padded("\r\n\x1A\xFF\x01 9", 27));
  EXPECT_EQ(line.substr(80), padded("A\rB\nC\x1A\xE1", 53) + "\r\n");
}

TEST_P(RecordReaderTest, NoCalendarCheckAndLongDurationsWidenTheLine) {
  struct Case {
    std::uint16_t year;
    std::uint8_t month, day, hour, minute, durationMinutes, durationSeconds;
    std::string_view lineStart;
  };
  const std::vector<Case> cases = {
      {65535, 13, 0, 25, 99, 255, 255,
       "5535-13-00\xFF"
       "25:99:00 %15555.0 "},
      {0, 0, 32, 99, 255, 166, 40,
       "0000-00-32\xFF"
       "99:55:00 %10000.0 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lineStart);
    LogRecord record = okRecord();
    record.year = c.year;
    record.month = c.month;
    record.day = c.day;
    record.hour = c.hour;
    record.minute = c.minute;
    record.durationMinutes = c.durationMinutes;
    record.durationSeconds = c.durationSeconds;
    const std::vector<std::string> lines = convert(log(1, {record})).lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(0, 29), c.lineStart);
    EXPECT_EQ(lines[0].size(), 135u);
  }
}

// The last record cut at every length. The reader decodes the bytes it needs in its layout's
// order, and the first of them that is missing fails the record; a record that holds them all
// converts like one whose text fields hold only the bytes that are there.
TEST_P(RecordReaderTest, ARecordCutShortConvertsOnlyWhenItsCodesAreThere) {
  const LogRecord& last = reader().fullTexts;
  const std::string whole = log(2, {okRecord(), last});
  const std::string firstLine = convert(log(1, {okRecord()})).document;
  for (std::size_t length = 0; length <= reader().recordSize; ++length) {
    SCOPED_TRACE("last record cut to " + std::to_string(length) + " bytes");
    const Conversion conversion =
        convert(whole.substr(0, whole.size() - reader().recordSize + length));
    ASSERT_TRUE(conversion.document.starts_with(firstLine));
    std::string_view missing;
    for (const RequiredByte& byte : reader().decodeOrder) {
      if (byte.offset >= length) {
        missing = byte.name;
        break;
      }
    }
    if (!missing.empty()) {
      EXPECT_EQ(conversion.error,
                logName() + ", record 2: the log ends before the record's " + std::string(missing));
      EXPECT_EQ(conversion.document, firstLine);
      continue;
    }
    EXPECT_GE(length, reader().shortestConvertingRecord);
    LogRecord cut = last;
    for (const RecordText& text : reader().texts) {
      cut.*text.text = (last.*text.text).substr(0, length > text.offset ? length - text.offset : 0);
    }
    EXPECT_EQ(conversion.error, "");
    EXPECT_EQ(conversion.document, convert(log(2, {okRecord(), cut})).document);
  }
}

TEST_P(RecordReaderTest, CountZeroWritesNothingWhateverFollows) {
  const Conversion conversion = convert(log(0, {okRecord()}) + "trailing bytes");
  EXPECT_EQ(conversion.error, "");
  EXPECT_EQ(conversion.document, "");
}

TEST_P(RecordReaderTest, RecordsBeyondTheCountAreNotRead) {
  LogRecord extra = okRecord();
  extra.speed = 200;  // either would fail if the record were converted
  extra.result = 200;
  const Conversion conversion = convert(log(2, {okRecord(), okRecord(), extra}));
  EXPECT_EQ(conversion.error, "");
  EXPECT_EQ(conversion.lines().size(), 2u);
  EXPECT_EQ(conversion.unread, reader().encodeRecord(extra));
}

TEST_P(RecordReaderTest, ALogShorterThanItsCountFailsAtTheFirstMissingRecord) {
  const Conversion conversion = convert(log(3, {okRecord(), okRecord()}));
  EXPECT_EQ(conversion.error, logName() + ", record 3: the log ends before the record's day");
  EXPECT_EQ(conversion.lines().size(), 2u);

  const Conversion largest = convert(log(32767, {}));
  EXPECT_EQ(largest.error, logName() + ", record 1: the log ends before the record's day");
}

TEST_P(RecordReaderTest, CountOf32768OrMoreFailsBeforeAnyRecord) {
  for (const std::uint16_t count : {32768, 40000, 65535}) {
    SCOPED_TRACE(count);
    const Conversion conversion = convert(log(count, {okRecord()}));
    EXPECT_EQ(conversion.error,
              logName() + ": record count " + std::to_string(count) + " is too large");
    EXPECT_EQ(conversion.document, "");
  }
}

TEST_P(RecordReaderTest, MissingHeaderBytesCountAsZero) {
  EXPECT_EQ(convert("").document, "");
  EXPECT_EQ(convert("").error, "");
  EXPECT_EQ(convert(std::string(reader().countOffset, '\0') + "\x01").error,
            logName() + ", record 1: the log ends before the record's day");
}

INSTANTIATE_TEST_SUITE_P(BothReaders, RecordReaderTest,
                         ::testing::Values(layoutAReader(), layoutBReader()),
                         [](const ::testing::TestParamInfo<Reader>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace vestibar
