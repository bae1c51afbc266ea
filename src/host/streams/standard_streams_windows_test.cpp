#include <gtest/gtest.h>
#include <windows.h>

#include <iostream>

#include "host/streams/standard_streams.h"

namespace vestibar {
namespace {

// A pipe is no console; the test puts one of its own on standard input for a moment.
TEST(StandardStreamsWindowsTest, PipeOnStandardInputIsNoTerminal) {
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 0));
  const HANDLE standardInput = GetStdHandle(STD_INPUT_HANDLE);
  SetStdHandle(STD_INPUT_HANDLE, readEnd);
  const bool terminal = readsATerminal(std::cin);
  SetStdHandle(STD_INPUT_HANDLE, standardInput);
  CloseHandle(readEnd);
  CloseHandle(writeEnd);
  EXPECT_FALSE(terminal);
}

}  // namespace
}  // namespace vestibar
