/*
 * Runs the line reader over whole texts and compares the lines it gives, then checks that it stays
 * finished once the text has ended.
 */
#include "run/text_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vestibar {
namespace {

std::vector<std::string> linesOf(std::string_view text) {
  TextLines lines(text);
  std::vector<std::string> all;
  // The view may point into the reader's own buffer, which the next line with NUL bytes
  // overwrites, so each line is copied into a string at once.
  std::string_view line;
  while (lines.next(line)) all.emplace_back(line);
  return all;
}

TEST(TextLinesTest, TakesTheTextApartByItsRules) {
  using namespace std::string_literals;
  const struct {
    const char* name;
    // Literals with the s suffix keep the bytes behind an embedded NUL, where a plain literal
    // would be cut.
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"no text", "", {}},
      {"CR LF ends a line", "A1\r\nB2\r\n", {"A1", "B2"}},
      {"CR alone ends a line", "A1\rB2\r", {"A1", "B2"}},
      {"CR takes one LF only", "A\r\n\nB\r\n", {"A", "\nB"}},
      {"LF alone stays in the line", "A\nB\r\n", {"A\nB"}},
      {"empty lines", "\r\n\r\r\n", {"", "", ""}},
      {"last line without line end", "A\r\nB", {"A", "B"}},
      {"NUL bytes are dropped", "A\0B\0\r\n\0\r\n"s, {"AB", ""}},
      {"NUL bytes in lines apart, with clean lines between",
       "A\0\r\nBB\r\nCC\r\nD\0D\r\nE\r\n"s,
       {"A", "BB", "CC", "DD", "E"}},
      {"0x1A several lines on", "A\r\nB\r\nC\x1A\r\nD\r\n", {"A", "B", "C"}},
      {"a last line of NUL bytes only is a line", "A\r\n\0\0"s, {"A", ""}},
      {"0x1A ends the text", "A1\r\nB2\x1AZZ\r\nC3\r\n", {"A1", "B2"}},
      {"0x1A right after a line end", "A1\r\n\x1A\r\nB\r\n", {"A1"}},
      {"0x1A after NUL bytes", "A\r\n\0\x1A"s, {"A", ""}},
      {"0x1A first",
       "\x1A"
       "A\r\n",
       {}},
      {"bytes from 0x80 up", "\xFF\xC4\x0B\r\n", {"\xFF\xC4\x0B"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(linesOf(c.text), c.lines);
  }
}

TEST(TextLinesTest, AfterTheEndStaysAtTheEnd) {
  // Split in two because a hex escape runs on through following hex digits: \x1AB would be one
  // escape. The end mark moves the position to the text's size, so B is never reached.
  TextLines lines(
      "A\x1A"
      "B\r\n");
  std::string_view line;
  ASSERT_TRUE(lines.next(line));
  EXPECT_EQ(line, "A");
  EXPECT_FALSE(lines.next(line));
  EXPECT_FALSE(lines.next(line));
}

}  // namespace
}  // namespace vestibar
