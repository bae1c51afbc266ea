#pragma once

#include <string>
#include <string_view>

#include "host/console.h"
#include "host/files.h"
#include "host/keyboard.h"
#include "run/conversion_run.h"
#include "run/file_table.h"
#include "run/run_context.h"

namespace vestibar {

// The column header line of the document, 80 bytes.
inline constexpr std::string_view headerText =
    "Date:     \xFF"
    "Start:   Time:  Faxnumber/Fax-ID:                   Note:            ";

// The header paragraph that every document begins with, 244 bytes.
std::string headerParagraph();

// Whether the document is finished, as far as its first and last bytes and its size tell: it
// begins with the header paragraph, it ends with it or with a whole record paragraph, and it holds
// a whole number of record paragraphs behind the header. A run writes the header last, once the
// rest is on the disk, so a run that did not finish leaves record lines, or a document without
// its header, which are not finished.
bool isFinishedDocument(InputFile& document);

// Sorts the record lines of VESTIBAR.DOC into VESTIBAR.TMP, then rewrites VESTIBAR.DOC as the
// header paragraph and one paragraph per sorted line, deletes the working files and shows
// "Ready.". A paragraph is made of 80-column lines separated by 0x0B and ends with CR LF. The
// mark goes last, once the document is on the disk.
void assembleDocument(RunContext& run, ConversionResult& conversion);

}  // namespace vestibar
