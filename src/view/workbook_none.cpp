// The workbook writer of a build without libxlsxwriter: there is none, and --xlsx says so.

#include "view/workbook.h"

namespace vestibar {

WorkbookWriter buildWorkbookWriter() { return nullptr; }

}  // namespace vestibar
