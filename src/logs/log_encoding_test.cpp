/*
 * Pins both log layouts byte by byte by comparing the encoders' output with strings assembled here
 * by hand. One sample record goes through both record encoders, so the two layouts can be compared
 * field by field. The headers, the cutting of long texts and the joining of header and records
 * into a whole log have tests of their own.
 */
#include "logs/log_encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace vestibar {
namespace {

// The expected bytes are written out with literal offsets, not the layout constants, so that this
// test pins both the encoder and the constants it uses.
std::string textField(std::string_view text, std::size_t width) {
  // Cuts first, then pads with NUL: "VORN STATION" in 20 bytes is its 12 characters and 8 NULs.
  std::string field(text.substr(0, width));
  field.resize(width, '\0');
  return field;
}

LogRecord sampleRecord() {
  LogRecord record;
  // The two bytes differ, so a swapped byte order would show: the record must begin CB 07.
  record.year = 0x07CB;  // 1995
  record.day = 14;
  record.month = 3;
  record.hour = 9;
  record.minute = 5;
  record.durationMinutes = 1;
  record.durationSeconds = 45;
  record.type = 0;
  record.result = 33;
  record.speed = 3;
  record.pageFormat = 1;
  record.resolution = 0xF2;
  record.fileNames = "FAX0001.FAX FAX0002.FAX";
  record.number = "+49 30 1234567";
  record.identifier = "VORN STATION";
  return record;
}

TEST(LogEncodingTest, HeadersHoldTheCountLittleEndianAndFillTheRest) {
  // The 0xAA fill makes the count's place visible: bytes 12 and 13 here, 10 and 11 in the other
  // layout.
  EXPECT_EQ(encodeLayoutAHeader(0x1234, '\xAA'),
            std::string("\xAA\xAA\xAA\xAA\xAA\xAA\xAA\xAA\xAA\xAA\xAA\xAA\x34\x12\xAA\xAA", 16));
  EXPECT_EQ(encodeLayoutBHeader(0x1234, '\xAA'),
            std::string("\xAA\xAA\xAA\xAA\xAA\xAA\xAA\xAA\xAA\xAA\x34\x12\xAA\xAA\xAA\xAA", 16));
  // Without a fill argument the rest is NUL; the explicit length 16 keeps the literal from ending
  // at its first NUL.
  EXPECT_EQ(encodeLayoutAHeader(3), std::string("\0\0\0\0\0\0\0\0\0\0\0\0\3\0\0\0", 16));
  EXPECT_EQ(encodeLayoutBHeader(0xFFFF), std::string("\0\0\0\0\0\0\0\0\0\0\xFF\xFF\0\0\0\0", 16));
}

TEST(LogEncodingTest, LayoutARecordIsByteForByte) {
  // Day 0x0E stands before month 3, and minute 5 before hour 9.
  std::string expected("\xCB\x07\x0E\x03\x05\x09\x01\x2D\x03\x01\xF2\x00\x21\x00", 14);
  expected += textField("FAX0001.FAX FAX0002.FAX", 80);
  expected += textField("+49 30 1234567", 32);
  expected += std::string(2, '\0');
  ASSERT_EQ(expected.size(), 128u);
  EXPECT_EQ(encodeLayoutARecord(sampleRecord()), expected);
}

TEST(LogEncodingTest, LayoutBRecordIsByteForByte) {
  // The parts add up to 12 + 129 + 20 + 50 + 20 + 14 = 245 bytes.
  std::string expected("\xCB\x07\x0E\x03\x05\x09\x00\x00\x00\x00\x00\x00", 12);
  expected += textField("FAX0001.FAX FAX0002.FAX", 129);
  expected += std::string(20, '\0');
  expected += textField("+49 30 1234567", 50);
  expected += textField("VORN STATION", 20);
  expected += std::string("\x21\x00\x00\x00\x01\x2D\x03\x00\x01\x00\xF2\x00\x00\x00", 14);
  ASSERT_EQ(expected.size(), 245u);
  EXPECT_EQ(encodeLayoutBRecord(sampleRecord()), expected);
}

TEST(LogEncodingTest, TextsLongerThanTheirFieldsAreCut) {
  LogRecord record;
  record.fileNames = std::string(200, 'F');
  record.number = std::string(60, 'N');
  record.identifier = std::string(30, 'I');
  const std::string a = encodeLayoutARecord(record);
  ASSERT_EQ(a.size(), 128u);
  EXPECT_EQ(a.substr(14, 80), std::string(80, 'F'));
  EXPECT_EQ(a.substr(94, 32), std::string(32, 'N'));
  EXPECT_EQ(a.substr(126), std::string(2, '\0'));
  const std::string b = encodeLayoutBRecord(record);
  ASSERT_EQ(b.size(), 245u);
  EXPECT_EQ(b.substr(12, 129), std::string(129, 'F'));
  // These 20 bytes lie between the file names and the number, so they would show file names that
  // ran past their 129 bytes.
  EXPECT_EQ(b.substr(141, 20), std::string(20, '\0'));
  EXPECT_EQ(b.substr(161, 50), std::string(50, 'N'));
  EXPECT_EQ(b.substr(211, 20), std::string(20, 'I'));
  EXPECT_EQ(b[231], '\0');
}

TEST(LogEncodingTest, WholeLogsAreTheCountingHeaderAndTheRecordsInOrder) {
  LogRecord first;
  first.day = 3;
  LogRecord second;
  second.day = 4;
  // The differing days make a swapped record order visible.
  const std::vector<LogRecord> records = {first, second};
  EXPECT_EQ(encodeLayoutALog(records),
            encodeLayoutAHeader(2) + encodeLayoutARecord(first) + encodeLayoutARecord(second));
  EXPECT_EQ(
      encodeLayoutBLog(records, '\x55'),
      encodeLayoutBHeader(2, '\x55') + encodeLayoutBRecord(first) + encodeLayoutBRecord(second));
  EXPECT_EQ(encodeLayoutBLog({}), encodeLayoutBHeader(0));
}

}  // namespace
}  // namespace vestibar
