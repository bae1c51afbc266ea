#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "text/format_using.h"
#include "text/program_templates.h"

namespace vestibar {

// Where everything stands in a record line and in the paragraph that a finished document holds
// for it, worked out once from the line templates, so that moving a column is one edit of a
// template:
//
//   record line  the record part (recordTemplate: year, month-day, start, duration, remote and
//                status), then the file names (recordTailTemplate), then CR LF
//   paragraph    the record part (as much of it as the line holds), 0x0B, the file-names line
//                (fileNamesTemplate: the columns after the record part, as many as its field
//                shows), the mark (blanks where the line's columns behind those shown are
//                blanks, "..." otherwise), CR LF
//
// With the program's templates a record line has 80 + 53 columns, and its paragraph 80 + 1 + 80
// + 2 bytes: 27 blanks and 50 columns of file names, then the mark's 3.
// The fields of a record line, where the line has them: the six of the record part, then the
// file names of its tail.
struct RecordFields {
  LinePlan::Placement year, monthDay, start, duration, remote, status, fileNames;
};

struct RecordGeometry {
  RecordFields fields{};
  std::size_t recordPartWidth = 0;
  // Without the line end.
  std::size_t lineWidth = 0;
  // The file-names line of the paragraph without its field: its template's text, blanks where
  // the field goes.
  std::string fileNamesImage;
  // Where the file names stand in the paragraph's second line, and how many columns it shows.
  std::size_t fileNamesColumn = 0;
  std::size_t fileNamesShown = 0;

  // The second line of a paragraph: the file-names line and the mark.
  std::size_t secondLineWidth() const { return fileNamesImage.size() + kMoreFileNamesMark.size(); }
  // Where the mark's columns begin in a record line: right behind the file names shown.
  std::size_t markColumnInLine() const { return recordPartWidth + fileNamesShown; }
  // The bytes of the paragraph of a record line that holds all of its columns, CR LF included;
  // a shorter line gives a shorter record part.
  std::size_t paragraphSize() const { return recordPartWidth + 1 + secondLineWidth() + 2; }

  // Writes the paragraph of `line`, a record line without its line end, into `out`, which has
  // space for paragraphSize() bytes, and gives how many it wrote; `lineEnd` says whether the
  // paragraph's CR LF is written too.
  std::size_t layOutParagraph(std::string_view line, char* out, bool lineEnd) const;
  // The same as a text.
  std::string paragraphOf(std::string_view line, bool lineEnd) const;
};

// The geometry of these templates; none where they are not of the shape the program's are (six
// fields in the record part, the duration the only number; one text field in the tail and in the
// file-names line).
std::optional<RecordGeometry> geometryOf(LineTemplate recordPart, LineTemplate tail,
                                         LineTemplate fileNamesLine);

// The geometry of the program's own templates.
const RecordGeometry& recordGeometry();

}  // namespace vestibar
