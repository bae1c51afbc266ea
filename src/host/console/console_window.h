#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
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

  // The rows and columns that the window shows at once; none where no window is known.
  struct Size {
    std::size_t rows = 0;
    std::size_t columns = 0;
  };
  virtual Size size() { return {}; }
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

// What stands below a full page in a window of the program's own, until a key shows the next.
inline constexpr std::string_view kMorePrompt = "-- More --";

// Shows what a program writes into its window page by page, as `more` does: once the lines
// written fill the window but its last row, the prompt stands there until a key is pressed, and
// then gives way to the next page. Text and reports share the window, and so the count of its
// rows: each passes through a buffer of its own (text(), errors()) on to its target, a line of
// N characters taking N / columns + 1 rows (a line as wide as the window may take two, where
// the console moves on to the next row after its last column). A window of no known size is no
// page at all.
class ConsolePager {
 public:
  ConsolePager(ConsoleWindow& window, std::streambuf& text, std::streambuf& errors);
  ~ConsolePager();
  ConsolePager(const ConsolePager&) = delete;
  ConsolePager& operator=(const ConsolePager&) = delete;

  std::streambuf& text();
  std::streambuf& errors();

 private:
  class Buffer;
  // Passes one line or the beginning of one on to `target`, and waits for the key where the page
  // is full first.
  bool pass(std::streambuf& target, std::string_view text);

  ConsoleWindow& window_;
  ConsoleWindow::Size size_;
  std::size_t rows_ = 0;            // the rows written on the page so far
  std::size_t column_ = 0;          // the characters written on the line so far
  std::streambuf* last_ = nullptr;  // the target written last
  std::unique_ptr<Buffer> text_;
  std::unique_ptr<Buffer> errors_;
};

}  // namespace vestibar
