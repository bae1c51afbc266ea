/*
 * Compares the loaded tables with an independent list of the expected names. One test checks the
 * codes in that list, another checks that the remaining codes are empty, and a count of names per
 * set backs both up. The attribute names and the refusal of unknown set numbers are checked
 * separately.
 */
#include "logs/code_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/fatal_error.h"

namespace vestibar {
namespace {

struct ResultNameCase {
  std::size_t code;
  std::string_view set1;
  std::string_view set2;
};

// An empty text means that the set has no name for the code, as for 39 and 40 in set 1. A code
// that neither set names must not be listed at all, because the next test derives the unnamed
// codes from what is absent here.
const std::vector<ResultNameCase> kNamedCodes = {
    {0, "OK", "OK"},
    {1, "DOSFUNC", "DOSERR"},
    {2, "NOFILE", "NOFILE"},
    {3, "NOPATH", "NOPATH"},
    {4, "NOHANDLE", "NOHAND"},
    {5, "DOSACCESS", "DOSERR"},
    {6, "HANDLE", "DOSERR"},
    {7, "DISKFULL", "NODISK"},
    {16, "PRINTER", "PRNERR"},
    {17, "NOGRAFONT", "NOGFNT"},
    {18, "FAXFONT", "NOTFNT"},
    {32, "DCDOFF", "DCDOFF"},
    {33, "NOTZYXEL", "MDMERR"},
    {34, "BUSY", "BUSY"},
    {35, "CARRIER", "COMERR"},
    {36, "DIALTONE", "NOCARR"},
    {37, "COMERR", "NOTONE"},
    {38, "FAIL", "NOANSW"},
    {39, "", "NORESP"},
    {40, "", "FAIL"},
    {48, "USRABT", "USRABT"},
    {64, "CRITDISK", "CRIERR"},
    {80, "ARGUMENT", "ARGERR"},
};

TEST(CodeTablesTest, ResultNamesOfBothSets) {
  const CodeTables set1 = loadCodeTables(1);
  const CodeTables set2 = loadCodeTables(2);
  for (const ResultNameCase& c : kNamedCodes) {
    SCOPED_TRACE("result code " + std::to_string(c.code));
    EXPECT_EQ(set1.resultNames[c.code], c.set1);
    EXPECT_EQ(set2.resultNames[c.code], c.set2);
  }
}

TEST(CodeTablesTest, CodesThatNoSetNamesAreEmpty) {
  const CodeTables set1 = loadCodeTables(1);
  const CodeTables set2 = loadCodeTables(2);
  for (std::size_t code = 0; code < kResultNameCount; ++code) {
    // A code counts as listed even if just one set names it; the test above has already checked
    // the empty side of such a row.
    const bool listed = std::any_of(kNamedCodes.begin(), kNamedCodes.end(),
                                    [code](const ResultNameCase& c) { return c.code == code; });
    if (listed) continue;
    SCOPED_TRACE("result code " + std::to_string(code));
    EXPECT_EQ(set1.resultNames[code], "");
    EXPECT_EQ(set2.resultNames[code], "");
  }
}

// The list has 23 rows, and set 1 is empty in two of them, which gives 21. A name added to a set
// needs a new number here as well as a row in the list.
TEST(CodeTablesTest, Set1NamesTwentyOneCodesAndSet2TwentyThree) {
  const auto namedCount = [](const CodeTables& tables) {
    return std::count_if(tables.resultNames.begin(), tables.resultNames.end(),
                         [](std::string_view name) { return !name.empty(); });
  };
  EXPECT_EQ(namedCount(loadCodeTables(1)), 21);
  EXPECT_EQ(namedCount(loadCodeTables(2)), 23);
}

TEST(CodeTablesTest, BothSetsHoldTheSameAttributeNames) {
  const std::array<std::string_view, kAttributeNameCount> expected = {
      "     ", " 2400", " 4800", " 7200", " 9600", "12000", "14400",
      "A4",    "B4",    "A3",    "1DN",   "1DH",   "2DN",   "2DH",
  };
  EXPECT_EQ(loadCodeTables(1).attributeNames, expected);
  EXPECT_EQ(loadCodeTables(2).attributeNames, expected);
}

TEST(CodeTablesTest, AnUnknownSetIsFatal) {
  // 0 and 3 lie directly on either side of the valid numbers 1 and 2, and -1 covers the negative
  // range of the int parameter.
  for (const int set : {0, 3, -1}) {
    SCOPED_TRACE("set " + std::to_string(set));
    EXPECT_THROW(loadCodeTables(set), FatalError);
  }
}

}  // namespace
}  // namespace vestibar
