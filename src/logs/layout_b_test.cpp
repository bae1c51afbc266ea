#include "logs/layout_b.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "logs/log_encoding.h"
#include "logs/log_fixtures.h"
#include "text/program_templates.h"

namespace vestibar {
namespace {

using log_fixtures::Conversion;
using log_fixtures::fileNamesColumn;
using log_fixtures::layoutBLog;
using log_fixtures::padded;
using log_fixtures::remoteColumn;
using log_fixtures::statusColumn;

Conversion convert(std::string log) {
  return log_fixtures::convert(readLayoutB, std::move(log), "VORN.LOG", recordTemplate);
}

LogRecord okRecord() { return log_fixtures::okLayoutBRecord(); }

TEST(LayoutBTest, ConvertsEveryCountedRecordIntoOneLine) {
  LogRecord received = okRecord();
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
  const Conversion conversion = convert(layoutBLog(2, {okRecord(), received}));
  EXPECT_EQ(conversion.error, "");
  const std::string expected =
      "1995-03-14\xFF"
      "09:05:00   45.0 0301234567" +
      std::string(17 + 9, ' ') +
      "T-OK  9600 A4 1DH"
      "FAX0001.FAX FAX0002.FAX" +
      std::string(30, ' ') + "\r\n" +
      "1996-12-01\xFF"
      "23:59:00  150.0 +49 30 7654321" +
      std::string(13 + 9, ' ') + "R-BUSY" + std::string(11 + 53, ' ') + "\r\n";
  EXPECT_EQ(conversion.document, expected);
}

TEST(LayoutBTest, SpeedZeroGivesFiveBlanksInTheStatus) {
  LogRecord record = okRecord();
  record.type = 0;
  record.speed = 0;
  record.pageFormat = 2;
  record.resolution = 3;
  EXPECT_EQ(statusColumn(convert(layoutBLog(1, {record})).lines().at(0)), "R-OK       A3 2DH");
}

TEST(LayoutBTest, AttributeCodesAreCheckedWhateverTheResult) {
  LogRecord record = okRecord();
  record.result = 34;  // BUSY: the attributes are not shown
  EXPECT_EQ(statusColumn(convert(layoutBLog(1, {record})).lines().at(0)), padded("T-BUSY", 17));
  record.speed = 14;
  EXPECT_EQ(convert(layoutBLog(1, {record})).error,
            "VORN.LOG, record 1: speed code 14 has no name");
  record.speed = 3;
  record.pageFormat = 7;
  EXPECT_EQ(convert(layoutBLog(1, {record})).error,
            "VORN.LOG, record 1: page-format code 7 has no name");
  record.pageFormat = 1;
  record.resolution = 4;
  EXPECT_EQ(convert(layoutBLog(1, {record})).error,
            "VORN.LOG, record 1: resolution code 4 has no name");
}

// Received calls ("R", type 0) show the identifier, all others the number, voice calls nothing,
// whichever of the two fields holds text.
TEST(LayoutBTest, TypeLettersAndTheRemoteField) {
  struct Case {
    std::uint8_t type;
    std::string_view number;
    std::string_view identifier;
    std::string_view status;
    std::string_view remote;
  };
  const std::vector<Case> cases = {
      {0, "0301234567", "+49 30 7654321", "R-BUSY", "+49 30 7654321"},
      {0, "0301234567", "", "R-BUSY", ""},
      {1, "0301234567", "+49 30 7654321", "T-BUSY", "0301234567"},
      {1, "", "+49 30 7654321", "T-BUSY", ""},
      {2, "0301234567", "+49 30 7654321", "-BUSY", "0301234567"},
      {254, "0301234567", "+49 30 7654321", "-BUSY", "0301234567"},
      {255, "0301234567", "+49 30 7654321", "V-BUSY", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("type byte " + std::to_string(c.type) + ", number \"" + std::string(c.number) +
                 "\", identifier \"" + std::string(c.identifier) + "\"");
    LogRecord record = okRecord();
    record.type = c.type;
    record.result = 34;
    record.number = c.number;
    record.identifier = c.identifier;
    const std::string line = convert(layoutBLog(1, {record})).lines().at(0);
    EXPECT_EQ(statusColumn(line), padded(c.status, 17));
    EXPECT_EQ(remoteColumn(line), padded(c.remote, 27));
  }
}

TEST(LayoutBTest, VoiceOkRecordShowsItsAttributesAndNoRemote) {
  LogRecord record = okRecord();
  record.type = 255;
  const std::string line = convert(layoutBLog(1, {record})).lines().at(0);
  EXPECT_EQ(statusColumn(line), "V-OK  9600 A4 1DH");
  EXPECT_EQ(remoteColumn(line), std::string(27, ' '));
}

TEST(LayoutBTest, ResultNamesComeFromSet2) {
  struct Case {
    std::uint8_t result;
    std::string_view status;  // empty: the code has no name
  };
  const std::vector<Case> cases = {
      {0, "T-OK  9600 A4 1DH"}, {33, "T-MDMERR"}, {39, "T-NORESP"}, {40, "T-FAIL"}, {41, "T-"},
      {64, "T-CRIERR"},         {80, "T-ARGERR"}, {81, ""},         {255, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("result code " + std::to_string(c.result));
    LogRecord record = okRecord();
    record.result = c.result;
    const Conversion conversion = convert(layoutBLog(1, {record}));
    if (c.status.empty()) {
      EXPECT_EQ(conversion.error,
                "VORN.LOG, record 1: result code " + std::to_string(c.result) + " has no name");
      EXPECT_EQ(conversion.document, "");
      continue;
    }
    EXPECT_EQ(conversion.error, "");
    EXPECT_EQ(statusColumn(conversion.lines().at(0)), padded(c.status, 17));
  }
}

TEST(LayoutBTest, FullWidthTextFieldsWithoutNulAreTakenWhole) {
  LogRecord record = okRecord();
  record.type = 0;
  record.result = 34;  // the byte '"' right after the identifier must not join it
  record.fileNames = std::string(50, 'F') + std::string(79, 'G');
  record.identifier = std::string(20, 'I');
  record.number = std::string(50, 'N');
  std::string log = layoutBLog(1, {record});
  for (std::size_t offset = 141; offset < 161; ++offset) log[16 + offset] = 'U';  // unused
  const std::string line = convert(log).lines().at(0);
  EXPECT_EQ(remoteColumn(line), std::string(20, 'I') + std::string(7, ' '));
  EXPECT_EQ(fileNamesColumn(line), std::string(50, 'F') + "GGG");

  record.type = 1;
  record.number = std::string(20, 'N') + std::string(30, 'M');
  EXPECT_EQ(remoteColumn(convert(layoutBLog(1, {record})).lines().at(0)),
            std::string(20, 'N') + std::string(7, 'M'));
}

TEST(LayoutBTest, TextsAreCopiedByteForByte) {
  LogRecord record = okRecord();
  record.type = 0;
  record.identifier = "\r\n\x1A\xFF\x01 9";
  record.fileNames = "A\rB\nC\x1A\xE1 ";
  const std::string line = convert(layoutBLog(1, {record})).document;
  EXPECT_EQ(remoteColumn(line), padded("\r\n\x1A\xFF\x01 9", 27));
  EXPECT_EQ(line.substr(80), padded("A\rB\nC\x1A\xE1", 53) + "\r\n");
}

TEST(LayoutBTest, NoCalendarCheckAndLongDurationsWidenTheLine) {
  LogRecord record = okRecord();
  record.year = 0;
  record.month = 0;
  record.day = 32;
  record.hour = 99;
  record.minute = 255;
  record.durationMinutes = 166;
  record.durationSeconds = 40;
  const std::vector<std::string> lines = convert(layoutBLog(1, {record})).lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].substr(0, 29),
            "0000-00-32\xFF"
            "99:55:00 %10000.0 ");
  EXPECT_EQ(lines[0].size(), 135u);
}

// The last record cut at every length. The fields are decoded in the order date, type, texts,
// duration, attributes, result; the first of them whose byte is missing fails the record. Only
// the last three bytes, all unused, may be missing from a record that converts.
TEST(LayoutBTest, ARecordCutShortConvertsOnlyWithAllItsCodes) {
  struct Required {
    std::size_t offset;
    std::string_view name;
  };
  const std::vector<Required> decodeOrder = {
      {2, "day"},
      {3, "month"},
      {4, "start minute"},
      {5, "start hour"},
      {8, "type byte"},
      {235, "duration minutes"},
      {236, "duration seconds"},
      {237, "speed code"},
      {239, "page-format code"},
      {241, "resolution code"},
      {231, "result code"},
  };
  LogRecord last = okRecord();
  last.type = 0;
  last.fileNames = std::string(129, 'F');
  last.number = std::string(50, 'N');
  last.identifier = std::string(20, 'I');
  const std::string whole = layoutBLog(2, {okRecord(), last});
  const std::string firstLine = convert(layoutBLog(1, {okRecord()})).document;
  const std::string bothLines = convert(whole).document;
  for (std::size_t length = 0; length <= layout_b::kRecordSize; ++length) {
    SCOPED_TRACE("last record cut to " + std::to_string(length) + " bytes");
    const Conversion conversion = convert(whole.substr(0, whole.size() - 245 + length));
    std::string_view missing;
    for (const Required& field : decodeOrder) {
      if (field.offset >= length) {
        missing = field.name;
        break;
      }
    }
    if (!missing.empty()) {
      EXPECT_EQ(conversion.error,
                "VORN.LOG, record 2: the log ends before the record's " + std::string(missing));
      EXPECT_EQ(conversion.document, firstLine);
    } else {
      EXPECT_GE(length, 242u);
      EXPECT_EQ(conversion.error, "");
      EXPECT_EQ(conversion.document, bothLines);
    }
  }
}

}  // namespace
}  // namespace vestibar
