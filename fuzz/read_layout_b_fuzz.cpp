// Fuzzes readLayoutB: the input bytes are the log. A FatalError is a clean outcome; anything else
// that escapes, a sanitizer report, or output that breaks the reader's promises is a finding.

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_checks.h"
#include "logs/layout_b.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vestibar::fuzz::fuzzLogReader(vestibar::readLayoutB, "VORN.LOG", vestibar::layout_b::kCountOffset,
                                data, size);
  return 0;
}
