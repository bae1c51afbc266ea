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
};

// The console for standard output: a terminal gets control sequences for the screen operations and
// has its own attributes restored when the program ends; anything else (a file, a pipe) gets the
// same text and line ends alone, as a readable transcript that ends with a line end.
std::unique_ptr<Console> makeStandardConsole();

}  // namespace vestibar
