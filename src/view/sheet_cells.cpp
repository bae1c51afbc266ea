#include "view/sheet_cells.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "host/fatal_error.h"
#include "view/cp437.h"
#include "view/plain_text.h"

namespace vestibar {
namespace {

// The most characters a cell holds.
constexpr std::size_t kLongestCellText = 32767;
constexpr double kSecondsPerDay = 24 * 60 * 60;

std::optional<int> number(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
    return std::nullopt;
  }
  return value;
}

// "09:10:00" as the part of a day that a time cell holds.
std::optional<double> timeOf(std::string_view start) {
  if (start.size() != 8 || start[2] != ':' || start[5] != ':') return std::nullopt;
  const auto hour = number(start.substr(0, 2));
  const auto minute = number(start.substr(3, 2));
  const auto second = number(start.substr(6, 2));
  if (!hour || !minute || !second || *hour > 23 || *minute > 59 || *second > 59) {
    return std::nullopt;
  }
  return (*hour * 3600 + *minute * 60 + *second) / kSecondsPerDay;
}

std::optional<double> secondsIn(std::string_view duration) {
  double seconds = 0;
  const char* end = duration.data() + duration.size();
  const auto [at, error] = std::from_chars(duration.data(), end, seconds);
  if (error != std::errc() || at != end || duration.empty()) return std::nullopt;
  return seconds;
}

bool isHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// A spreadsheet reads "_x0007_" in a text as the character it names: the underscore of such a
// text that stands in a cell is written "_x005F_", so that the text reads back as it stands.
constexpr std::string_view kLiteralUnderscore = "_x005F";
constexpr std::size_t kEscapeSize = 7;  // "_xHHHH_"

bool beginsEscape(std::string_view text, std::size_t at) {
  return at + kEscapeSize <= text.size() && text.substr(at, 2) == "_x" &&
         std::all_of(text.begin() + static_cast<std::ptrdiff_t>(at) + 2,
                     text.begin() + static_cast<std::ptrdiff_t>(at) + 6, isHexDigit) &&
         text[at + 6] == '_';
}

std::string withLiteralEscapes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (beginsEscape(text, at)) out += kLiteralUnderscore;
    out += text[at];
  }
  return out;
}

// UTF-8 text as a cell holds it, each literal escape written out; where that is more characters
// than a cell holds, the longest beginning whose written form leaves room for the mark of the
// cut, and the mark. Characters are counted as the writer counts them, in code points, which for
// the code page 437 of every document are UTF-16 code units as well, as a spreadsheet counts.
std::string cellText(std::string_view text) {
  std::size_t characters = 0;  // in the written form of the text before `at`
  std::size_t fitting = 0;     // the end of the longest beginning that leaves room for the mark
  std::size_t escapeEnd = 0;   // the end of the last escape begun
  for (std::size_t at = 0; at < text.size(); ++at) {
    if ((text[at] & 0xC0) != 0x80) {
      if (characters < kLongestCellText) fitting = at;
      ++characters;
    }
    // An escape counts once it is whole: a beginning that ends within it holds it as plain text.
    // Two may share an underscore, the end of one and the beginning of the next.
    if (at + 1 == escapeEnd) characters += kLiteralUnderscore.size();
    if (beginsEscape(text, at)) escapeEnd = at + kEscapeSize;
  }
  if (characters <= kLongestCellText) return withLiteralEscapes(text);
  return withLiteralEscapes(text.substr(0, fitting)) + "\xE2\x80\xA6";
}

// An empty text leaves the cell empty.
SheetCell textCell(const std::string& utf8Text) {
  if (utf8Text.empty()) return {};
  return {SheetCell::Kind::kText, 0, cellText(utf8Text)};
}

SheetCell typedCell(std::optional<double> value, SheetCell::Kind kind, std::string_view cp437) {
  if (value) return {kind, *value, {}};
  return textCell(cp437AsUtf8(cp437));
}

// The cell of a call's field, as the field's kind has it.
SheetCell fieldCell(const CallField& field, const CallEntry& call) {
  const std::string_view text = field.text(call);
  switch (field.kind) {
    case FieldKind::kText:
      break;
    case FieldKind::kDate:
      return typedCell(sheetDay(text), SheetCell::Kind::kDate, text);
    case FieldKind::kTime:
      return typedCell(timeOf(text), SheetCell::Kind::kTime, text);
    case FieldKind::kSeconds:
      return typedCell(secondsIn(text), SheetCell::Kind::kSeconds, text);
  }
  return textCell(cp437AsUtf8(text));
}

}  // namespace

std::optional<double> sheetDay(std::string_view date) {
  if (date.size() != 10 || date[4] != '-' || date[7] != '-') return std::nullopt;
  const auto year = number(date.substr(0, 4));
  const auto month = number(date.substr(5, 2));
  const auto day = number(date.substr(8, 2));
  if (!year || !month || !day || *year < 1900 || *year > 9999 || *month < 1 || *month > 12 ||
      *day < 1) {
    return std::nullopt;
  }
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const auto leap = [](int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; };
  if (*day > kDays[*month - 1] + (*month == 2 && leap(*year) ? 1 : 0)) return std::nullopt;
  long days = *day;
  for (int m = 1; m < *month; ++m) days += kDays[m - 1] + (m == 2 && leap(*year) ? 1 : 0);
  for (int y = 1900; y < *year; ++y) days += leap(y) ? 366 : 365;
  // The spreadsheet counts a 29 February 1900 that the calendar does not have.
  if (days > 59) ++days;
  return static_cast<double>(days);
}

const CallField& sheetColumn(std::size_t column) {
  return column < kCallFields.size() ? kCallFields[column] : kDocumentField;
}

SheetRow sheetRow(const std::variant<CallEntry, MisfitEntry>& row, const std::string* document) {
  SheetRow cells;
  if (document != nullptr) cells[kCallFields.size()] = textCell(*document);
  if (const MisfitEntry* misfit = std::get_if<MisfitEntry>(&row)) {
    cells[0] = textCell(paragraphUtf8(misfit->paragraph));
    return cells;
  }
  const CallEntry& call = std::get<CallEntry>(row);
  for (std::size_t column = 0; column < kCallFields.size(); ++column) {
    cells[column] = fieldCell(kCallFields[column], call);
  }
  return cells;
}

std::size_t sheetRowsOf(const std::vector<DocumentEntries>& documents) {
  std::size_t rows = 1;
  for (const DocumentEntries& document : documents) rows += document.rows.size();
  if (rows > kSheetRows) {
    failWorkbook(std::to_string(rows) + " rows are more than a sheet holds (" +
                 std::to_string(kSheetRows) + ")");
  }
  return rows;
}

void failWorkbook(std::string_view what) {
  throw FatalError("cannot make the workbook: " + std::string(what));
}

}  // namespace vestibar
