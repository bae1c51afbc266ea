#include "view/paragraph_reader.h"

#include <cerrno>

#include "host/fatal_error.h"
#include "text/program_templates.h"

namespace vestibar {
namespace {

constexpr std::size_t kReadSize = std::size_t{64} * 1024;
constexpr std::string_view kEndOfFileMark = "\x1A";

}  // namespace

ParagraphReader::ParagraphReader(std::istream& input, std::string name)
    : input_(input), name_(std::move(name)) {}

bool ParagraphReader::readMore() {
  if (atEnd_) return false;
  buffer_.erase(0, begin_);
  begin_ = 0;
  const std::size_t had = buffer_.size();
  buffer_.resize(had + kReadSize);
  errno = 0;
  input_.read(buffer_.data() + had, static_cast<std::streamsize>(kReadSize));
  const auto count = static_cast<std::size_t>(input_.gcount());
  buffer_.resize(had + count);
  if (input_.bad()) {
    failure_ = name_ + ": cannot read: " + errnoText(errno != 0 ? errno : EIO);
    buffer_.clear();
    begin_ = 0;
    atEnd_ = true;
    return false;
  }
  if (count == 0) atEnd_ = true;
  return count > 0;
}

std::string_view ParagraphReader::peek(std::size_t size) {
  while (buffer_.size() - begin_ < size && readMore()) {
  }
  return std::string_view(buffer_).substr(begin_, size);
}

// Only the unread bytes stay buffered, and a CR that ends them, whose LF may come with the next
// read: the skipped bytes take no more memory than one read.
bool ParagraphReader::skipRest() {
  skipping_ = false;
  const std::string_view lineEnd = lineFeeds_ ? std::string_view("\n") : kLineEnd;
  for (;;) {
    const std::size_t found = buffer_.find(lineEnd, begin_);
    if (found != std::string::npos) {
      begin_ = found + lineEnd.size();
      return true;
    }
    begin_ =
        buffer_.size() > begin_ && buffer_.back() == '\r' ? buffer_.size() - 1 : buffer_.size();
    if (!readMore()) {
      begin_ = buffer_.size();
      return false;
    }
  }
}

bool ParagraphReader::next(std::string& paragraph, ParagraphEnd& end, std::size_t longest) {
  if (skipping_ && !skipRest()) return false;
  // Searching goes on from where the last search stopped; one byte back, since a CR at the end of
  // the buffered bytes may be followed by the LF still unread.
  std::size_t searchFrom = begin_;
  const std::string_view lineEnd = lineFeeds_ ? std::string_view("\n") : kLineEnd;
  for (;;) {
    const std::size_t found = buffer_.find(lineEnd, searchFrom);
    // A CR before an LF belongs to the line end, as it does in every document.
    const bool carriageReturn =
        lineFeeds_ && found != std::string::npos && found > begin_ && buffer_[found - 1] == '\r';
    const std::size_t length = found - begin_ - (carriageReturn ? 1 : 0);
    if (found != std::string::npos && length <= longest) {
      paragraph.assign(buffer_, begin_, length);
      begin_ = found + lineEnd.size();
      end = ParagraphEnd::kLineEnd;
      return true;
    }
    if (buffer_.size() - begin_ > longest) {
      paragraph.assign(buffer_, begin_, longest);
      begin_ += longest;
      skipping_ = true;
      end = ParagraphEnd::kTooLong;
      return true;
    }
    const std::size_t searched = buffer_.size() - begin_;
    if (!readMore()) break;
    searchFrom = begin_ + (searched > 0 ? searched - 1 : 0);
  }
  const std::string_view rest = std::string_view(buffer_).substr(begin_);
  if (rest.empty() || rest == kEndOfFileMark || !failure_.empty()) return false;
  paragraph.assign(rest);
  begin_ = buffer_.size();
  end = ParagraphEnd::kInputEnd;
  return true;
}

}  // namespace vestibar
