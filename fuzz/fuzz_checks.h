#pragma once

// What the fuzz targets check beyond the sanitizers. A broken promise is reported on stderr and
// ends the process with abort(), which libFuzzer keeps as a crash input.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/fatal_error.h"
#include "host/streams/streams.h"
#include "logs/record_naming.h"
#include "text/format_using.h"
#include "text/program_templates.h"

namespace vestibar::fuzz {

[[noreturn]] inline void broken(const std::string& what) {
  std::fprintf(stderr, "broken promise: %s\n", what.c_str());
  std::abort();
}

// A reader writes one record line per counted record: 133 characters and CR LF, or 135 and CR LF
// when the duration widens its field. A count of 32768 or more fails before any record is read;
// a failing record writes nothing of its own line, so a failed read leaves whole lines of the
// records before it. The count is the little-endian value at `countOffset`, a missing byte 0.
inline void checkRecordLines(std::string_view log, std::size_t countOffset, std::string_view output,
                             bool failed) {
  const auto byteAt = [&](std::size_t offset) -> std::size_t {
    return offset < log.size() ? static_cast<unsigned char>(log[offset]) : 0;
  };
  const std::size_t count = byteAt(countOffset) + 256 * byteAt(countOffset + 1);
  constexpr std::size_t kLine = 135;
  constexpr std::size_t kWideLine = 137;
  if (count > 32767) {
    if (!failed) broken("a count of " + std::to_string(count) + " was accepted");
    if (!output.empty()) broken("lines were written for a count of " + std::to_string(count));
    return;
  }
  if (failed && count == 0) broken("a log without records failed");
  const std::size_t size = output.size();
  if (!failed && (size < kLine * count || size > kWideLine * count)) {
    broken(std::to_string(size) + " bytes of record lines for " + std::to_string(count) +
           " records");
  }
  if (failed && count > 0 && size > kWideLine * (count - 1)) {
    broken(std::to_string(size) + " bytes written before failing within " + std::to_string(count) +
           " records");
  }
  if (size > 0 && !output.ends_with("\r\n")) broken("the last record line has no CR LF");
}

// Runs one log reader on the input bytes as the log and checks its record lines. A FatalError is
// a clean outcome; anything else that escapes is a finding.
using LogReader = void (*)(ByteSource&, ByteSink&, LineTemplate, const RecordNaming&);
inline void fuzzLogReader(LogReader reader, std::string_view logName, std::size_t countOffset,
                          const std::uint8_t* data, std::size_t size) {
  const std::string log(reinterpret_cast<const char*>(data), size);
  StringSource source(log);
  StringSink document;
  bool failed = false;
  try {
    reader(source, document, recordTemplate, logName);
  } catch (const FatalError&) {
    failed = true;
  }
  checkRecordLines(log, countOffset, document.bytes(), failed);
}

}  // namespace vestibar::fuzz
