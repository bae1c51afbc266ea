#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "view/call_fields.h"
#include "view/document_layout.h"
#include "view/document_reader.h"

namespace vestibar {

// The sheet of vestibar-view --xlsx as both workbook writers lay it down (workbook.h says what
// it holds): its name, its columns, and what each cell of a row is.

inline constexpr std::string_view kSheetName = "Calls";
// The most rows a sheet holds, its header row among them.
inline constexpr std::size_t kSheetRows = 1048576;

// How many columns a sheet has: one for each field of a call (call_fields.h), in their order, and
// one for the document where each row names its document.
inline constexpr std::size_t sheetColumnCount(bool documentColumn) {
  return kCallFields.size() + (documentColumn ? 1 : 0);
}

// The field of a column of the sheet, counted from 0: its heading is the field's name, its width
// the field's: a call's field, or after them the document.
const CallField& sheetColumn(std::size_t column);

// The number formats of the typed cells.
inline constexpr std::string_view kDateFormat = "yyyy-mm-dd";
inline constexpr std::string_view kTimeFormat = "hh:mm:ss";
inline constexpr std::string_view kSecondsFormat = "0.0";

struct SheetCell {
  enum class Kind { kEmpty, kText, kDate, kTime, kSeconds };
  Kind kind = Kind::kEmpty;
  // A date as the day that a spreadsheet counts from 1900 (1900-01-01 is day 1, with the
  // spreadsheet's 29 February 1900 counted), a time as the part of a day, a duration in seconds.
  double number = 0;
  // UTF-8, cut to what a cell holds, each literal "_xHHHH_" written "_x005F_xHHHH_" so that a
  // spreadsheet reads it as it stands; control characters are left to the writer.
  std::string text;
};

using SheetRow = std::array<SheetCell, sheetColumnCount(true)>;

// The cells of one row of the document: a call's cells, each as its field's kind has it, or a
// misfit's text in the first cell, and where `document` is given (a sheet of several documents)
// its name in the last. A date or time that is none of the calendar or the clock stays text.
SheetRow sheetRow(const std::variant<CallEntry, MisfitEntry>& row,
                  const std::string* document = nullptr);

// The rows of the sheet of these documents, the header row among them. A FatalError where they
// are more than a sheet holds.
std::size_t sheetRowsOf(const std::vector<DocumentEntries>& documents);

// Ends the making of a workbook with a FatalError that says why.
[[noreturn]] void failWorkbook(std::string_view what);

// The day of a date "1996-03-11" as sheetRow counts it, none where it is no date from 1900 on.
std::optional<double> sheetDay(std::string_view date);

}  // namespace vestibar
