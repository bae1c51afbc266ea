/*
 * Pins the header to bytes written out by hand, and tries the record paragraph test on tails that
 * each break one rule, next to three that keep them all.
 */
#include "text/document_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vestibar {
namespace {

// The document's own bytes, written out as the DOS converter wrote them.
const std::string kHeaderLine =
    "Date:     \xFF"
    "Start:   Time:  Faxnumber/Fax-ID:                   Note:            ";

TEST(DocumentFormatTest, TheHeaderParagraphIsTheDosConvertersBytes) {
  // Stops the test on a wrong length, since the column checks below cut pieces out of this line.
  ASSERT_EQ(kHeaderLine.size(), 80u);
  EXPECT_EQ(headerText(), kHeaderLine);
  for (const HeaderLabel& label : kHeaderLabels) {
    EXPECT_EQ(kHeaderLine.substr(label.column - 1, label.text.size()), label.text) << label.text;
  }
  EXPECT_EQ(headerParagraph(), kHeaderLine + "\x0B" + std::string(27, ' ') +
                                   "Filename/s:" + std::string(42, ' ') + "\x0B" +
                                   std::string(80, '\xC4') + "\r\n");
}

TEST(DocumentFormatTest, AWholeRecordParagraphEndsWithItsFileNamesLine) {
  // 27 blanks, 13 bytes of name and 37 blanks make 77; the three-byte mark in each case completes
  // the 80.
  const std::string names = std::string(27, ' ') + "C:\\FAX\\F1.FAX" + std::string(37, ' ');
  const std::string record(80, 'r');
  struct Case {
    const char* name;
    std::string tail;
    bool whole;
  };
  // The "x" replaces a blank instead of being added, so the length stays right and only the column
  // rule can reject that case.
  const std::vector<Case> cases = {
      {"names that end", record + "\x0B" + names + "   \r\n", true},
      {"names that go on", record + "\x0B" + names + "...\r\n", true},
      {"a short record part", "r\x0B" + names + "   \r\n", true},
      {"no line end", record + "\x0B" + names + "   ", false},
      {"no byte between the lines", record + " " + names + "   \r\n", false},
      {"a mark of other bytes", record + "\x0B" + names + "..x\r\n", false},
      {"names in the blanks before their column",
       record + "\x0B" + "x" + names.substr(1) + "   \r\n", false},
      {"too short to hold the line", "\x0B   \r\n", false},
  };
  for (const Case& c : cases) EXPECT_EQ(endsWithRecordParagraph(c.tail), c.whole) << c.name;
}

}  // namespace
}  // namespace vestibar
