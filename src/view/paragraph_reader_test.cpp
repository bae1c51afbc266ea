/*
 * Runs whole inputs through ParagraphReader and compares the paragraphs that come out and how each
 * one ended. Most tests are tables of cases fed through paragraphsOf(), which calls next() until
 * it returns false. The reader takes its input in reads of 65536 bytes, so several lengths are
 * chosen to put a CR, an LF or the end of a paragraph right at that border. Two stream buffers
 * stand in for inputs that a string cannot give: a very long run and a read that fails.
 */
#include "view/paragraph_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

namespace vestibar {
namespace {

struct Paragraph {
  std::string text;
  ParagraphEnd end;
  bool operator==(const Paragraph&) const = default;
};

// GoogleTest finds this by its name and prints a failed comparison with it; PrintToString escapes
// the control bytes, and the end shows as its number, 0 for kLineEnd up to 2 for kTooLong.
void PrintTo(const Paragraph& p, std::ostream* out) {
  *out << ::testing::PrintToString(p.text) << " ended " << static_cast<int>(p.end);
}

std::vector<Paragraph> paragraphsOf(const std::string& bytes,
                                    std::size_t longest = std::numeric_limits<std::size_t>::max(),
                                    bool lineFeeds = false) {
  std::istringstream input(bytes);
  ParagraphReader reader(input, "VESTIBAR.DOC");
  if (lineFeeds) reader.endParagraphsAtLineFeeds();
  std::vector<Paragraph> paragraphs;
  Paragraph p;
  while (reader.next(p.text, p.end, longest)) paragraphs.push_back(p);
  return paragraphs;
}

constexpr ParagraphEnd kLineEnd = ParagraphEnd::kLineEnd;
constexpr ParagraphEnd kInputEnd = ParagraphEnd::kInputEnd;

TEST(ParagraphReaderTest, ParagraphsEndAtCrLf) {
  struct Case {
    std::string name;
    std::string bytes;
    std::vector<Paragraph> paragraphs;
  };
  // The literals are split after \x0B and \x1A because a hex escape takes in every hex digit that
  // follows, and "b" is one. The mark 0x1A ends the input quietly only where it is all that is
  // left; with a byte behind it, it comes out as text.
  const std::vector<Case> cases = {
      {"nothing", "", {}},
      {"two paragraphs",
       "a\x0B"
       "b\r\nc\r\n",
       {{"a\x0B"
         "b",
         kLineEnd},
        {"c", kLineEnd}}},
      {"an empty paragraph", "\r\n\r\n", {{"", kLineEnd}, {"", kLineEnd}}},
      {"a lone CR and a lone LF stay", "a\rb\nc\r\n", {{"a\rb\nc", kLineEnd}}},
      {"CR CR LF", "a\r\r\n", {{"a\r", kLineEnd}}},
      {"the input ends inside a paragraph", "a\r\nbc", {{"a", kLineEnd}, {"bc", kInputEnd}}},
      {"the input ends between CR and LF", "a\r", {{"a\r", kInputEnd}}},
      {"the end-of-file mark of DOS", "a\r\n\x1A", {{"a", kLineEnd}}},
      {"an end-of-file mark with more behind it",
       "a\r\n\x1A"
       "b",
       {{"a", kLineEnd},
        {"\x1A"
         "b",
         kInputEnd}}},
      {"an end-of-file mark inside a paragraph",
       "a\x1A"
       "b\r\n",
       {{"a\x1A"
         "b",
         kLineEnd}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(paragraphsOf(c.bytes), c.paragraphs) << c.name;
  }
}

// A document whose CR LF became LF: a paragraph ends at LF, and a CR before it is part of the line
// end, as where only some CR LF became LF.
TEST(ParagraphReaderTest, ParagraphsEndAtLineFeedsWhereTheReaderIsToldSo) {
  struct Case {
    std::string name;
    std::string bytes;
    std::size_t longest;
    std::vector<Paragraph> paragraphs;
  };
  const std::size_t any = std::numeric_limits<std::size_t>::max();
  // The length limit does not count the CR of a line end: in "abcd\r\nf\n" the LF is at 5, less
  // one for the CR gives 4, which still fits a limit of 4.
  const std::vector<Case> cases = {
      {"two paragraphs",
       "a\x0B"
       "b\nc\n",
       any,
       {{"a\x0B"
         "b",
         kLineEnd},
        {"c", kLineEnd}}},
      {"CR LF among them", "a\r\nb\n", any, {{"a", kLineEnd}, {"b", kLineEnd}}},
      {"a lone CR stays", "a\rb\n", any, {{"a\rb", kLineEnd}}},
      {"empty paragraphs", "\n\r\n", any, {{"", kLineEnd}, {"", kLineEnd}}},
      {"the input ends inside a paragraph", "a\nbc", any, {{"a", kLineEnd}, {"bc", kInputEnd}}},
      {"the end-of-file mark of DOS", "a\n\x1A", any, {{"a", kLineEnd}}},
      {"too long, the rest passed over to its LF",
       "abcdef\nf\n",
       4,
       {{"abcd", ParagraphEnd::kTooLong}, {"f", kLineEnd}}},
      {"just fits with its CR", "abcd\r\nf\n", 4, {{"abcd", kLineEnd}, {"f", kLineEnd}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(paragraphsOf(c.bytes, c.longest, true), c.paragraphs) << c.name;
  }
}

// A look ahead takes nothing away: the paragraphs that follow are those of the whole input, and
// it gives no more than the input holds.
TEST(ParagraphReaderTest, PeekLeavesTheBytesForTheParagraphs) {
  const std::string text(70000, 'x');
  std::istringstream input(text + "\r\nend\r\n");
  ParagraphReader reader(input, "VESTIBAR.DOC");
  EXPECT_EQ(reader.peek(3), "xxx");
  // This look ahead needs a second read, as 70002 is more than 65536; from 69998 on, the last four
  // of those bytes are two x and the line end.
  EXPECT_EQ(reader.peek(70002).substr(69998), "xx\r\n");
  // 7 is the first CR LF and "end\r\n".
  EXPECT_EQ(reader.peek(1000000).size(), text.size() + 7);
  Paragraph p;
  ASSERT_TRUE(reader.next(p.text, p.end));
  EXPECT_EQ(p, (Paragraph{text, kLineEnd}));
  EXPECT_EQ(reader.peek(100), "end\r\n");
  ASSERT_TRUE(reader.next(p.text, p.end));
  EXPECT_EQ(p, (Paragraph{"end", kLineEnd}));
  EXPECT_FALSE(reader.next(p.text, p.end));
}

TEST(ParagraphReaderTest, ParagraphsLongerThanOneReadAndCrLfAcrossTwoReads) {
  // With 65535 the CR is the last byte of the first read and the LF the first of the second, so
  // the search must step back one byte to find them together. With 65536 the line end opens the
  // second read, with 65537 one x comes before it there, and 200000 takes four reads.
  for (const std::size_t length : {65535u, 65536u, 65537u, 200000u}) {
    SCOPED_TRACE(length);
    const std::string longText(length, 'x');
    EXPECT_EQ(paragraphsOf(longText + "\r\nend\r\n"),
              (std::vector<Paragraph>{{longText, kLineEnd}, {"end", kLineEnd}}));
  }
}

constexpr ParagraphEnd kTooLong = ParagraphEnd::kTooLong;

// Of a paragraph longer than asked for only its first bytes come; the rest is passed over to its
// CR LF, wherever the reads of the input cut it, and the paragraphs after it come as they are.
TEST(ParagraphReaderTest, OverLongParagraphGivesItsFirstBytesAndTheNextOneFollows) {
  const std::string x(65535, 'x');
  struct Case {
    std::string name;
    std::string bytes;
    std::size_t longest;
    std::vector<Paragraph> paragraphs;
  };
  // In the cases with x, 65535 bytes and a CR fill the first read exactly. Skipping must keep that
  // CR until the next read shows whether an LF follows: dropping it would miss the line end in the
  // first of them, and taking it for a line end would give "x" as a paragraph in the second.
  const std::vector<Case> cases = {
      {"one byte too long", "abcde\r\nf\r\n", 4, {{"abcd", kTooLong}, {"f", kLineEnd}}},
      {"just fits", "abcd\r\nf\r\n", 4, {{"abcd", kLineEnd}, {"f", kLineEnd}}},
      {"a CR as the first byte skipped",
       "abcd\r\r\nf\r\n",
       4,
       {{"abcd", kTooLong}, {"f", kLineEnd}}},
      {"the input ends inside the rest", "abcdefgh", 4, {{"abcd", kTooLong}}},
      {"two in a row",
       "abcdef\r\nghijkl\r\n\r\n",
       4,
       {{"abcd", kTooLong}, {"ghij", kTooLong}, {"", kLineEnd}}},
      {"the end-of-file mark after the rest", "abcdef\r\n\x1A", 4, {{"abcd", kTooLong}}},
      {"CR LF across two reads of the rest",
       x + "\r\nnext\r\n",
       4096,
       {{x.substr(0, 4096), kTooLong}, {"next", kLineEnd}}},
      {"a CR closes the first read, no LF follows",
       x + "\rx\r\nnext\r\n",
       4096,
       {{x.substr(0, 4096), kTooLong}, {"next", kLineEnd}}},
      {"longer than several reads",
       std::string(300000, 'y') + "\r\nnext\r\n",
       100000,
       {{std::string(100000, 'y'), kTooLong}, {"next", kLineEnd}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(paragraphsOf(c.bytes, c.longest), c.paragraphs) << c.name;
  }
}

// Serves `size` bytes 'x', then the bytes of `tail`, without holding the x's.
class LongRunBuffer final : public std::streambuf {
 public:
  LongRunBuffer(std::size_t size, std::string tail) : left_(size), tail_(std::move(tail)) {}

 protected:
  // istream::read() comes here for its whole block. One call gives either x's or tail, never both,
  // and a count below `wanted` makes the stream set eofbit and failbit, after which it reads no
  // more.
  std::streamsize xsgetn(char* data, std::streamsize wanted) override {
    auto count = static_cast<std::size_t>(wanted);
    if (left_ > 0) {
      count = std::min(count, left_);
      std::memset(data, 'x', count);
      left_ -= count;
    } else {
      count = std::min(count, tail_.size() - served_);
      std::memcpy(data, tail_.data() + served_, count);
      served_ += count;
    }
    return static_cast<std::streamsize>(count);
  }
  int_type underflow() override { return traits_type::eof(); }

 private:
  std::size_t left_;
  std::string tail_;
  std::size_t served_ = 0;
};

// The rest of an over-long paragraph is skipped, not gathered: 64 MiB here, as a damaged file can
// hold gigabytes.
TEST(ParagraphReaderTest, SkipsTheRestOfALongRunWithoutHoldingIt) {
  // 64 MiB is 1024 reads of 65536 bytes, so no read of the run falls short. A size that is not a
  // multiple of the read size would end the stream before the tail is served.
  LongRunBuffer buffer(64 << 20, "\r\nnext\r\n");
  std::istream input(&buffer);
  ParagraphReader reader(input, "VESTIBAR.DOC");
  std::string paragraph;
  ParagraphEnd end = kLineEnd;
  // The limit equals one read, so the paragraph counts as too long only once a second read has
  // brought more.
  ASSERT_TRUE(reader.next(paragraph, end, 65536));
  EXPECT_EQ(end, kTooLong);
  EXPECT_EQ(paragraph, std::string(65536, 'x'));
  ASSERT_TRUE(reader.next(paragraph, end, 65536));
  EXPECT_EQ(end, kLineEnd);
  EXPECT_EQ(paragraph, "next");
  EXPECT_FALSE(reader.next(paragraph, end, 65536));
}

// A stream whose reading fails after its first bytes, as a disk's read error would.
class FailingBuffer final : public std::streambuf {
 protected:
  // The first call offers three bytes. The block read wants more and calls again, and the stream
  // catches the exception and sets badbit, which the reader takes for a failed read.
  int_type underflow() override {
    if (served_) throw std::runtime_error("read error");
    served_ = true;
    setg(bytes_, bytes_, bytes_ + 3);
    return traits_type::to_int_type(bytes_[0]);
  }

 private:
  char bytes_[3] = {'a', '\r', '\n'};
  bool served_ = false;
};

TEST(ParagraphReaderTest, FailedReadNamesTheDocument) {
  FailingBuffer buffer;
  std::istream input(&buffer);
  ParagraphReader reader(input, "old/VESTIBAR.DOC");
  std::string paragraph;
  ParagraphEnd end = kLineEnd;
  // The input ends where the read failed, without the bytes that read gave.
  EXPECT_FALSE(reader.next(paragraph, end));
  // rfind() from position 0 tests for a prefix; the reason after it depends on errno and is left
  // open.
  EXPECT_EQ(reader.failure().rfind("old/VESTIBAR.DOC: cannot read: ", 0), 0u) << reader.failure();
  // A failure is final: the reader has dropped its buffer and does not try the stream again.
  EXPECT_FALSE(reader.next(paragraph, end));
  EXPECT_TRUE(reader.peek(10).empty());
}

}  // namespace
}  // namespace vestibar
