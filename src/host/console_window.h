#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string_view>

namespace vestibar {

// The window that shows a console program. Windows opens a console window of its own for a
// console program that Explorer starts (a double-click) and closes it, with everything the program
// wrote, the moment the program ends; a Command Prompt, a batch file or a pipe shares its window
// with the program, and that stays.
class ConsoleWindow {
 public:
  virtual ~ConsoleWindow() = default;
  // How many processes share the console that standard input and standard output face: 1 where
  // the window is the program's alone, 0 where they face no console (POSIX systems, a pipe, a
  // file).
  virtual unsigned processCount() = 0;
  // Waits for a key press in the window, however long it takes.
  virtual void waitForKey() = 0;
};

// What a program shows last in a window of its own, before it waits for the key that closes it.
inline constexpr std::string_view kCloseWindowPrompt = "Press any key to close this window.";

// The window of standard input and standard output.
std::unique_ptr<ConsoleWindow> makeStandardConsoleWindow();

// Whether the window is the program's alone, and so closes when the program ends.
bool isOwnWindow(ConsoleWindow& window);

// Runs a program that writes its text on `text`, telling it whether its window is its own; in a
// window of its own, the prompt follows what it wrote, and the window waits for the key. Returns
// the program's exit status.
int runInWindow(ConsoleWindow& window, std::ostream& text,
                const std::function<int(bool ownWindow)>& program);

}  // namespace vestibar
