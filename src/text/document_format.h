#pragma once

// The layout of VESTIBAR.DOC, as the run writes it and the viewer reads it: the header paragraph
// and its labels, the shape of a record paragraph, and what makes a document a finished one.
// The paragraph's columns are the record line's geometry (record_geometry.h).

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "host/files/files.h"
#include "host/streams/streams.h"

namespace vestibar {

// A label of the header paragraph's first line, and the column (from 1) it begins in: the
// column of the field it heads in every record line.
struct HeaderLabel {
  std::string_view text;
  std::size_t column;
};
inline constexpr std::array<HeaderLabel, 5> kHeaderLabels = {{
    {"Date:", 1},
    {"Start:", 12},
    {"Time:", 21},
    {"Faxnumber/Fax-ID:", 28},
    {"Note:", 64},
}};
// The byte between the date and the start time, in the header as in every record line.
inline constexpr char kDateTimeSeparator = '\xFF';
inline constexpr std::size_t kDateTimeSeparatorColumn = 11;
// The label of the header paragraph's second line, where the file names stand.
inline constexpr std::string_view kFileNamesLabel = "Filename/s:";

// The column header line of the document, 80 bytes: the labels at their columns, the byte 0xFF
// at its own.
const std::string& headerText();

// The header paragraph that every document begins with, 244 bytes: the header line, 0x0B, the
// file names' label in the file-names line, 0x0B, the rule line and CR LF.
const std::string& headerParagraph();

// Whether `tail`, the last bytes of a document, ends with a whole record paragraph: 0x0B, then
// the file-names line (its blanks, the names, three blanks or "..."), then CR LF. What stands
// before the 0x0B is the record part, whatever its bytes.
bool endsWithRecordParagraph(std::string_view tail);

// Whether the document is finished, as far as its first and last bytes and its size tell: it
// begins with the header paragraph, it ends with it or with a whole record paragraph, and it holds
// a whole number of record paragraphs behind the header. A run writes the header last, once the
// rest is on the disk, so a run that did not finish leaves record lines, or a document without
// its header, which are not finished.
bool isFinishedDocument(InputFile& document);

}  // namespace vestibar
