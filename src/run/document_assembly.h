#pragma once

#include <string>
#include <string_view>

#include "host/console/console.h"
#include "host/console/keyboard.h"
#include "host/files/files.h"
#include "run/conversion_run.h"
#include "run/file_table.h"
#include "run/run_context.h"
#include "text/document_format.h"

namespace vestibar {

// Sorts the record lines of VESTIBAR.DOC into VESTIBAR.TMP, then rewrites VESTIBAR.DOC as the
// header paragraph and one paragraph per sorted line, deletes the working files and shows
// "Ready.". A paragraph is made of 80-column lines separated by 0x0B and ends with CR LF. The
// mark goes last, once the document is on the disk.
void assembleDocument(RunContext& run, ConversionResult& conversion);

}  // namespace vestibar
