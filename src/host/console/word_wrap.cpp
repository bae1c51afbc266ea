/*
 * Breaks text into lines of limited width and offers the same as a stream buffer. The buffer
 * collects what is written in pending_, and passOn() sends the complete lines through wrapWords()
 * to the target; the destructor sends the rest.
 */
#include "host/console/word_wrap.h"

#include <utility>

namespace vestibar {
namespace {

// UTF-8 continuation bytes have the form 10xxxxxx, so a two-byte character counts once and is not
// split.
bool startsCharacter(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

// Appends one line (without its line end) broken into lines of at most `columns` characters.
void appendWrapped(std::string& out, std::string_view line, std::size_t columns) {
  while (true) {
    // Where the line would be full, and the last blank up to there, as byte offsets.
    std::size_t characters = 0;
    std::size_t full = line.size();
    std::size_t lastBlank = std::string_view::npos;
    for (std::size_t at = 0; at < line.size(); ++at) {
      if (!startsCharacter(line[at])) continue;
      // With 5 columns, "ab cdef" is full at e and breaks at the blank before c. A blank exactly
      // at the full position counts too, so "abcde fgh" keeps its whole first word.
      if (characters == columns) {
        full = at;
        if (line[at] == ' ') lastBlank = at;
        break;
      }
      if (line[at] == ' ') lastBlank = at;
      ++characters;
    }
    if (full == line.size()) {
      out += line;
      return;
    }
    // A blank at offset 0 is no break, as it would give an empty line.
    const bool breakAtBlank = lastBlank != std::string_view::npos && lastBlank > 0;
    const std::size_t end = breakAtBlank ? lastBlank : full;
    out += line.substr(0, end);
    out += '\n';
    line.remove_prefix(breakAtBlank ? end + 1 : end);
  }
}

}  // namespace

std::string wrapWords(std::string_view text, std::size_t columns) {
  // Zero must not reach appendWrapped(), whose loop would then never shorten the line.
  if (columns == 0) return std::string(text);
  std::string out;
  out.reserve(text.size() + text.size() / 40);
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    appendWrapped(out, text.substr(0, end), columns);
    if (end == std::string_view::npos) break;
    out += '\n';
    text.remove_prefix(end + 1);
  }
  return out;
}

WordWrappingBuffer::WordWrappingBuffer(std::streambuf* target, std::size_t columns,
                                       std::unique_ptr<std::streambuf> owned)
    : owned_(std::move(owned)), target_(target), columns_(columns) {}

// The target must still exist here; owned_ is destroyed only after this body.
WordWrappingBuffer::~WordWrappingBuffer() { passOn(true); }

WordWrappingBuffer::int_type WordWrappingBuffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  pending_ += traits_type::to_char_type(c);
  return c != '\n' || passOn(false) ? c : traits_type::eof();
}

std::streamsize WordWrappingBuffer::xsputn(const char* text, std::streamsize count) {
  pending_.append(text, static_cast<std::size_t>(count));
  return passOn(false) ? count : 0;
}

int WordWrappingBuffer::sync() { return passOn(false) && target_->pubsync() == 0 ? 0 : -1; }

bool WordWrappingBuffer::passOn(bool all) {
  const std::size_t lineEnd = pending_.rfind('\n');
  // Without `all`, text after the last line end stays in pending_.
  const std::size_t size = all ? pending_.size() : lineEnd == std::string::npos ? 0 : lineEnd + 1;
  if (size == 0) return true;
  const std::string wrapped = wrapWords(std::string_view(pending_).substr(0, size), columns_);
  pending_.erase(0, size);
  const auto length = static_cast<std::streamsize>(wrapped.size());
  return target_->sputn(wrapped.data(), length) == length;
}

}  // namespace vestibar
