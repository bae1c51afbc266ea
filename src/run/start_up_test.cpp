/*
 * Checks the results for a table of command tails, and compares the banner and the version line
 * with fixed text, so a new version number has to be changed here too.
 */
#include "run/start_up.h"

#include <gtest/gtest.h>

namespace vestibar {
namespace {

TEST(ScanOptionsTest, DecidesBetweenRunHelpAndInvalidOption) {
  const struct {
    // A view with an explicit length lets a row hold a NUL: the four bytes of "/h\0x" are cut at
    // the NUL and leave "/H ", which asks for help. Made from the bare literal, the view would end
    // before the NUL and leave that rule untested.
    std::string_view tail;
    int optionState;
  } cases[] = {
      {"", kRunConversion},
      {"   ", kRunConversion},
      {"/h", kHelpRequested},
      {"/H", kHelpRequested},
      {"/?", kHelpRequested},
      {"?", kHelpRequested},
      {"   /h", kHelpRequested},
      {"H", kHelpRequested},
      {"-h", kUsageRequested},
      {" -h", kHelpRequested},
      {"X PATH", kHelpRequested},
      {"PATH", kHelpRequested},
      {"x -h", kHelpRequested},
      {"/x? y", kHelpRequested},
      {"/h  ", kHelpRequested},
      {"/hx", kInvalidOption},
      {"somefolder", kInvalidOption},
      {"x", kInvalidOption},
      {"/v", kInvalidOption},
      {"HELP", kInvalidOption},
      {"/?x", kInvalidOption},
      {"VESTIBAR.DOC", kInvalidOption},
      {" -", kInvalidOption},
      {"--help", kUsageRequested},
      {"--version", kVersionRequested},
      // The standard flags only as the whole tail, exactly as written.
      {"--HELP", kUnknownLongOption},
      {"--Version", kUnknownLongOption},
      {"--hlep", kUnknownLongOption},
      {"x --colour red", kUnknownLongOption},
      {"--", kUnknownLongOption},
      {" --version", kInvalidOption},
      {"--version ", kInvalidOption},
      {"--version x", kInvalidOption},
      {"x --version", kInvalidOption},
      {"--help x", kInvalidOption},
      {"--help ", kInvalidOption},
      {"--help /h", kHelpRequested},
      {"-help", kInvalidOption},
      {"\xE9h", kHelpRequested},
      // The tail ends at a carriage return or NUL.
      {"x\r/h", kInvalidOption},
      {std::string_view("/h\0x", 4), kHelpRequested},
      {"\r/h", kRunConversion},
  };
  for (const auto& c : cases) {
    // A mismatch does not end the loop, so one run reports every failing row, each by its tail.
    EXPECT_EQ(scanOptions(c.tail), c.optionState) << "tail \"" << c.tail << "\"";
  }
}

TEST(BannerTest, StartsWithNameAndVersion) {
  // The 19 characters are 12 of the name, 3 of " v " and 4 of the version; the attribution after
  // them may change without failing this test.
  EXPECT_EQ(banner().substr(0, 19), "VESTIBAR.EXE v 2.00");
}

TEST(VersionLineTest, NamesTheProgramWithoutItsExtensionAndTheVersion) {
  EXPECT_EQ(versionLine(), "VESTIBAR 2.00");
}

}  // namespace
}  // namespace vestibar
