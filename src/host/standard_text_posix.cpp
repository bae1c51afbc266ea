#include <iostream>

#include "host/standard_text.h"

namespace vestibar {

// The standard streams' own buffers: the same bytes, in the same order as everything else the
// program writes there.
std::unique_ptr<TextStream> makePersonTextStream(StandardStream stream) {
  return std::make_unique<TextStream>(stream == StandardStream::kOutput ? std::cout.rdbuf()
                                                                        : std::cerr.rdbuf());
}

}  // namespace vestibar
