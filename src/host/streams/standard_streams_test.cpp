#include "host/streams/standard_streams.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

namespace vestibar {
namespace {

// Only standard input itself can read a terminal, whatever it reads: another stream never does,
// not even one over standard input's own buffer.
TEST(StandardStreamsTest, NoStreamButStandardInputReadsATerminal) {
  std::istringstream text("VESTIBAR.DOC");
  EXPECT_FALSE(readsATerminal(text));
  std::istream overStandardInput(std::cin.rdbuf());
  EXPECT_FALSE(readsATerminal(overStandardInput));
}

}  // namespace
}  // namespace vestibar
