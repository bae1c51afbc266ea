#pragma once

#include <cstddef>
#include <string>

#include "host/console/console.h"
#include "host/console/keyboard.h"
#include "host/files/files.h"
#include "run/file_table.h"
#include "run/run_mark.h"

namespace vestibar {

// Brings version-3 logs into the names the readers take, as working copies that the mark names
// before they are written: KESTAL.LOG becomes a copy of VORNVM.LOG, and VORN.LOG one LayoutB log
// holding the records of VORNIN.LOG and then those of VORNOUT.LOG under the header of the last of
// them that has data, with the summed count. Both fax logs' headers are read before the merged
// log is written, since the count stands in its header ahead of the records, which are then
// copied from the logs themselves. The logs are read through `logs`, each as it was opened.
struct Version3Logs {
  // How many records of the merged fax log came from VORNIN.LOG, the rest being those of
  // VORNOUT.LOG, so that failures can name the user's own log and record.
  std::size_t faxInRecords = 0;
  // The working copies as the run left them once written, absent for KESTAL.LOG where
  // VORNVM.LOG had no content: they are read again and deleted only while they are these very
  // files, unchanged.
  FileFacts voiceCopy;
  FileFacts faxCopy;

  // The working copy under the slot's name (KESTAL.LOG or VORN.LOG).
  const FileFacts& copyIn(Slot slot) const {
    return slot == Slot::kVoiceLog ? voiceCopy : faxCopy;
  }
};
class LogFiles;
Version3Logs prepareVersion3Logs(const FileTable& files, LogFiles& logs, RunMark& mark,
                                 Console& console, Keyboard& keyboard);

// Checks, before the run's first change, every count that the merge takes from the fax logs'
// headers, as the merge itself does: a fatal failure names the log.
void checkFaxLogCounts(const FileTable& files, LogFiles& logs);

// Whether the bytes of a working copy that an earlier run left unfinished, or that changed since
// it was noted complete, are the beginning of what that run wrote there from the logs its mark
// names (`made`): the copy of VORNVM.LOG, or the merged fax log. A zero byte stands for a byte
// that a power loss lost (the file's size reached the disk ahead of its bytes). A log copied over it since (as cp does, into the same file) is
// not such a beginning, and neither is a copy whose logs are gone or shorter than the run found
// them.
bool beginsWorkingCopy(LogFiles& logs, Slot copy, const RunMark::Made& made, InputFile& leftover);

}  // namespace vestibar
