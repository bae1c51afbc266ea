#pragma once

// Helpers for the log reader tests: logs built from named fields, a source that counts its reads,
// and the outcome of one reader call.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "host/fatal_error.h"
#include "host/streams/streams.h"
#include "logs/log_encoding.h"

namespace vestibar::log_fixtures {

inline std::string layoutALog(std::uint16_t count, const std::vector<LogRecord>& records) {
  std::string log = encodeLayoutAHeader(count);
  for (const LogRecord& record : records) log += encodeLayoutARecord(record);
  return log;
}

inline std::string layoutBLog(std::uint16_t count, const std::vector<LogRecord>& records) {
  std::string log = encodeLayoutBHeader(count);
  for (const LogRecord& record : records) log += encodeLayoutBRecord(record);
  return log;
}

// An OK outgoing call of LayoutA: 1995-03-14 09:05, 45 s, 9600 bit/s, A4, 1DH.
inline LogRecord okLayoutARecord() {
  LogRecord record;
  record.year = 1995;
  record.month = 3;
  record.day = 14;
  record.hour = 9;
  record.minute = 5;
  record.durationSeconds = 45;
  record.type = 0;
  record.result = 0;
  record.speed = 3;
  record.pageFormat = 1;
  record.resolution = 2;
  record.number = "0301234567";
  record.fileNames = "FAX0001.FAX FAX0002.FAX";
  return record;
}

// An OK outgoing fax of LayoutB: 1995-03-14 09:05, 45 s, 9600 bit/s, A4, 1DH.
inline LogRecord okLayoutBRecord() {
  LogRecord record;
  record.year = 1995;
  record.month = 3;
  record.day = 14;
  record.hour = 9;
  record.minute = 5;
  record.durationSeconds = 45;
  record.type = 1;
  record.result = 0;
  record.speed = 4;
  record.pageFormat = 0;
  record.resolution = 1;
  record.number = "0301234567";
  record.identifier = "+49 30 7654321";
  record.fileNames = "FAX0001.FAX FAX0002.FAX";
  return record;
}

// A StringSource that counts its read calls, lent or copied.
class CountingSource final : public ByteSource {
 public:
  explicit CountingSource(std::string bytes) : source_(std::move(bytes)) {}
  std::size_t read(char* data, std::size_t size) override {
    ++reads_;
    return source_.read(data, size);
  }
  std::string_view readInPlace(std::size_t size) override {
    ++reads_;
    return source_.readInPlace(size);
  }
  int reads() const { return reads_; }
  // Everything the reader left unread.
  std::string rest() {
    std::string rest;
    char chunk[256];
    while (const std::size_t got = source_.read(chunk, sizeof chunk)) rest.append(chunk, got);
    return rest;
  }

 private:
  StringSource source_;
  int reads_ = 0;
};

// What one reader call left behind: the document and the fatal message ("" when none).
struct Conversion {
  std::string document;
  std::string error;
  std::string unread;
  int reads = 0;

  // The document's lines without their CR LF; a trailing piece without CR LF is kept as it is.
  std::vector<std::string> lines() const {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < document.size()) {
      const std::size_t end = document.find("\r\n", start);
      if (end == std::string::npos) {
        lines.push_back(document.substr(start));
        break;
      }
      lines.push_back(document.substr(start, end - start));
      start = end + 2;
    }
    return lines;
  }
};

// Runs `reader` (readLayoutA or readLayoutB) over `log` with the program's record template.
template <typename Reader>
Conversion convert(Reader reader, std::string log, std::string_view logName,
                   std::string_view lineTemplate) {
  CountingSource source(std::move(log));
  StringSink document;
  Conversion conversion;
  try {
    reader(source, document, lineTemplate, logName);
  } catch (const FatalError& error) {
    conversion.error = error.what();
  }
  conversion.document = document.bytes();
  conversion.unread = source.rest();
  conversion.reads = source.reads();
  return conversion;
}

// Columns of a record line whose duration fits its field.
inline std::string remoteColumn(const std::string& line) { return line.substr(27, 27); }
inline std::string statusColumn(const std::string& line) { return line.substr(63, 17); }
inline std::string fileNamesColumn(const std::string& line) { return line.substr(80); }

inline std::string padded(std::string_view text, std::size_t width) {
  std::string result(text.substr(0, width));
  result.resize(width, ' ');
  return result;
}

}  // namespace vestibar::log_fixtures
