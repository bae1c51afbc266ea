#include "view/paragraph_reader.h"

#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "host/fatal_error.h"

namespace vestibar {
namespace {

struct Paragraph {
  std::string text;
  ParagraphEnd end;
  bool operator==(const Paragraph&) const = default;
};

void PrintTo(const Paragraph& p, std::ostream* out) {
  *out << ::testing::PrintToString(p.text) << " ended " << static_cast<int>(p.end);
}

std::vector<Paragraph> paragraphsOf(const std::string& bytes) {
  std::istringstream input(bytes);
  ParagraphReader reader(input, "VESTIBAR.DOC");
  std::vector<Paragraph> paragraphs;
  Paragraph p;
  while (reader.next(p.text, p.end)) paragraphs.push_back(p);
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

TEST(ParagraphReaderTest, ParagraphsLongerThanOneReadAndCrLfAcrossTwoReads) {
  for (const std::size_t length : {65535u, 65536u, 65537u, 200000u}) {
    SCOPED_TRACE(length);
    const std::string longText(length, 'x');
    EXPECT_EQ(paragraphsOf(longText + "\r\nend\r\n"),
              (std::vector<Paragraph>{{longText, kLineEnd}, {"end", kLineEnd}}));
  }
}

TEST(ParagraphReaderTest, LongestLengthStopsTheReading) {
  std::istringstream input(std::string(5000, 'x') + "\r\nmore\r\n");
  ParagraphReader reader(input, "VESTIBAR.DOC");
  std::string paragraph;
  ParagraphEnd end = kLineEnd;
  ASSERT_TRUE(reader.next(paragraph, end, 4096));
  EXPECT_EQ(end, ParagraphEnd::kTooLong);
  EXPECT_EQ(paragraph, std::string(4096, 'x'));
  EXPECT_FALSE(reader.next(paragraph, end));

  std::istringstream fits("abcd\r\ne\r\n");
  ParagraphReader fitting(fits, "VESTIBAR.DOC");
  ASSERT_TRUE(fitting.next(paragraph, end, 4));
  EXPECT_EQ(paragraph, "abcd");
  EXPECT_EQ(end, kLineEnd);
}

// A stream whose reading fails after its first bytes, as a disk's read error would.
class FailingBuffer final : public std::streambuf {
 protected:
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
  std::string message = "no failure";
  try {
    reader.next(paragraph, end);
  } catch (const FatalError& failure) {
    message = failure.what();
  }
  EXPECT_EQ(message.rfind("old/VESTIBAR.DOC: cannot read: ", 0), 0u) << message;
}

}  // namespace
}  // namespace vestibar
