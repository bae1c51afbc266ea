#include "logs/record_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "logs/layout_a.h"
#include "logs/layout_b.h"
#include "logs/log_encoding.h"
#include "logs/log_fixtures.h"
#include "text/program_templates.h"

// What the record loop does alike for both readers, run over each of them.

namespace vestibar {
namespace {

using log_fixtures::Conversion;
using log_fixtures::padded;
using log_fixtures::statusColumn;

enum AttributeField { kSpeed, kPage, kResolution };

struct AttributeCase {
  AttributeField field;
  std::uint8_t code;
  std::string_view text;  // empty: the code has no name
};

// One reader with what its tests need: its log, its OK record and its attribute rules.
struct Reader {
  const char* name;
  void (*read)(ByteSource&, ByteSink&, LineTemplate, const RecordNaming&);
  std::string_view logName;
  std::size_t countOffset;
  std::string (*log)(std::uint16_t count, const std::vector<LogRecord>& records);
  std::string (*encodeRecord)(const LogRecord& record);
  // An OK record whose status reads "T-OK  9600 A4 1DH".
  LogRecord (*okRecord)();
  std::vector<AttributeCase> attributeCases;
};

// Names the reader in test names and messages, instead of its bytes.
void PrintTo(const Reader& reader, std::ostream* out) { *out << reader.name; }

// In both tables, resolution codes whose low four bits are 8 to 14 (0x08, 0x0E, 0x9B) name
// nothing, whatever their high bits.
Reader layoutAReader() {
  return {"LayoutA",
          readLayoutA,
          "KESTAL.LOG",
          layout_a::kCountOffset,
          log_fixtures::layoutALog,
          encodeLayoutARecord,
          log_fixtures::okLayoutARecord,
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
          }};
}

Reader layoutBReader() {
  return {"LayoutB",
          readLayoutB,
          "VORN.LOG",
          layout_b::kCountOffset,
          log_fixtures::layoutBLog,
          encodeLayoutBRecord,
          log_fixtures::okLayoutBRecord,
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
          }};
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

TEST_P(RecordReaderTest, ReadsTheHeaderAndEachRecordInOneCall) {
  const Conversion conversion = convert(log(3, {okRecord(), okRecord(), okRecord()}));
  EXPECT_EQ(conversion.error, "");
  EXPECT_EQ(conversion.lines().size(), 3u);
  EXPECT_EQ(conversion.reads, 4);
}

TEST_P(RecordReaderTest, AttributeCodesMapByTheLayoutsOffsets) {
  const std::string_view codeNames[] = {"speed code", "page-format code", "resolution code"};
  for (const AttributeCase& c : reader().attributeCases) {
    const std::string name = std::string(codeNames[c.field]) + " " + std::to_string(c.code);
    SCOPED_TRACE(name);
    LogRecord record = okRecord();
    record.speed = c.field == kSpeed ? c.code : 255;
    record.pageFormat = c.field == kPage ? c.code : 255;
    record.resolution = c.field == kResolution ? c.code : 255;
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
