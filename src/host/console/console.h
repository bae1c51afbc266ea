#pragma once

#include <memory>
#include <string_view>

namespace vestibar {

// The 80x25 text screen the program shows its progress on. Rows and columns count from 1.
class Console {
 public:
  virtual ~Console() = default;
  // Clears the whole screen and puts the cursor on row 1, column 1.
  virtual void clearScreen() = 0;
  virtual void moveCursor(int row, int column) = 0;
  // The text colours by their screen numbers: 23 on 0 is light grey, blinking, on black;
  // 7 on 0 is light grey on black.
  virtual void setColours(int foreground, int background) = 0;
  // Writes text at the cursor, which moves behind it. No line end is added.
  virtual void write(std::string_view text) = 0;
  // Ends the screen line: the cursor goes to column 1 of the next row.
  virtual void endLine() = 0;
  // Sounds the bell (the byte 0x07 to the console).
  virtual void bell() = 0;
  // Clears the screen line at the cursor with `blanks` blanks and ends the line. A transcript has
  // no screen to clear and leaves both out, so that it holds the messages alone.
  virtual void clearLine(int blanks) = 0;
  // Gives the screen its own attributes back (colours reset, cursor shown), so that what others
  // write to it next, such as a report on standard error, does not take the program's colours.
  virtual void restore() = 0;
};

// The console for standard output: a terminal (or a Windows console) gets control sequences for
// the screen operations and has its own attributes restored when the program ends; anything else
// (a file, a pipe) gets the messages and the bell alone, each message on a line, as a readable
// transcript that ends with a line end.
std::unique_ptr<Console> makeStandardConsole();

}  // namespace vestibar
