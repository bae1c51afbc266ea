#include "view/streamed_forms.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "view/document_fixtures.h"

namespace vestibar {
namespace {

const std::string kRuleUtf8 = [] {
  std::string rule;
  for (int i = 0; i < 80; ++i) rule += "\xE2\x94\x80";
  return rule;
}();

TEST(ParagraphTextTest, LinesOfTheirOwnWithBlanksForFFAndUtf8ForTheRest) {
  std::string header = document_fixtures::headerParagraph();
  header.resize(header.size() - 2);
  const std::string headerText =
      "Date:      Start:   Time:  Faxnumber/Fax-ID:                   Note:";
  const std::string filesText = std::string(27, ' ') + "Filename/s:";
  struct Case {
    std::string paragraph;
    LineWidths widths;
    std::string text;
  };
  const std::vector<Case> cases = {
      {header, LineWidths::kDocument,
       headerText + std::string(12, ' ') + "\n" + filesText + std::string(42, ' ') + "\n" +
           kRuleUtf8 + "\n"},
      {header, LineWidths::kTrimmed, headerText + "\n" + filesText + "\n" + kRuleUtf8 + "\n"},
      // The byte 0xFF is a blank at a line's end too; blanks within a line stay, and a tab shows
      // as the circle a DOS screen shows for it.
      {"K\x99HN \xFF\x0B\x0B  a\tb", LineWidths::kDocument,
       "K\xC3\x96HN  \n\n  a\xE2\x97\x8B"
       "b\n"},
      {"K\x99HN \xFF\x0B\x0B  a\tb", LineWidths::kTrimmed,
       "K\xC3\x96HN\n\n  a\xE2\x97\x8B"
       "b\n"},
      // Only 0x0B parts lines: a control byte within one, a lone CR or LF among them, is its
      // glyph, and so is an escape sequence's ESC.
      {"a\rb\nc\x1B[2K\x07", LineWidths::kTrimmed,
       "a\xE2\x99\xAA"
       "b\xE2\x97\x99"
       "c\xE2\x86\x90[2K\xE2\x80\xA2\n"},
      {"   \x0B x  \x0B", LineWidths::kTrimmed, "\n x\n\n"},
      {"", LineWidths::kDocument, "\n"},
      {"", LineWidths::kTrimmed, "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.paragraph));
    std::string text = "before\n";
    appendParagraphText(text, c.paragraph, c.widths);
    EXPECT_EQ(text, "before\n" + c.text);
  }
}

TEST(CsvFieldTest, QuotedOnlyWhereNeeded) {
  struct Case {
    std::string text;
    std::string field;
  };
  const std::vector<Case> cases = {
      {"", ""},
      {"R-OK 14400 A4 1DH", "R-OK 14400 A4 1DH"},
      {"C:\\FAX\\A,B.FAX", "\"C:\\FAX\\A,B.FAX\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"\"", "\"\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"a\rb", "\"a\rb\""},
      {" leading and trailing ", " leading and trailing "},
      {"B\xC3\x9CRO", "B\xC3\x9CRO"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(csvField(c.text), c.field) << ::testing::PrintToString(c.text);
  }
}

// The header row names the fields in their order, and of several documents the document last;
// the help names the same fields.
TEST(CsvRowTest, HeaderRowNamesTheFieldsInTheirOrder) {
  EXPECT_EQ(csvHeaderRow(false), "date,start,duration,remote,status,files,files_cut\r\n");
  EXPECT_EQ(csvHeaderRow(true), "date,start,duration,remote,status,files,files_cut,document\r\n");
  EXPECT_EQ(csvFieldNames(false), "date,start,duration,remote,status,files,files_cut");
}

TEST(CsvRowTest, OneRowPerCallInTheColumnOrder) {
  CallEntry call{"1996-03-12",
                 "16:40:00",
                 "372.0",
                 "B\x9ARO SCHR\x94"
                 "DER KG",
                 "R-OK  9600 A4 1DH",
                 "C:\\FAX\\A,B.FAX \"C\"",
                 true};
  std::string row;
  appendCsvRow(row, call);
  EXPECT_EQ(row,
            "1996-03-12,16:40:00,372.0,B\xC3\x9CRO SCHR\xC3\xB6"
            "DER KG,R-OK  9600 A4 1DH,"
            "\"C:\\FAX\\A,B.FAX \"\"C\"\"\",yes\r\n");
  call = CallEntry{"1996-03-11", "08:52:00", "42.0", "", "V-OK", "", false};
  row.clear();
  appendCsvRow(row, call);
  EXPECT_EQ(row, "1996-03-11,08:52:00,42.0,,V-OK,,no\r\n");
}

TEST(CsvRowTest, ParagraphOutsideTheLayoutGoesWholeIntoTheFirstField) {
  std::string row;
  appendCsvTextRow(row,
                   "1996-03-11\xFF"
                   "08:52\x0B  x, \"y\"");
  EXPECT_EQ(row, "\"1996-03-11 08:52\n  x, \"\"y\"\"\",,,,,,\r\n");
  row.clear();
  appendCsvTextRow(row, "plain");
  EXPECT_EQ(row, "plain,,,,,,\r\n");
}

}  // namespace
}  // namespace vestibar
