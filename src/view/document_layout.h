#pragma once

// The layout of a VESTIBAR.DOC, as this program reads it back. A document is a sequence of
// paragraphs, each closed by CR LF; the byte 0x0B separates the lines of a paragraph. The first
// paragraph is the column header, three lines:
//
//   Date:     <FF>Start:   Time:  Faxnumber/Fax-ID:                   Note:
//                              Filename/s:
//   <80 bytes 0xC4, the rule>
//
// and every further paragraph is one call, two lines of the same widths:
//
//   1996-03-11<FF>09:10:00  205.0 +49 30 8812345                      R-OK 14400 A4 1DH
//                              C:\VORN\FAX\F0000012.FAX                              ...
//
// The call's fields begin in the columns of their header labels. Its second line shows the file
// names from the column of "Filename/s:" up to the last three columns, which hold "..." when the
// names go on beyond what is shown and blanks otherwise. The byte 0xFF stands in blank places.
//
// A duration of 10000 seconds or more is written wider, as "%" and the number ("%10000.0"), and
// pushes the rest of the call two columns to the right: the last two characters of the status
// then begin the second line, and the file names follow them.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "text/program_templates.h"

namespace vestibar {

inline constexpr char kBlankPlace = '\xFF';

// Where the fields of a call stand, as 0-based offsets into its lines, taken from the labels of a
// header paragraph, and how long its two lines are.
struct DocumentColumns {
  std::size_t date = 0;
  std::size_t start = 0;
  std::size_t duration = 0;
  std::size_t remote = 0;
  std::size_t status = 0;
  std::size_t fileNames = 0;  // in the second line
  std::size_t firstLineWidth = 0;
  std::size_t secondLineWidth = 0;
};

// One call as a paragraph shows it: each field with its blanks trimmed at both ends and 0xFF taken
// as a blank; the texts stay in code page 437.
struct CallEntry {
  std::string date;       // 1996-03-11
  std::string start;      // 09:10:00
  std::string duration;   // seconds as written, without the "%" of a widened one: 205.0
  std::string remote;     // the remote station's number or identifier; empty for voice calls
  std::string status;     // R-OK 14400 A4 1DH
  std::string files;      // the file names shown, at most 50 characters
  bool filesCut = false;  // the paragraph ends in "...": the file names go on
  // The paragraph itself, without its CR LF, for the views that lay a call out as the document
  // does (the Word document).
  std::string paragraph = {};
};

// Why a paragraph is not a call of the layout, such as "it has 1 line, not 2".
struct Misfit {
  std::string reason;
};

// Whether `text` has the shape of `pattern`, in which '9' stands for any digit and every other
// character for itself: "1996-03-11" has the shape "9999-99-99".
bool hasShape(std::string_view text, std::string_view pattern);

// The lines of a paragraph (given without its CR LF): the pieces between the bytes 0x0B.
std::vector<std::string_view> paragraphLines(std::string_view paragraph);

// The columns named by a header paragraph (given without its CR LF), or none when the paragraph is
// no header: it must have three lines, the first holding the labels of kHeaderLabels ("Date:" to
// "Note:", text/document_format.h) in their order, the second kFileNamesLabel ("Filename/s:")
// with room for the three columns of the cut mark after it.
std::optional<DocumentColumns> readHeaderColumns(std::string_view paragraph);

// Whether a line holds the labels of the header's first line, "Date:" to "Note:", in their order.
bool holdsCallLabels(std::string_view line);

// The call that a paragraph (given without its CR LF) shows in the given columns, or why it does
// not fit them.
std::variant<CallEntry, Misfit> readCallParagraph(std::string_view paragraph,
                                                  const DocumentColumns& columns);

}  // namespace vestibar
