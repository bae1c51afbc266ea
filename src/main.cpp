/*
 * Prepares the process's standard descriptors and streams, builds the keyboard, console, window
 * and error stream, and passes them to runProgram in one Host. The window stays owned here, as
 * Host gets only its raw pointer, and the result of runProgram becomes the exit status.
 */
#include <iostream>
#include <string>

#include "host/console.h"
#include "host/console_window.h"
#include "host/keyboard.h"
#include "host/standard_descriptors.h"
#include "host/standard_streams.h"
#include "host/standard_text.h"
#include "run/program.h"

// The command tail is the program's arguments joined by single blanks.
static std::string commandTail(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    // No blank before the first argument: "a" and "b" give "a b".
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  return tail;
}

int main(int argc, char** argv) {
  vestibar::openClosedStandardDescriptors();
  vestibar::useBinaryStandardStreams();
  auto keyboard = vestibar::makeStandardKeyboard();
  auto console = vestibar::makeStandardConsole();
  auto window = vestibar::makeStandardConsoleWindow();
  const auto errors = vestibar::makePersonTextStream(vestibar::StandardStream::kError);
  vestibar::Host host{".", *console, *keyboard, *errors, window.get()};
  return vestibar::runProgram(commandTail(argc, argv), host);
}
