#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "host/files.h"
#include "run/file_table.h"

namespace vestibar {

// VESTIBAR.RUN, the mark of a run that has begun to change files and has not finished yet. It
// names each file the run has made and not finished with, together with that file's identity:
// the version-3 working copies KESTAL.LOG and VORN.LOG, and the new VESTIBAR.DOC. It also notes
// which file the previous VESTIBAR.DOC was when it became VESTIBAR.SIK. A file is named before
// anything is written into it, and the mark reaches the disk before that; the mark is deleted as
// the last change of a finished run.
//
// So whatever ends a run (a failure, a keyboard break, a killed process, a power loss), the next
// run knows the files that one left by what they are, not by their names: a file the user has
// put under such a name since (a restored backup, a log copied in, a copied folder) is not the
// file the mark names, and is never taken for a leftover.
class RunMark {
 public:
  // Reads the mark an earlier run left, if any; nothing is written. A mark longer than any run
  // writes, or one that does not begin with the mark's first line, is refused by name.
  explicit RunMark(const FileTable& files);
  ~RunMark();
  RunMark(const RunMark&) = delete;
  RunMark& operator=(const RunMark&) = delete;

  // What the earlier run's mark tells of the file that stands under a slot's name now.
  enum class Left {
    // The mark does not name the slot, or nothing stands there.
    kNotNamed,
    // The very file that the earlier run made and did not finish with.
    kThisFile,
    // Another file: whether it holds what the user wants kept cannot be told from the mark.
    kAnotherFile,
  };
  Left leftover(Slot slot, const FileFacts& now) const;
  // Whether this file is the previous document that the earlier run kept as VESTIBAR.SIK: moved
  // or linked back under VESTIBAR.DOC by the user, it is a finished document.
  bool isKeptBackup(const FileFacts& now) const;

  // Writes this run's mark before its first change, and returns once it is on the disk. It keeps
  // what the earlier mark said of the files that still stand as that run left them, so that
  // nothing it covered goes unnamed for a moment.
  void begin();
  // Names a file that this run has just made, before anything is written into it; on the disk
  // when it returns.
  void add(Slot slot, const FileFacts& made);
  // Notes that this run has finished writing the file: a file written since (a log copied over
  // it, say) is then another file.
  void complete(Slot slot, const FileFacts& written);
  // Notes the previous document before it becomes VESTIBAR.SIK.
  void noteBackup(const FileFacts& previous);
  // Whether the earlier run named the slot's file and had not noted it complete.
  bool isUnfinished(Slot slot) const;
  // Whether the earlier run named the slot with the identity of `now`, complete or not, changed
  // since or not.
  bool namesThisIdentity(Slot slot, const FileFacts& now) const;
  // Deletes the mark: the run has finished.
  void remove();

  // The longest mark a run writes is far below this.
  static constexpr std::size_t kLongestMark = 4096;

 private:
  struct Entry {
    std::string identity;
    // Set once the run finished writing the file.
    std::string changed;
  };
  using Entries = std::map<std::string, Entry, std::less<>>;

  void write(std::string_view lines, bool toDisk);
  static bool matches(const Entry& entry, const FileFacts& now);

  const FileTable& files_;
  Entries earlier_;
  bool earlierOnDisk_ = false;
  Entries mine_;
  std::unique_ptr<OutputFile> file_;
  // Taken as the mark is made: Wine tells no identity of an open file once it is renamed.
  std::string identity_;
};

}  // namespace vestibar
