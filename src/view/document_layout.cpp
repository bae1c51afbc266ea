/*
 * Turns the paragraphs of a fax log back into calls by fixed columns rather than by separators.
 * The header paragraph is read first: its labels give the column offsets and line widths, and each
 * call paragraph is then measured against them. A call passes a shape check before any field is
 * cut out, because the later offset arithmetic relies on the widths having matched. Fields are
 * then taken from left to right, and the first one that does not fit ends the reading with a
 * reason in words. No state is kept between calls.
 */
#include "view/document_layout.h"

#include <algorithm>
#include <array>

#include "text/document_format.h"
#include "text/format_using.h"

namespace vestibar {
namespace {

// Both marks are compared against this many trailing characters, so the two must have the same
// length.
constexpr std::size_t kMarkWidth = kMoreFileNamesMark.size();

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// True for empty text too. The byte 0xFF does not count as a blank here, unlike in fieldValue.
bool allBlanks(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}

// Digits, a point, digits: 205.0.
bool isDecimalNumber(std::string_view text) {
  // Only the first point is sought; a second one lands in the right part and fails as a non-digit.
  // "205." and ".5" fail because a side is empty.
  const std::size_t point = text.find('.');
  if (point == std::string_view::npos || point == 0 || point + 1 == text.size()) return false;
  const auto digits = [](std::string_view part) {
    return std::all_of(part.begin(), part.end(), isDigit);
  };
  return digits(text.substr(0, point)) && digits(text.substr(point + 1));
}

// A field's text: 0xFF taken as a blank, blanks trimmed at both ends.
std::string fieldValue(std::string_view raw) {
  std::string value(raw);
  std::replace(value.begin(), value.end(), kBlankPlace, ' ');
  const std::size_t first = value.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return value.substr(first, value.find_last_not_of(' ') - first + 1);
}

// The 0-based range [from, to) as the user counts columns: "columns 21 to 27".
std::string columnsText(std::size_t from, std::size_t to) {
  // Only the start needs the 1 added, since an exclusive 0-based end equals the inclusive 1-based
  // one: [20, 27) gives "columns 21 to 27".
  return "columns " + std::to_string(from + 1) + " to " + std::to_string(to);
}

Misfit lineCountMisfit(std::size_t lines) {
  return {"it has " + std::to_string(lines) + (lines == 1 ? " line" : " lines") + ", not 2"};
}

Misfit widthMisfit(std::string_view which, std::size_t width, std::size_t expected) {
  return {"its " + std::string(which) + " line has " + std::to_string(width) + " characters, not " +
          std::to_string(expected)};
}

// Checks the shape of the two lines; a call's fields are then all within them.
std::optional<Misfit> lineShapeMisfit(std::string_view first, std::string_view second,
                                      const DocumentColumns& columns) {
  // The widths are compared first: the cuts below, and those in readCallParagraph, count on them
  // to stay within the lines.
  if (first.size() != columns.firstLineWidth) {
    return widthMisfit("first", first.size(), columns.firstLineWidth);
  }
  if (second.size() != columns.secondLineWidth) {
    return widthMisfit("second", second.size(), columns.secondLineWidth);
  }
  if (!allBlanks(second.substr(0, columns.fileNames))) {
    return Misfit{"its second line does not begin with " + std::to_string(columns.fileNames) +
                  " blanks"};
  }
  const std::string_view mark = second.substr(second.size() - kMarkWidth);
  if (mark != kMoreFileNamesMark && mark != kNoMoreFileNamesMark) {
    return Misfit{"its second line ends neither in \"...\" nor in three blanks"};
  }
  return std::nullopt;
}

// The duration as written, and by how many columns a widened one pushes the rest of the call.
struct Duration {
  std::string seconds;
  std::size_t shift = 0;
};

// An ordinary duration lies between its own column and that of the remote field. A widened one
// runs to the next blank, and what it takes beyond the usual room becomes the shift. With the
// duration at 20 and the remote field at 27, "%10000.0" fills 20 to 27, its blank is at 28, and
// the shift is 28 + 1 - 27 = 2.
std::optional<Duration> readDuration(std::string_view first, const DocumentColumns& columns) {
  Duration duration;
  std::string_view written = first.substr(columns.duration, columns.remote - columns.duration);
  if (!written.empty() && written.front() == kWidenedFieldMark) {
    const std::size_t end = first.find(' ', columns.duration);
    // A blank that comes too early would make the unsigned subtraction below wrap around to a huge
    // shift.
    if (end == std::string_view::npos || end + 1 < columns.remote) return std::nullopt;
    duration.shift = end + 1 - columns.remote;
    written = first.substr(columns.duration + 1, end - columns.duration - 1);
  }
  duration.seconds = fieldValue(written);
  if (!isDecimalNumber(duration.seconds)) return std::nullopt;
  return duration;
}

// A status is a type letter (or none), "-" and the result's name: R-OK, -OK, T-BUSY.
bool isStatus(std::string_view status) {
  // Only the place of the dash is tested, at offset 0 or 1; an empty status has none and fails.
  const std::size_t dash = status.find('-');
  return dash != std::string_view::npos && dash <= 1;
}

// Where the labels of a call's fields begin in the first line of a header, in their order: the
// labels of the header that a run writes, wherever an older document put them.
using LabelColumns = std::array<std::size_t, kHeaderLabels.size()>;

std::optional<LabelColumns> labelColumns(std::string_view line) {
  LabelColumns at{};
  std::size_t from = 0;
  for (std::size_t i = 0; i < kHeaderLabels.size(); ++i) {
    // Each search starts behind the previous label, so the offsets found strictly increase and the
    // field widths later computed from them cannot be negative.
    at[i] = line.find(kHeaderLabels[i].text, from);
    if (at[i] == std::string_view::npos) return std::nullopt;
    from = at[i] + kHeaderLabels[i].text.size();
  }
  return at;
}

}  // namespace

bool hasShape(std::string_view text, std::string_view pattern) {
  if (text.size() != pattern.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (pattern[i] == '9' ? !isDigit(text[i]) : text[i] != pattern[i]) return false;
  }
  return true;
}

// The lines are views into the caller's text, which must outlive them. Text without a separator,
// even empty text, gives one line, so the result is never empty.
std::vector<std::string_view> paragraphLines(std::string_view paragraph) {
  std::vector<std::string_view> lines;
  for (;;) {
    const std::size_t end = paragraph.find(kParagraphLineSeparator);
    lines.push_back(paragraph.substr(0, end));
    if (end == std::string_view::npos) return lines;
    paragraph.remove_prefix(end + 1);
  }
}

bool holdsCallLabels(std::string_view line) { return labelColumns(line).has_value(); }

std::optional<DocumentColumns> readHeaderColumns(std::string_view paragraph) {
  const std::vector<std::string_view> lines = paragraphLines(paragraph);
  if (lines.size() != 3) return std::nullopt;
  const std::optional<LabelColumns> at = labelColumns(lines[0]);
  if (!at) return std::nullopt;
  const std::size_t fileNames = lines[1].find(kFileNamesLabel);
  // This room guarantees that taking the mark's width from the second line's width cannot go below
  // zero when a call is read.
  if (fileNames == std::string_view::npos ||
      lines[1].size() < fileNames + kFileNamesLabel.size() + kMarkWidth) {
    return std::nullopt;
  }
  DocumentColumns columns;
  columns.date = (*at)[0];
  columns.start = (*at)[1];
  columns.duration = (*at)[2];
  columns.remote = (*at)[3];
  columns.status = (*at)[4];
  columns.fileNames = fileNames;
  columns.firstLineWidth = lines[0].size();
  columns.secondLineWidth = lines[1].size();
  return columns;
}

std::variant<CallEntry, Misfit> readCallParagraph(std::string_view paragraph,
                                                  const DocumentColumns& columns) {
  const std::vector<std::string_view> lines = paragraphLines(paragraph);
  if (lines.size() != 2) return lineCountMisfit(lines.size());
  const std::string_view first = lines[0];
  const std::string_view second = lines[1];
  if (auto misfit = lineShapeMisfit(first, second, columns)) return *misfit;

  CallEntry call;
  // The field reaches up to the start column and so takes in the 0xFF before it, which fieldValue
  // trims away.
  call.date = fieldValue(first.substr(columns.date, columns.start - columns.date));
  if (!hasShape(call.date, "9999-99-99")) {
    return Misfit{columnsText(columns.date, columns.start) + " hold no date"};
  }
  call.start = fieldValue(first.substr(columns.start, columns.duration - columns.start));
  if (!hasShape(call.start, "99:99:99")) {
    return Misfit{columnsText(columns.start, columns.duration) + " hold no start time"};
  }
  const std::optional<Duration> duration = readDuration(first, columns);
  const std::size_t shift = duration ? duration->shift : 0;
  const std::size_t filesFrom = columns.fileNames + shift;
  // A long run after "%" can push the status or file names past their lines. That is refused here,
  // before substr could throw or the length of the file names wrap around, and is reported as a
  // bad duration.
  if (!duration || columns.status + shift > first.size() ||
      filesFrom > second.size() - kMarkWidth) {
    return Misfit{columnsText(columns.duration, columns.remote) + " hold no duration"};
  }
  call.duration = duration->seconds;
  call.remote = fieldValue(first.substr(columns.remote + shift, columns.status - columns.remote));
  // The two pieces are joined before trimming, so a blank at the break survives. With a shift of
  // 2, "R-OK 14400 A4 1" ends the first line and "DH" comes from the second.
  call.status = fieldValue(std::string(first.substr(columns.status + shift)) +
                           std::string(second.substr(columns.fileNames, shift)));
  if (!isStatus(call.status)) {
    return Misfit{columnsText(columns.status, first.size()) + " hold no status"};
  }
  call.files = fieldValue(second.substr(filesFrom, second.size() - kMarkWidth - filesFrom));
  call.filesCut = second.substr(second.size() - kMarkWidth) == kMoreFileNamesMark;
  call.paragraph = paragraph;
  return call;
}

}  // namespace vestibar
