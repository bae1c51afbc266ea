#include "run/line_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "host/streams/streams.h"

namespace vestibar {
namespace {

std::string sorted(std::string_view text) {
  StringSink sink;
  sortLines(text, sink);
  return sink.bytes();
}

// The bytes of a literal, NULs included.
template <std::size_t N>
std::string bytes(const char (&text)[N]) {
  return std::string(text, N - 1);
}

TEST(SortLinesTest, SplitsAndOrdersLines) {
  struct Case {
    std::string name;
    std::string input;
    std::string output;
  };
  const std::vector<Case> cases = {
      {"empty input has no lines", "", ""},
      {"CR LF line ends", "b\r\na\r\n", "a\r\nb\r\n"},
      {"CR alone ends a line", "b\ra\r", "a\r\nb\r\n"},
      {"last line without a line end", "b\r\na", "a\r\nb\r\n"},
      {"lone CR is an empty line", "\r", "\r\n"},
      {"empty lines", "b\r\n\r\n\r", "\r\n\r\nb\r\n"},
      {"LF alone stays in the line", "x\ny\rx\r", "x\r\nx\ny\r\n"},
      {"LF alone as the whole text", "\n", "\n\r\n"},
      {"only the first LF goes with the CR", "a\r\n\nb\r\n", "\nb\r\na\r\n"},
      {"CR LF CR", "b\r\n\ra", "\r\na\r\nb\r\n"},
      {"unsigned bytes: NUL first, 0xFF after z", bytes("\xFF\rz\r\0\rA\r\x80\r"),
       bytes("\0\r\nA\r\nz\r\n\x80\r\n\xFF\r\n")},
      {"a prefix sorts first", bytes("abcd\rab\rabc\r\rab\0\r"),
       bytes("\r\nab\r\nab\0\r\nabc\r\nabcd\r\n")},
      {"NUL and 0x1A are ordinary bytes",
       bytes("b\x1A"
             "c\r\0a\rb\r"),
       bytes("\0a\r\nb\r\nb\x1A"
             "c\r\n")},
      {"equal lines stay", "a\rb\ra\rb\ra", "a\r\na\r\na\r\nb\r\nb\r\n"},
      {"lines differing past sixteen bytes",
       "0123456789abcdefghZ\r0123456789abcdefghA\r0123456789abcdefgh\r",
       "0123456789abcdefgh\r\n0123456789abcdefghA\r\n0123456789abcdefghZ\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sorted(c.input), c.output) << c.name;
  }
}

// The order checked against a plain stable sort of the same lines, on lines built to tie often:
// few distinct bytes, shared prefixes of every length around the eight-byte steps, prefixes of
// one another, and groups large enough for every sorting path.
TEST(SortLinesTest, AgreesWithAPlainSortOnManyLines) {
  std::mt19937 random(1996);
  const std::string alphabet = bytes(
      "\0\x01"
      "a\xFF\x7F\x80\x1A");
  const auto randomText = [&](std::size_t size) {
    std::string text;
    for (std::size_t i = 0; i < size; ++i) text += alphabet[random() % alphabet.size()];
    return text;
  };
  const auto unsignedBefore = [](const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
      return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
  };
  struct Shape {
    std::size_t lines;
    int prefixes;
    std::size_t shortestPrefix;
    std::size_t longestPrefix;
    bool lineMayEndWithItsPrefix;
  };
  // Few lines; many lines on a dozen prefixes; many lines on two long prefixes, which stay
  // together for several steps and then part, at the prefix's end or behind it; many short lines.
  const std::vector<Shape> shapes = {{20, 12, 0, 40, true},    {300, 12, 0, 40, true},
                                     {5000, 12, 0, 40, true},  {3000, 2, 40, 70, true},
                                     {3000, 2, 40, 70, false}, {2000, 3, 0, 6, true}};
  for (const Shape& shape : shapes) {
    const std::size_t count = shape.lines;
    std::vector<std::string> prefixes;
    for (int i = 0; i < shape.prefixes; ++i) {
      prefixes.push_back(randomText(shape.shortestPrefix +
                                    random() % (shape.longestPrefix - shape.shortestPrefix)));
    }
    std::vector<std::string> lines;
    std::string input;
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t suffix = shape.lineMayEndWithItsPrefix ? random() % 12 : 1 + random() % 12;
      lines.push_back(prefixes[random() % prefixes.size()] + randomText(suffix));
      input += lines.back();
      // The last line may go without its line end unless it is empty, which would end the text.
      if (i + 1 < count || lines.back().empty() || random() % 2 == 0) {
        input += random() % 2 == 0 ? "\r\n" : "\r";
      }
    }
    std::stable_sort(lines.begin(), lines.end(), unsignedBefore);
    std::string output;
    for (const std::string& line : lines) output += line + "\r\n";
    EXPECT_EQ(sorted(input), output) << count << " lines";
  }
}

}  // namespace
}  // namespace vestibar
