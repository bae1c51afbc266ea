#include <iostream>

#include "host/console/console.h"
#include "host/console/console_window.h"
#include "host/console/keyboard.h"
#include "host/streams/command_line.h"
#include "host/streams/standard_descriptors.h"
#include "host/streams/standard_streams.h"
#include "host/streams/standard_text.h"
#include "run/program.h"

int main(int argc, char** argv) {
  vestibar::openClosedStandardDescriptors();
  vestibar::useBinaryStandardStreams();
  auto keyboard = vestibar::makeStandardKeyboard();
  auto console = vestibar::makeStandardConsole();
  auto window = vestibar::makeStandardConsoleWindow();
  const auto errors = vestibar::makePersonTextStream(vestibar::StandardStream::kError);
  vestibar::Host host{".", *console, *keyboard, *errors, window.get()};
  return vestibar::runProgram(vestibar::commandLineArguments(argc, argv), host);
}
