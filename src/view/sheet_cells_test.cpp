#include "view/sheet_cells.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace vestibar {
namespace {

// The days a spreadsheet counts, with its 29 February 1900, which the calendar does not have.
TEST(SheetCellsTest, DatesBecomeTheDaysASpreadsheetCounts) {
  struct Case {
    const char* date;
    std::optional<double> day;
  };
  const std::vector<Case> cases = {
      {"1900-01-01", 1},
      {"1900-02-28", 59},
      {"1900-03-01", 61},
      {"1996-03-11", 35135},
      {"2000-02-29", 36585},
      {"1999-12-31", 36525},
      {"1899-12-31", std::nullopt},
      {"1996-02-30", std::nullopt},
      {"1900-02-29", std::nullopt},
      {"1996-13-01", std::nullopt},
      {"1996-00-10", std::nullopt},
      {"96-03-11", std::nullopt},
      {"1996/03/11", std::nullopt},
      {"1996-03-1x", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(sheetDay(c.date), c.day) << c.date;
}

TEST(SheetCellsTest, ACallsCellsAreTypedWhereTheyCanBeAndTextOtherwise) {
  CallEntry call;
  call.date = "1996-03-11";
  call.start = "09:10:30";
  call.duration = "205.0";
  call.remote = "+49 30 8812345";
  call.status = "R-OK _x0041_";
  call.files = "";
  call.filesCut = true;
  SheetRow cells = sheetRow(call);
  EXPECT_EQ(cells[0].kind, SheetCell::Kind::kDate);
  EXPECT_EQ(cells[0].number, 35135);
  EXPECT_EQ(cells[1].kind, SheetCell::Kind::kTime);
  EXPECT_DOUBLE_EQ(cells[1].number, (9 * 3600 + 10 * 60 + 30) / 86400.0);
  EXPECT_EQ(cells[2].kind, SheetCell::Kind::kSeconds);
  EXPECT_EQ(cells[2].number, 205);
  EXPECT_EQ(cells[3].text, "+49 30 8812345");
  EXPECT_EQ(cells[4].text, "R-OK _x005F_x0041_");
  EXPECT_EQ(cells[5].kind, SheetCell::Kind::kEmpty);
  EXPECT_EQ(cells[6].text, "yes");

  call.date = "1996-13-11";
  call.start = "25:00:00";
  call.duration = "%205.0";
  cells = sheetRow(call);
  for (int column = 0; column < 3; ++column) {
    EXPECT_EQ(cells[column].kind, SheetCell::Kind::kText) << column;
  }
  EXPECT_EQ(cells[0].text, "1996-13-11");

  MisfitEntry misfit;
  misfit.paragraph =
      "B\x9ARO\x0B"
      "2";
  cells = sheetRow(misfit);
  EXPECT_EQ(cells[0].text, "B\xC3\x9CRO\n2");
  for (int column = 1; column < 8; ++column) {
    EXPECT_EQ(cells[column].kind, SheetCell::Kind::kEmpty) << column;
  }

  // Of several documents the last cell names the row's document, a misfit's too; of one it is
  // no column of the sheet.
  const std::string document = "C:\\FAX\\VESTIBAR.SIK";
  EXPECT_EQ(sheetColumnCount(false), 7u);
  EXPECT_EQ(sheetColumnCount(true), 8u);
  EXPECT_EQ(sheetColumn(7).name, "document");
  for (const SheetRow& named : {sheetRow(call, &document), sheetRow(misfit, &document)}) {
    EXPECT_EQ(named[7].kind, SheetCell::Kind::kText);
    EXPECT_EQ(named[7].text, document);
  }
  EXPECT_EQ(sheetRow(call)[7].kind, SheetCell::Kind::kEmpty);
}

// The characters of UTF-8 text, as a spreadsheet counts them: every text of a document is in code
// page 437, whose characters are each one code unit of UTF-16 too.
std::size_t charactersOf(std::string_view utf8Text) {
  return static_cast<std::size_t>(
      std::count_if(utf8Text.begin(), utf8Text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

std::string repeated(std::string_view text, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += text;
  return out;
}

// A cell holds 32,767 characters: a longer text keeps what fits before the mark of the cut,
// counted in characters, not bytes, and as the writer is given the text, with each literal
// "_xHHHH_" written "_x005F_xHHHH_". A text that fits stays whole, however close it comes.
TEST(SheetCellsTest, ATextLongerThanACellHoldsIsCutToFit) {
  const std::string kCut = "\xE2\x80\xA6";
  const std::string kU = "\xC3\x9C";         // code page 437's 0x9A, two bytes of UTF-8
  const std::string kRule = "\xE2\x94\x80";  // 0xC4, three bytes
  struct Case {
    std::string name;
    std::string paragraph;  // in code page 437
    std::string text;       // the cell's, in UTF-8
  };
  const std::vector<Case> cases = {
      {"one character short", std::string(32766, 'a'), std::string(32766, 'a')},
      {"just fits", std::string(32767, 'a'), std::string(32767, 'a')},
      {"one character over", std::string(32768, 'a'), std::string(32766, 'a') + kCut},
      {"a paragraph of 40,000", std::string(40000, 'a'), std::string(32766, 'a') + kCut},
      {"three bytes a character, just fits", std::string(32767, '\xC4'), repeated(kRule, 32767)},
      {"two bytes a character, over", std::string(40000, '\x9A'), repeated(kU, 32766) + kCut},
      {"mixed, over", repeated("a\x9A\xC4", 20000), repeated("a" + kU + kRule, 10922) + kCut},
      {"an escape that makes it too long", std::string(32760, 'a') + "_x0041_",
       std::string(32760, 'a') + "_x0041" + kCut},
      {"an escape that fits", std::string(32754, 'a') + "_x0041_",
       std::string(32754, 'a') + "_x005F_x0041_"},
      {"an escape before the cut", "_x0041_" + std::string(40000, 'a'),
       "_x005F_x0041_" + std::string(32766 - 13, 'a') + kCut},
      {"two escapes that share an underscore", "_x0041_x0042_" + std::string(40000, 'a'),
       "_x005F_x0041_x005F_x0042_" + std::string(32766 - 25, 'a') + kCut},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SheetRow cells = sheetRow(MisfitEntry{c.paragraph, "it has 1 line, not 2", 2});
    EXPECT_EQ(cells[0].kind, SheetCell::Kind::kText);
    EXPECT_LE(charactersOf(cells[0].text), 32767u);
    EXPECT_EQ(cells[0].text.size(), c.text.size());
    EXPECT_TRUE(cells[0].text == c.text);
  }
}

}  // namespace
}  // namespace vestibar
