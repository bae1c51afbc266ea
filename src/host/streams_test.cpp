/*
 * Checks that read() fills the buffer while bytes last, gives a shorter last piece, passes a NUL
 * through and then returns 0.
 */
#include "host/streams.h"

#include <gtest/gtest.h>

namespace vestibar {
namespace {

TEST(StringSourceTest, GivesItsBytesInPiecesThenNothing) {
  StringSource source(std::string("abc\0e", 5));
  char buffer[3];
  ASSERT_EQ(source.read(buffer, 3), 3u);
  EXPECT_EQ(std::string_view(buffer, 3), "abc");
  ASSERT_EQ(source.read(buffer, 3), 2u);
  EXPECT_EQ(std::string_view(buffer, 2), std::string_view("\0e", 2));
  EXPECT_EQ(source.read(buffer, 3), 0u);
}

}  // namespace
}  // namespace vestibar
