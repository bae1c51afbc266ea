#pragma once

#include <filesystem>
#include <iosfwd>
#include <string_view>

#include "host/console.h"
#include "host/console_window.h"
#include "host/keyboard.h"

namespace vestibar {

// What a run works with: the folder that holds the logs, the screen, the keyboard, where the
// one-line report of a fatal failure goes, and the window that shows the screen (none: the
// program never waits for it).
struct Host {
  std::filesystem::path folder;
  Console& console;
  Keyboard& keyboard;
  std::ostream& errors;
  ConsoleWindow* window = nullptr;
};

inline constexpr int kExitDone = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitInvalidOption = 2;
inline constexpr int kExitBreak = 130;

// The whole program: banner, command tail, then the help text or the conversion run. Returns the
// exit status; a fatal failure is reported on `host.errors` and never escapes. In a window of its
// own, which would close with the program, the last screen and report stay until a key is pressed.
int runProgram(std::string_view commandTail, Host& host);

}  // namespace vestibar
