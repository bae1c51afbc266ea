#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vestibar {

// The fields of one logged call, as named values, for writing logs of either layout: used by the
// sample-log tool and by the tests, which then damage the bytes as they need.
struct LogRecord {
  std::uint16_t year = 1995;
  std::uint8_t day = 1;
  std::uint8_t month = 1;
  std::uint8_t hour = 0;
  std::uint8_t minute = 0;
  std::uint8_t durationMinutes = 0;
  std::uint8_t durationSeconds = 0;
  std::uint8_t type = 1;
  std::uint8_t result = 0;
  std::uint8_t speed = 255;
  std::uint8_t pageFormat = 255;
  std::uint8_t resolution = 255;
  // Text fields: cut to the field's width, or followed by NUL bytes up to it.
  std::string fileNames;
  std::string number;
  std::string identifier;  // LayoutB only
};

// A 16-byte header holding `count`; every other header byte is `unusedFill`.
std::string encodeLayoutAHeader(std::uint16_t count, char unusedFill = '\0');
std::string encodeLayoutBHeader(std::uint16_t count, char unusedFill = '\0');

// One record of exactly the layout's record size; unused stretches are NUL bytes.
std::string encodeLayoutARecord(const LogRecord& record);
std::string encodeLayoutBRecord(const LogRecord& record);

// A whole log: the header that counts the records, then the records.
std::string encodeLayoutALog(const std::vector<LogRecord>& records, char unusedFill = '\0');
std::string encodeLayoutBLog(const std::vector<LogRecord>& records, char unusedFill = '\0');

}  // namespace vestibar
