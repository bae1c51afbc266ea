#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "host/console/console.h"
#include "host/console/keyboard.h"
#include "host/files/files.h"
#include "run/file_table.h"
#include "run/log_files.h"
#include "run/run_context.h"
#include "run/run_mark.h"

namespace vestibar {

// What the checks before the first change found, for the changes that follow.
struct Checked {
  // The room that the run's own leftovers hold, which it frees.
  std::uint64_t leftovers = 0;
  // Empty logs that go once every check has passed: version-3 logs, and version-2.23 logs under
  // their names in other letter case in a version-3 run.
  std::vector<Slot> emptyLogs;
  // The working copies that an unfinished run left, as they stand.
  std::vector<std::pair<Slot, FileFacts>> leftoverCopies;
  // VESTIBAR.TMP, where an unfinished run left it (its sorted lines, or a mark it was making).
  FileFacts leftoverWorkFile;
  // VESTIBAR.DOC as it stood.
  FileFacts document;
  // Set where VESTIBAR.DOC is one that an unfinished run made and did not finish: it goes
  // without a backup.
  bool documentIsLeftover = false;
  // The permission bits that no file the run makes gets: the reading bits that the logs it
  // carries and the document it replaces keep from others.
  unsigned withheld = 0;
};

// Everything the run will read or write is looked at before its first change, so a file it
// cannot use stops the run with the folder as it was. The files it writes must be regular files
// of the folder or absent, and the user's to replace; the logs it only reads may be symbolic
// links to regular files. A file that stands under a name the run makes must be one that an
// unfinished run left there, which the run then deletes: nothing else is deleted to make room.
Checked checkFilesBeforeChanging(const FileTable& files, LogFiles& logs, Generation generation,
                                 const RunMark& mark);

// Whether a version-2.23 run has no log with content to read.
bool hasNoLog(const LogFiles& logs);

// A run in a folder without logs (moved to an archive, or the wrong folder) would replace a
// finished document with an empty one, and a second such run would put that over the backup:
// it says what is missing, as always, and stops with both documents as they stand.
void refuseToReplaceWithNothing(RunContext& run, const Checked& checked);

// The screen of a log that is missing or empty; the busy colours are set with the voice log's
// message and stay for the fax log's.
void showMissingLog(RunContext& run, Slot slot);

}  // namespace vestibar
