#pragma once

// Test support for whole runs: a run of the program in a temporary folder of logs, with the test
// console and keyboard.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "host/console/test_console.h"
#include "host/files/test_folder.h"
#include "run/program.h"

namespace vestibar::testing {

// One whole run of the program in a folder, with a virtual screen and a keyboard that never waits.
struct ProgramRun {
  TestConsole console;
  TestKeyboard keyboard{&console};
  std::ostringstream errors;
  int status = -1;

  ProgramRun& run(const TempFolder& folder, std::string_view commandTail = "",
                  ConsoleWindow* window = nullptr) {
    return run(folder.path(), commandTail, window);
  }
  ProgramRun& run(const std::filesystem::path& folder, std::string_view commandTail = "",
                  ConsoleWindow* window = nullptr) {
    Host host{folder, console, keyboard, errors, window};
    status = runProgram(commandTail, host);
    return *this;
  }
  // The words of a command line, for a program started in `startedIn`.
  ProgramRun& runWords(const std::filesystem::path& startedIn,
                       const std::vector<std::string>& words) {
    Host host{startedIn, console, keyboard, errors, nullptr};
    status = runProgram(words, host);
    return *this;
  }
  // Whether the events hold `text` as one write.
  bool wrote(std::string_view text) const {
    const std::string event = "write " + std::string(text);
    for (const auto& e : console.events()) {
      if (e == event) return true;
    }
    return false;
  }
};

}  // namespace vestibar::testing
