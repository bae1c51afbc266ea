#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/files/files.h"
#include "run/file_table.h"

namespace vestibar {

// VESTIBAR.RUN, the mark of a run that has begun to change files and has not finished yet. It
// names each file the run has made and not finished with, together with that file's identity:
// the version-3 working copies KESTAL.LOG and VORN.LOG (with the logs and the bytes of them that
// each copy takes), the new VESTIBAR.DOC and the sorted lines VESTIBAR.TMP. It also notes which
// file the previous VESTIBAR.DOC was when it became VESTIBAR.SIK. A file is named before anything
// is written into it, and the mark reaches the disk before that; the mark is deleted as the last
// change of a finished run.
//
// So whatever ends a run (a failure, a keyboard break, a killed process, a power loss), the next
// run knows the files that one left by what they are, not by their names: a file the user has
// put under such a name since (a restored backup, a log copied in, a copied folder) is not the
// file the mark names, and is never taken for a leftover. A mark may name several files under
// one name (a run that follows an unfinished one keeps what the earlier mark said of the files
// that still stand): each of them is a file a run made.
//
// The lines, after the first:
//   NAME IDENTITY                        the run made this file
//   NAME IDENTITY from LOG SIZE          ... a working copy of the first SIZE bytes of LOG
//   NAME IDENTITY complete CHANGE SIZE   ... and finished writing it, leaving it so
class RunMark {
 public:
  // What the mark tells of one file a run made.
  struct Made {
    // A log whose bytes a working copy carries, with how many of them the run took.
    struct Source {
      std::string log;
      std::int64_t size = 0;
    };
    FileIdentity identity;
    // The file as the run left it once it had written it whole; none while it was being written.
    std::optional<FileFacts> completed;
    std::vector<Source> sources;
  };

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
    // A file that the earlier run made: as it left it once it was complete, or one it was still
    // writing.
    kThisFile,
    // A file that the earlier run made and noted complete, changed since: by a power loss that
    // kept the note but not all of its bytes, or by a copy made over it.
    kChangedSince,
    // Another file: whether it holds what the user wants kept cannot be told from the mark.
    kAnotherFile,
  };
  Left leftover(Slot slot, const FileFacts& now) const;
  // The earlier run's word of the file that stands under the slot's name, if it made that file.
  const Made* madeFile(Slot slot, const FileFacts& now) const;
  // Whether this file is the previous document that the earlier run kept as VESTIBAR.SIK: moved
  // or linked back under VESTIBAR.DOC by the user, it is a finished document.
  bool isKeptBackup(const FileFacts& now) const;
  // Whether an earlier run's mark stands in the folder.
  bool earlierRunLeftOne() const { return earlierOnDisk_; }
  // Whether the bytes are the beginning of a mark: what a run left of a new mark it was making,
  // with the zero bytes at its end that a power loss leaves where the file's size reached the
  // disk ahead of its bytes.
  static bool beginsAMark(std::string_view bytes);

  // Writes this run's mark before its first change, and returns once it is on the disk. It keeps
  // what the earlier mark said of the files that still stand where that run made them, so that
  // nothing it covered goes unnamed for a moment. The mark gets no permission bit of `withheld`.
  void begin(unsigned withheld);
  // Names a file that this run has just made, before anything is written into it, with the logs
  // whose bytes it is to carry; on the disk when it returns.
  void add(Slot slot, const FileFacts& made, const std::vector<Made::Source>& sources = {});
  // Notes that this run has finished writing the file: a file written since (a log copied over
  // it, say) is then another file.
  void complete(Slot slot, const FileFacts& written);
  // Notes the previous document before it becomes VESTIBAR.SIK.
  void noteBackup(const FileFacts& previous);
  // Deletes the mark: the run has finished.
  void remove();
  // Whether begin() made this run's mark: the run has begun to change the folder.
  bool begun() const { return begun_; }

  // The longest mark a run writes is far below this.
  static constexpr std::size_t kLongestMark = 16384;

 private:
  // Each name with the files of that name the mark tells of.
  using Entries = std::map<std::string, std::vector<Made>, std::less<>>;

  void write(std::string_view lines, bool toDisk);

  const FileTable& files_;
  Entries earlier_;
  bool earlierOnDisk_ = false;
  std::unique_ptr<OutputFile> file_;
  // Taken as the mark is made: Wine tells no identity of an open file once it is renamed.
  FileIdentity identity_;
  bool begun_ = false;
};

}  // namespace vestibar
