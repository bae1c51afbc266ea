#pragma once

#include <filesystem>
#include <iosfwd>
#include <string_view>
#include <vector>

#include "host/console/console.h"
#include "host/console/console_window.h"
#include "host/console/keyboard.h"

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

// The same for the words of a command line. One word that names an existing folder, or a log in
// a folder (as Windows passes what is dropped onto the program), converts the logs of that
// folder, as a run started there would; the screen says which folder that is. Every other
// command line is the command tail of its words joined by blanks.
int runProgram(const std::vector<std::string>& arguments, Host& host);

}  // namespace vestibar
