#pragma once

#include <string>
#include <string_view>

namespace vestibar {

// Takes a text apart into lines: a carriage return ends a line and takes a line feed directly
// after it along; a line feed alone stays in the line; NUL bytes are dropped; the byte 0x1A ends
// the text. A last line without a line end is a line as well, when it holds any byte.
class TextLines {
 public:
  explicit TextLines(std::string_view text) : rest_(text) {}

  // The next line without its line end, valid until the next call; false at the end of the text.
  bool next(std::string_view& line);

 private:
  std::string_view rest_;
  // A line that held NUL bytes, without them.
  std::string withoutNul_;
};

}  // namespace vestibar
