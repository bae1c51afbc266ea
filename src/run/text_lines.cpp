#include "run/text_lines.h"

#include <cstring>

namespace vestibar {
namespace {

constexpr char kEndOfText = '\x1A';

// The position of the first `byte` in `text` from `from` on, or the text's size.
std::size_t find(std::string_view text, std::size_t from, char byte) {
  const void* found = std::memchr(text.data() + from, byte, text.size() - from);
  return found == nullptr ? text.size()
                          : static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
}

}  // namespace

std::size_t TextLines::nextOf(char byte, std::size_t from, std::size_t& found) const {
  if (found == kNotSearched || found < from) found = find(text_, from, byte);
  return found;
}

bool TextLines::next(std::string_view& line) {
  if (position_ >= text_.size()) return false;
  const std::size_t lineEnd = find(text_, position_, '\r');
  const std::size_t endMark = nextOf(kEndOfText, position_, nextEnd_);
  std::size_t last = lineEnd;
  if (endMark < lineEnd) {
    // Nothing after the end mark is read; the bytes in front of it still make a line.
    last = endMark;
    const std::size_t first = position_;
    position_ = text_.size();
    if (last == first) return false;
    line = text_.substr(first, last - first);
  } else {
    line = text_.substr(position_, lineEnd - position_);
    std::size_t next = lineEnd;
    if (next < text_.size()) {
      ++next;
      if (next < text_.size() && text_[next] == '\n') ++next;
    }
    position_ = next;
  }
  const std::size_t first = static_cast<std::size_t>(line.data() - text_.data());
  if (nextOf('\0', first, nextNul_) >= first + line.size()) return true;
  withoutNul_.clear();
  for (const char byte : line) {
    if (byte != '\0') withoutNul_ += byte;
  }
  line = withoutNul_;
  return true;
}

}  // namespace vestibar
