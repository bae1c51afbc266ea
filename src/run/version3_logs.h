#pragma once

#include <cstddef>
#include <string>

#include "host/console.h"
#include "host/files.h"
#include "host/keyboard.h"
#include "run/file_table.h"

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
  // The identities of the working copies made, empty for KESTAL.LOG where VORNVM.LOG had no
  // content: they are read again only while they are these very files.
  std::string voiceCopy;
  std::string faxCopy;

  // The identity of the working copy under the slot's name (KESTAL.LOG or VORN.LOG).
  const std::string& copyIn(Slot slot) const {
    return slot == Slot::kVoiceLog ? voiceCopy : faxCopy;
  }
};
class LogFiles;
class RunMark;
Version3Logs prepareVersion3Logs(const FileTable& files, LogFiles& logs, RunMark& mark,
                                 Console& console, Keyboard& keyboard);

// Whether the bytes of a working copy that an earlier run left unfinished are the beginning of
// what a run writes there from the version-3 logs as they stand: the copy of VORNVM.LOG, or the
// merged fax log. A log copied over it since (as cp does, into the same file) is not.
bool beginsWorkingCopy(const FileTable& files, LogFiles& logs, Slot copy, InputFile& leftover);

}  // namespace vestibar
