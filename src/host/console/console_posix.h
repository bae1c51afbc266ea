#pragma once

#include <memory>

#include "host/console/console.h"
#include "host/console/keyboard.h"

namespace vestibar {

// The consoles and the keyboard of makeStandardConsole and makeStandardKeyboard over any file
// descriptor, so that tests can check the exact bytes. The consoles ignore SIGPIPE and write
// errors: a console that cannot be written to (a closed pipe) does not end the run.

// The sequence console of a terminal. While it exists, the terminal's attributes are written back
// when the program ends: by exit, or by SIGTERM, SIGHUP, SIGQUIT, SIGABRT or an unhandled SIGINT.
std::unique_ptr<Console> makeTerminalConsole(int descriptor);

// The plain transcript.
std::unique_ptr<Console> makePlainConsole(int descriptor);

// The keyboard. It installs its SIGINT handler and puts back the previous one when destroyed.
std::unique_ptr<Keyboard> makeKeyboard(int descriptor);

}  // namespace vestibar
