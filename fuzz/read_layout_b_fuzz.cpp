// Fuzzes readLayoutB: the input bytes are the log. A FatalError is a clean outcome; anything else
// that escapes, a sanitizer report, or output that breaks the reader's promises is a finding.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_checks.h"
#include "host/fatal_error.h"
#include "host/streams.h"
#include "logs/layout_b.h"
#include "text/program_templates.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string log(reinterpret_cast<const char*>(data), size);
  vestibar::StringSource source(log);
  vestibar::StringSink document;
  bool failed = false;
  try {
    vestibar::readLayoutB(source, document, vestibar::recordTemplate, "VORN.LOG");
  } catch (const vestibar::FatalError&) {
    failed = true;
  }
  vestibar::fuzz::checkRecordLines(log, vestibar::layout_b::kCountOffset, document.bytes(), failed);
  return 0;
}
