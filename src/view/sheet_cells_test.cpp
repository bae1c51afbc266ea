#include "view/sheet_cells.h"

#include <gtest/gtest.h>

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
  for (int column = 1; column < 7; ++column) {
    EXPECT_EQ(cells[column].kind, SheetCell::Kind::kEmpty) << column;
  }
}

}  // namespace
}  // namespace vestibar
