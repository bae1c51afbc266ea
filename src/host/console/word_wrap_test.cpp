/*
 * Pins down how long text is broken at blanks to a column width, first as a plain function over a
 * whole string, then as a stream buffer that passes its lines on to another buffer.
 */
#include "host/console/word_wrap.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace vestibar {
namespace {

TEST(WordWrapTest, LongLinesBreakBetweenWords) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t columns;
    std::string wrapped;
  };
  // The width excludes the line end and counts characters: the name pair with umlauts takes 13
  // bytes but fills exactly 11 columns. The blank at a break is dropped.
  const std::vector<Case> cases = {
      {"a line that fits", "vestibar: done\n", 20, "vestibar: done\n"},
      {"a line of exactly the columns", "abc def\n", 7, "abc def\n"},
      {"one blank too many", "abc defg\n", 7, "abc\ndefg\n"},
      {"at the last blank that fits", "one two three four\n", 13, "one two three\nfour\n"},
      {"a blank right where the line is full", "one two three four\n", 7, "one two\nthree\nfour\n"},
      {"a word longer than a line", "x abcdefghij y\n", 4, "x\nabcd\nefgh\nij y\n"},
      {"umlauts count as one character each", "J\xC3\xB6rg M\xC3\xBCller \xC3\x96rsted\n", 11,
       "J\xC3\xB6rg M\xC3\xBCller\n\xC3\x96rsted\n"},
      {"every line on its own", "aaa bbb\nccc ddd\n", 5, "aaa\nbbb\nccc\nddd\n"},
      {"a last line without its end", "aaa bbb", 5, "aaa\nbbb"},
      {"no columns: as it is", "aaa bbb\n", 0, "aaa bbb\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(wrapWords(c.text, c.columns), c.wrapped) << c.name;
}

// The buffer breaks what comes in pieces as one line, once the line is whole.
TEST(WordWrapTest, TheBufferWrapsEachLineWhenItIsWhole) {
  std::stringbuf target;
  {
    WordWrappingBuffer buffer(&target, 10);
    std::ostream out(&buffer);
    out << "vestibar: "
        << "the folder" << std::flush;
    // Even an explicit flush must not push out a partial line, since its breaks are not settled
    // yet.
    EXPECT_EQ(target.str(), "") << "a line waits for its end";
    out << " holds no logs\n"
        << "next\n";
    // No line end follows, so these 12 characters come out, wrapped at 10, only when the buffer is
    // destroyed; the target is therefore declared outside the block.
    out << "and the rest";
  }
  EXPECT_EQ(target.str(), "vestibar:\nthe folder\nholds no\nlogs\nnext\nand the\nrest");
}

}  // namespace
}  // namespace vestibar
