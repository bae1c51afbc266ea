/*
 * Checks that plural() picks the singular for 1 alone, so 0 takes the plural as larger counts do.
 */
#include "view/plain_text.h"

#include <gtest/gtest.h>

namespace vestibar {
namespace {

TEST(PluralTest, OneAloneTakesTheSingular) {
  EXPECT_EQ(plural(0, "call", "calls"), "0 calls");
  EXPECT_EQ(plural(1, "call", "calls"), "1 call");
  EXPECT_EQ(plural(2, "entry does", "entries do"), "2 entries do");
  EXPECT_EQ(plural(65534, "call", "calls"), "65534 calls");
}

}  // namespace
}  // namespace vestibar
