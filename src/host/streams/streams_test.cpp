/*
 * Checks that a byte source hands out its content in order, either copied by read() or lent by
 * readInPlace(), and that both ways advance one shared position. A short last piece is no error;
 * the end shows as a count of 0 or an empty view.
 */
#include "host/streams/streams.h"

#include <gtest/gtest.h>

namespace vestibar {
namespace {

TEST(StringSourceTest, GivesItsBytesInPiecesThenNothing) {
  // The explicit length 5 keeps the NUL and the "e" behind it; the bare literal would end at
  // "abc".
  StringSource source(std::string("abc\0e", 5));
  char buffer[3];
  ASSERT_EQ(source.read(buffer, 3), 3u);
  EXPECT_EQ(std::string_view(buffer, 3), "abc");
  ASSERT_EQ(source.read(buffer, 3), 2u);
  EXPECT_EQ(std::string_view(buffer, 2), std::string_view("\0e", 2));
  EXPECT_EQ(source.read(buffer, 3), 0u);
}

TEST(StringSourceTest, LendsItsBytesInPiecesThenNothing) {
  StringSource source(std::string("abc\0e", 5));
  EXPECT_EQ(source.readInPlace(3), "abc");
  char byte;
  ASSERT_EQ(source.read(&byte, 1), 1u);
  EXPECT_EQ(byte, '\0');
  EXPECT_EQ(source.readInPlace(3), "e");
  EXPECT_EQ(source.readInPlace(3), "");
}

// A source that only copies still lends: from a buffer of its own.
TEST(ByteSourceTest, LendsThroughItsOwnBufferWhenTheSourceOnlyCopies) {
  class CopyingSource final : public ByteSource {
   public:
    std::size_t read(char* data, std::size_t size) override { return inner_.read(data, size); }

   private:
    StringSource inner_{"record one|two"};
  };
  CopyingSource source;
  EXPECT_EQ(source.readInPlace(10), "record one");
  EXPECT_EQ(source.readInPlace(10), "|two");
  EXPECT_EQ(source.readInPlace(10), "");
}

}  // namespace
}  // namespace vestibar
