#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "host/files/files.h"
#include "run/file_table.h"

namespace vestibar {

// The logs of the folder, each opened once, before the run changes anything. What the run learns
// of a log (its size, its header, its records) comes through that one open file, so a file put
// under a log's name later is never taken for it, and a log is never read by a name that leads
// elsewhere by then.
class LogFiles {
 public:
  // Opens the version-3 logs that are there. A log that is a symbolic link to nothing (a share
  // that is not mounted, say) is a fatal failure, here and in open(): it is not deleted as an
  // empty log would be, and converting without it would lose its calls.
  explicit LogFiles(const FileTable& files);
  // Opens the log of this slot too, where it is there: the version-2.23 logs, which in a version-3
  // run are only looked at where their names differ from the working copies' in letter case.
  void open(Slot slot);
  ~LogFiles();
  LogFiles(const LogFiles&) = delete;
  LogFiles& operator=(const LogFiles&) = delete;

  // Its size when it was opened; 0 where nothing stood under the name.
  std::int64_t size(Slot slot) const;
  // The permission bits of the log (of the file a link leads to); only for a log with content.
  unsigned permissions(Slot slot) const;
  const FileTable& files() const { return files_; }
  bool hasContent(Slot slot) const { return size(slot) > 0; }
  // The log's first `count` bytes, fewer where it is shorter.
  std::string head(Slot slot, std::size_t count);
  // The open log, to be read from its first byte; only for a log with content.
  InputFile& fromStart(Slot slot);
  // Where the run has deleted what stood under the name (the leftovers of an earlier run), the
  // name stands for nothing the run has seen.
  void forget(Slot slot);

  // For a log that was missing or empty when it was opened: an empty one is deleted, but only
  // while it is still the very empty file that was seen. A file put under its name since, or one
  // that has been written since, stays as it stands and is noted; so does a symbolic link.
  void settleMissing(Slot slot);
  // Once the run has finished: every file under a log's name, in any letter case and of either
  // generation, that was not in the folder as it is now when the run began, is noted as not
  // converted (unless settleMissing noted it already).
  void noteArrivals();
  // What settleMissing and noteArrivals found, for the user once the run has ended: one line for
  // each file that was not converted.
  const std::vector<std::string>& notConverted() const { return notConverted_; }

 private:
  struct Log {
    std::unique_ptr<InputFile> file;
    // What stood under the name when the log was opened, the link itself where it is one.
    FileFacts named;
  };
  void note(const std::string& name, std::string line);
  Log& log(Slot slot) { return logs_[FileTable::index(slot)]; }
  const Log& log(Slot slot) const { return logs_[FileTable::index(slot)]; }

  const FileTable& files_;
  std::array<Log, kSlotCount> logs_;
  // The files under logs' names when the run began, by the names they had.
  std::map<std::string, FileFacts> atStart_;
  std::vector<std::string> notConverted_;
  // The names that notConverted_ speaks of.
  std::set<std::string> noted_;
};

}  // namespace vestibar
