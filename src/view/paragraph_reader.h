#pragma once

#include <cstddef>
#include <istream>
#include <limits>
#include <string>
#include <string_view>

namespace vestibar {

// How a paragraph that next() gave ended.
enum class ParagraphEnd {
  kLineEnd,   // with its CR LF, as every paragraph of a document does
  kInputEnd,  // the input ended before a CR LF came
  // No CR LF within the longest length asked for: the paragraph given is its first bytes, and
  // the next call passes over the rest of it, to its CR LF, without holding it.
  kTooLong,
};

// Reads a document paragraph by paragraph, holding one paragraph at a time, and of a paragraph
// no more than the longest length asked for. A paragraph ends at CR LF, or at LF where the reader
// is told so (a document whose line ends became LF). A single byte 0x1A after the last line end is
// the end-of-file mark of DOS editors and ends the input quietly. A read that fails ends the
// input where it stands, without the bytes of that read, and failure() says so.
class ParagraphReader {
 public:
  ParagraphReader(std::istream& input, std::string name);

  // Up to `size` of the bytes not yet given, read ahead as far as that takes and kept for next();
  // fewer where the input ends first.
  std::string_view peek(std::size_t size);

  // From now on a paragraph ends at LF, whether a CR stands before it or not (a document whose
  // line ends became LF, and maybe not all of them).
  void endParagraphsAtLineFeeds() { lineFeeds_ = true; }

  // The next paragraph without its line end, and how it ended; false once the input has ended.
  bool next(std::string& paragraph, ParagraphEnd& end,
            std::size_t longest = std::numeric_limits<std::size_t>::max());

  // Why the input ended early, "old/VESTIBAR.DOC: cannot read: Input/output error", naming the
  // input by `name`; empty where no read failed.
  const std::string& failure() const { return failure_; }

 private:
  // Reads more of the input behind what is buffered; false at its end.
  bool readMore();
  // Passes over the rest of a paragraph that was too long, to the byte after its CR LF; false
  // where the input ends first.
  bool skipRest();

  std::istream& input_;
  std::string name_;
  std::string buffer_;
  std::size_t begin_ = 0;  // where the next paragraph starts in buffer_
  bool atEnd_ = false;
  bool skipping_ = false;   // the last paragraph given was too long, and its rest is still unread
  bool lineFeeds_ = false;  // a paragraph ends at LF, not only at CR LF
  std::string failure_;
};

}  // namespace vestibar
