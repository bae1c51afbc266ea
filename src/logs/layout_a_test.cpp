#include "logs/layout_a.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "logs/log_encoding.h"
#include "logs/log_fixtures.h"
#include "text/program_templates.h"

namespace vestibar {
namespace {

using log_fixtures::Conversion;
using log_fixtures::fileNamesColumn;
using log_fixtures::layoutALog;
using log_fixtures::padded;
using log_fixtures::remoteColumn;
using log_fixtures::statusColumn;

Conversion convert(std::string log) {
  return log_fixtures::convert(readLayoutA, std::move(log), "KESTAL.LOG", recordTemplate);
}

LogRecord okRecord() { return log_fixtures::okLayoutARecord(); }

TEST(LayoutATest, ConvertsEveryCountedRecordIntoOneLine) {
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
  const Conversion conversion = convert(layoutALog(2, {okRecord(), voice}));
  EXPECT_EQ(conversion.error, "");
  const std::string expected =
      "1995-03-14\xFF"
      "09:05:00   45.0 0301234567" +
      std::string(17 + 9, ' ') +
      "T-OK  9600 A4 1DH"
      "FAX0001.FAX FAX0002.FAX" +
      std::string(30, ' ') + "\r\n" +
      "1996-12-01\xFF"
      "23:59:00  150.0 " +
      std::string(27 + 9, ' ') + "V-OK \xFF \xFF \xFF" + std::string(7, ' ') + "VOICE001.VOC" +
      std::string(41, ' ') + "\r\n";
  EXPECT_EQ(conversion.document, expected);
}

TEST(LayoutATest, AttributeCodesAreCheckedWhateverTheResult) {
  LogRecord record = okRecord();
  record.result = 34;  // BUSY: the attributes are not shown
  EXPECT_EQ(statusColumn(convert(layoutALog(1, {record})).lines().at(0)), padded("T-BUSY", 17));
  record.speed = 13;
  EXPECT_EQ(convert(layoutALog(1, {record})).error,
            "KESTAL.LOG, record 1: speed code 13 has no name");
  record.speed = 3;
  record.pageFormat = 8;
  EXPECT_EQ(convert(layoutALog(1, {record})).error,
            "KESTAL.LOG, record 1: page-format code 8 has no name");
  record.pageFormat = 1;
  record.resolution = 5;
  EXPECT_EQ(convert(layoutALog(1, {record})).error,
            "KESTAL.LOG, record 1: resolution code 5 has no name");
}

TEST(LayoutATest, TypeLettersAndTheRemoteColumn) {
  struct Case {
    std::uint8_t type;
    std::string_view status;
    std::string_view remote;
  };
  const std::vector<Case> cases = {
      {0, "T-BUSY", "0301234567"},  {1, "R-BUSY", "0301234567"}, {2, "-BUSY", "0301234567"},
      {254, "-BUSY", "0301234567"}, {255, "V-BUSY", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("type byte " + std::to_string(c.type));
    LogRecord record = okRecord();
    record.type = c.type;
    record.result = 34;
    const std::string line = convert(layoutALog(1, {record})).lines().at(0);
    EXPECT_EQ(statusColumn(line), padded(c.status, 17));
    EXPECT_EQ(remoteColumn(line), padded(c.remote, 27));
  }
}

TEST(LayoutATest, ResultNamesComeFromSet1) {
  struct Case {
    std::uint8_t result;
    std::string_view status;  // empty: the code has no name
  };
  const std::vector<Case> cases = {
      {0, "R-OK  9600 A4 1DH"}, {33, "R-NOTZYXEL"}, {39, "R-"}, {40, "R-"}, {8, "R-"},
      {48, "R-USRABT"},         {80, "R-ARGUMENT"}, {81, ""},   {255, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("result code " + std::to_string(c.result));
    LogRecord record = okRecord();
    record.type = 1;
    record.result = c.result;
    const Conversion conversion = convert(layoutALog(1, {record}));
    if (c.status.empty()) {
      EXPECT_EQ(conversion.error,
                "KESTAL.LOG, record 1: result code " + std::to_string(c.result) + " has no name");
      EXPECT_EQ(conversion.document, "");
      continue;
    }
    EXPECT_EQ(conversion.error, "");
    EXPECT_EQ(statusColumn(conversion.lines().at(0)), padded(c.status, 17));
  }
}

TEST(LayoutATest, FullWidthTextFieldsWithoutNulAreTakenWhole) {
  LogRecord record = okRecord();
  record.fileNames = std::string(40, 'F') + std::string(40, 'G');
  record.number = std::string(20, 'N') + std::string(12, 'M');
  std::string log = layoutALog(1, {record});
  log[16 + 126] = 'X';  // the unused bytes after the number must not join it
  log[16 + 127] = 'Y';
  const std::string line = convert(log).lines().at(0);
  EXPECT_EQ(remoteColumn(line), std::string(20, 'N') + std::string(7, 'M'));
  EXPECT_EQ(fileNamesColumn(line), std::string(40, 'F') + std::string(13, 'G'));
}

TEST(LayoutATest, TextsAreCopiedByteForByte) {
  LogRecord record = okRecord();
  record.number = "\r\n\x1A\xFF\x01 9";
  record.fileNames = "A\rB\nC\x1A\xE1 ";
  const std::string line = convert(layoutALog(1, {record})).document;
  EXPECT_EQ(remoteColumn(line), padded("\r\n\x1A\xFF\x01 9", 27));
  EXPECT_EQ(line.substr(80), padded("A\rB\nC\x1A\xE1", 53) + "\r\n");
}

TEST(LayoutATest, NoCalendarCheckAndLongDurationsWidenTheLine) {
  LogRecord record = okRecord();
  record.year = 65535;
  record.month = 13;
  record.day = 0;
  record.hour = 25;
  record.minute = 99;
  record.durationMinutes = 255;
  record.durationSeconds = 255;
  const std::vector<std::string> lines = convert(layoutALog(1, {record})).lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].substr(0, 29),
            "5535-13-00\xFF"
            "25:99:00 %15555.0 ");
  EXPECT_EQ(lines[0].size(), 135u);
}

// The last record cut at every length: up to offset 12 a required byte is missing; from 13 on
// the record converts like one whose text fields hold only the bytes that are there.
TEST(LayoutATest, ARecordCutShortConvertsOnlyWhenItsCodesAreThere) {
  const std::vector<std::string_view> firstMissing = {
      "day",
      "day",
      "day",
      "month",
      "start minute",
      "start hour",
      "duration minutes",
      "duration seconds",
      "speed code",
      "page-format code",
      "resolution code",
      "type byte",
      "result code",
  };
  LogRecord last = okRecord();
  last.fileNames = std::string(80, 'F');
  last.number = std::string(27, 'N') + "12345";
  const std::string whole = layoutALog(2, {okRecord(), last});
  const std::string firstLine = convert(layoutALog(1, {okRecord()})).document;
  for (std::size_t length = 0; length <= layout_a::kRecordSize; ++length) {
    SCOPED_TRACE("last record cut to " + std::to_string(length) + " bytes");
    const Conversion conversion = convert(whole.substr(0, whole.size() - 128 + length));
    ASSERT_TRUE(conversion.document.starts_with(firstLine));
    if (length < firstMissing.size()) {
      EXPECT_EQ(conversion.error, "KESTAL.LOG, record 2: the log ends before the record's " +
                                      std::string(firstMissing[length]));
      EXPECT_EQ(conversion.document, firstLine);
      continue;
    }
    LogRecord cut = last;
    cut.fileNames = last.fileNames.substr(0, length > 14 ? length - 14 : 0);
    cut.number = last.number.substr(0, length > 94 ? length - 94 : 0);
    EXPECT_EQ(conversion.error, "");
    EXPECT_EQ(conversion.document, convert(layoutALog(2, {okRecord(), cut})).document);
  }
}

}  // namespace
}  // namespace vestibar
