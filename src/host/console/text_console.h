#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "host/console/console.h"

namespace vestibar {

// The two consoles every system has, written once over the bytes they produce; each system gives
// them its standard output (console_posix.cpp, console_windows.cpp).

// Where a console's bytes go. A write never fails: a console that cannot be written to (a closed
// pipe, a full disk under a redirected transcript) is given up on silently, and the run goes on
// without its screen.
class ConsoleOutput {
 public:
  virtual ~ConsoleOutput() = default;
  virtual void write(std::string_view bytes) noexcept = 0;
};

// Control sequences for the screen operations and "\r\n" for each line end. restore() and the
// console's destruction write the reset of the attributes (kResetAttributes).
std::unique_ptr<Console> makeSequenceConsole(std::unique_ptr<ConsoleOutput> output);

// The messages and "\n" for each line end, the bell as the byte 0x07, and nothing at all for
// clearing, cursor placement, colours and cleared lines: a readable transcript. Its destruction
// ends a last line that is still open, so the transcript always ends with a line end.
std::unique_ptr<Console> makePlainConsole(std::unique_ptr<ConsoleOutput> output);

// What gives a terminal its own attributes back: the colours reset and the cursor shown.
inline constexpr std::string_view kResetAttributes = "\x1b[0m\x1b[?25h";

// The control sequence that sets the colours given by their screen numbers (foreground 0 to 15,
// plus 16 for blinking; background 0 to 7, bright ones 8 to 15).
std::string terminalColours(int foreground, int background);

}  // namespace vestibar
