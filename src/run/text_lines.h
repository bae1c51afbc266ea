#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vestibar {

// Takes a text apart into lines: a carriage return ends a line and takes a line feed directly
// after it along; a line feed alone stays in the line; NUL bytes are dropped; the byte 0x1A ends
// the text. A last line without a line end is a line as well, when it holds any byte.
class TextLines {
 public:
  explicit TextLines(std::string_view text) : text_(text) {}

  // The next line without its line end, valid until the next call; false at the end of the text.
  bool next(std::string_view& line);

 private:
  // Where the next `byte` stands at or after `from`, or the text's size: searched once for the
  // whole rest of the text, and again only once the lines have passed it, so that a text without
  // the byte costs one search in all, not one per line.
  std::size_t nextOf(char byte, std::size_t from, std::size_t& found) const;

  std::string_view text_;
  std::size_t position_ = 0;
  static constexpr std::size_t kNotSearched = static_cast<std::size_t>(-1);
  std::size_t nextNul_ = kNotSearched;
  std::size_t nextEnd_ = kNotSearched;
  // A line that held NUL bytes, without them.
  std::string withoutNul_;
};

}  // namespace vestibar
