#pragma once

#include <memory>
#include <string>

#include "host/console.h"
#include "host/keyboard.h"

namespace vestibar {

// The two consoles behind makeStandardConsole, over any file descriptor, so that tests can check
// the exact bytes. Both ignore SIGPIPE and write errors: a console that cannot be written to (a
// closed pipe) does not end the run.

// Control sequences for the screen operations; "\r\n" ends a line. While it exists, the terminal's
// attributes (SGR reset, cursor shown) are written back when the program ends: by exit, or by
// SIGTERM, SIGHUP, SIGQUIT, SIGABRT or an unhandled SIGINT, each then re-raised with its default
// action. Its destruction writes them back too.
std::unique_ptr<Console> makeTerminalConsole(int descriptor);

// The text and "\n" for each line end, the bell as the byte 0x07, and nothing at all for clearing,
// cursor placement and colours: a readable transcript. Its destruction ends a last line that is
// still open, so the transcript always ends with a line end.
std::unique_ptr<Console> makePlainConsole(int descriptor);

// The control sequence that sets the colours given by their screen numbers (foreground 0 to 15,
// plus 16 for blinking; background 0 to 7, bright ones 8 to 15).
std::string terminalColours(int foreground, int background);

// The keyboard of makeStandardKeyboard over any file descriptor. It installs its SIGINT handler
// and puts back the previous one when destroyed.
std::unique_ptr<Keyboard> makeKeyboard(int descriptor);

}  // namespace vestibar
