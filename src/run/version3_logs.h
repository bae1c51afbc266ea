#pragma once

#include <cstddef>

#include "host/console.h"
#include "host/keyboard.h"
#include "run/file_table.h"

namespace vestibar {

// Brings version-3 logs into the names the readers take, as working copies that the mark names
// before they are written: KESTAL.LOG becomes a copy of VORNVM.LOG, and VORN.LOG one LayoutB log
// holding the records of VORNIN.LOG and then those of VORNOUT.LOG under the header of the last of
// them that has data, with the summed count. The records pass through VESTIBAR.TMP, which is
// deleted at the end; the count is known only once both inputs have been read, and it stands in the
// header ahead of the records. Gives how many records of the merged fax log came from VORNIN.LOG,
// the rest being those of VORNOUT.LOG, so that failures can name the user's own log and record.
struct Version3Logs {
  std::size_t faxInRecords = 0;
};
class RunMark;
Version3Logs prepareVersion3Logs(const FileTable& files, RunMark& mark, Console& console,
                                 Keyboard& keyboard);

}  // namespace vestibar
