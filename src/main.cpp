/*
 * Prepares the standard descriptors and streams, then builds the keyboard, console, window and
 * error stream that runProgram works with; its result becomes the exit status.
 */
#include <iostream>

#include "host/command_line.h"
#include "host/console.h"
#include "host/console_window.h"
#include "host/keyboard.h"
#include "host/standard_descriptors.h"
#include "host/standard_streams.h"
#include "host/standard_text.h"
#include "run/program.h"

int main(int argc, char** argv) {
  // Comes first because on POSIX a newly opened file takes the lowest free descriptor, which could
  // be a closed 0, 1 or 2.
  vestibar::openClosedStandardDescriptors();
  vestibar::useBinaryStandardStreams();
  auto keyboard = vestibar::makeStandardKeyboard();
  auto console = vestibar::makeStandardConsole();
  auto window = vestibar::makeStandardConsoleWindow();
  const auto errors = vestibar::makePersonTextStream(vestibar::StandardStream::kError);
  // The window goes in as a raw pointer; the locals above keep ownership and live until runProgram
  // has returned.
  vestibar::Host host{".", *console, *keyboard, *errors, window.get()};
  return vestibar::runProgram(vestibar::commandLineArguments(argc, argv), host);
}
