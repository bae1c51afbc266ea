#include "run/text_lines.h"

#include <cstring>

namespace vestibar {
namespace {

constexpr char kEndOfText = '\x1A';

// The position of the first `byte` in `text`, or its size.
std::size_t find(std::string_view text, char byte) {
  const void* found = std::memchr(text.data(), byte, text.size());
  return found == nullptr ? text.size()
                          : static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
}

}  // namespace

bool TextLines::next(std::string_view& line) {
  if (rest_.empty()) return false;
  const std::size_t lineEnd = find(rest_, '\r');
  std::string_view bytes = rest_.substr(0, lineEnd);
  if (const std::size_t end = find(bytes, kEndOfText); end < bytes.size()) {
    // Nothing after the end mark is read; the bytes in front of it still make a line.
    bytes = bytes.substr(0, end);
    rest_ = {};
    if (bytes.empty()) return false;
  } else if (lineEnd == rest_.size()) {
    rest_ = {};
  } else {
    std::size_t next = lineEnd + 1;
    if (next < rest_.size() && rest_[next] == '\n') ++next;
    rest_.remove_prefix(next);
  }
  if (find(bytes, '\0') == bytes.size()) {
    line = bytes;
    return true;
  }
  withoutNul_.clear();
  for (const char byte : bytes) {
    if (byte != '\0') withoutNul_ += byte;
  }
  line = withoutNul_;
  return true;
}

}  // namespace vestibar
