#include <cstdio>
#include <iostream>
#include <new>

#include "host/console/console.h"
#include "host/console/console_window.h"
#include "host/console/keyboard.h"
#include "host/streams/command_line.h"
#include "host/streams/standard_descriptors.h"
#include "host/streams/standard_streams.h"
#include "host/streams/standard_text.h"
#include "run/program.h"

// The program's entry function catches what its work throws; before it, only the few bytes of
// setting up the streams and the console could fail, and they end the program with a line, never
// an abort.
int main(int argc, char** argv) try {
  vestibar::openClosedStandardDescriptors();
  vestibar::useBinaryStandardStreams();
  auto keyboard = vestibar::makeStandardKeyboard();
  auto console = vestibar::makeStandardConsole();
  auto window = vestibar::makeStandardConsoleWindow();
  const auto errors = vestibar::makePersonTextStream(vestibar::StandardStream::kError);
  vestibar::Host host{".", *console, *keyboard, *errors, window.get()};
  return vestibar::runProgram(vestibar::commandLineArguments(argc, argv), host);
} catch (const std::bad_alloc&) {
  // A standard error that cannot take the line leaves the status alone to say it.
  static_cast<void>(std::fputs("vestibar: not enough memory\n", stderr));
  return vestibar::kExitFailure;
} catch (...) {
  static_cast<void>(
      std::fputs("vestibar: its console and standard streams could not be set up\n", stderr));
  return vestibar::kExitFailure;
}
