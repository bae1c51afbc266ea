/*
 * Pins down how countOf counts: a match is used up whole, so "aaa" holds "aa" once, not twice.
 */
#include "host/streams/test_text.h"

#include <gtest/gtest.h>

namespace vestibar {
namespace {

using testing::countOf;

TEST(CountOfTest, CountsEachOccurrenceOnceWithoutOverlaps) {
  EXPECT_EQ(countOf("", "\n"), 0u);
  EXPECT_EQ(countOf("a\r\nb\r\n", "\r\n"), 2u);
  EXPECT_EQ(countOf("\n\n\n", "\n"), 3u);
  EXPECT_EQ(countOf("aaaa", "aa"), 2u);
  EXPECT_EQ(countOf("aaa", "aa"), 1u);
}

}  // namespace
}  // namespace vestibar
