#pragma once

#include <cstddef>
#include <memory>
#include <streambuf>
#include <string>
#include <string_view>

namespace vestibar {

// The text with each of its lines longer than `columns` characters (UTF-8 characters, counted
// as one each) broken between two words, the blank there taken out; a word longer than a whole
// line is broken where the line is full. Line ends stay as they are.
std::string wrapWords(std::string_view text, std::size_t columns);

// A buffer that passes text on to another one a whole line at a time, broken by wrapWords, so
// that a long report on a terminal does not break inside a word. A line waits for its end, even
// through a flush, since where it breaks depends on all of it; what is left of a last line goes
// on when the buffer goes.
class WordWrappingBuffer final : public std::streambuf {
 public:
  WordWrappingBuffer(std::streambuf* target, std::size_t columns,
                     std::unique_ptr<std::streambuf> owned = nullptr);
  ~WordWrappingBuffer() override;
  WordWrappingBuffer(const WordWrappingBuffer&) = delete;
  WordWrappingBuffer& operator=(const WordWrappingBuffer&) = delete;

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  int sync() override;

 private:
  // Passes on the whole lines that wait, and with `all` the rest too.
  bool passOn(bool all);

  std::unique_ptr<std::streambuf> owned_;
  std::streambuf* target_;
  std::size_t columns_;
  std::string pending_;
};

}  // namespace vestibar
