#pragma once

#include <string>
#include <vector>

#include "view/document_reader.h"

namespace vestibar {

// vestibar-view --xlsx: the rows of --csv as a spreadsheet with typed cells, so that a spreadsheet
// program takes nothing for a formula or a number that is none ("+49 30 8812345" stays text). One
// sheet, "Calls": a header row, frozen, with an autofilter; then, in the order of the documents,
// one row per call: the date as a date, the start as a time of day, the duration as a number of
// seconds, the remote station, the status and the file names as text, files_cut as "yes" or
// "no", and of several documents the name of the document that holds the call. A date or time that
// is none of the calendar or the clock stays text. A paragraph that does not fit the layout is a
// row whose first cell holds its text.
//
// The build gives the writer: one made with libxlsxwriter where a Linux build has that library,
// one of its own over zlib in the Windows build, none in a Linux build without libxlsxwriter. The
// cells of both are those of sheet_cells.h.

// The bytes of the .xlsx file; a workbook that cannot be made throws FatalError. With
// `documentColumn` (several documents) each row names its document in a last column, "document".
using WorkbookWriter = std::string (*)(const std::vector<DocumentEntries>& documents,
                                       bool documentColumn);

// This build's writer, or null where it has none.
WorkbookWriter buildWorkbookWriter();

}  // namespace vestibar
