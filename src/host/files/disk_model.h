#pragma once

// Test support: a disk held in memory, on which the files of system_file.h live in the builds
// that take system_file_model.cpp and system_handle_model.cpp in place of a system's own files.
// It is a plain model of a POSIX file system on one folder: files (an inode's bytes, permission
// bits, the number the disk gives it, its birth and a change time), the folder's names, and open
// descriptors with positions. It records every change it makes, in order, with the syncs between,
// so that a test can rebuild what a power loss at any moment could leave (crash_states.h).
//
// Time on the model is a clock of ticks: every change moves it on by one. A file's birth is the
// tick it was made at and its change time the tick of its last change (a write, a cut, a rename,
// a new or a lost name), so a file's identity and change time are those of the recorded run when
// a state is rebuilt, which a real file system would not give back.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/files/system_file.h"

namespace vestibar {

// One file of the model disk.
struct ModelFile {
  // The disk's number of the file; a file made once this one is gone may take it again.
  std::uint64_t number = 0;
  // The tick it was made at: no other file of a state has it, so states name files by it.
  std::uint64_t birth = 0;
  unsigned permissions = 0644;
  // The tick of its last change.
  std::uint64_t changed = 0;
  std::string bytes;
  // Made by a test acting as another program (a log copied in), not by the run.
  bool byAnotherProgram = false;

  bool operator==(const ModelFile&) const = default;
};

// What the folder on the model disk holds: its names, each leading to a file by the file's
// birth, and those files.
struct DiskState {
  std::map<std::string, std::uint64_t> names;
  std::map<std::uint64_t, ModelFile> files;

  bool operator==(const DiskState&) const = default;
  bool has(std::string_view name) const { return names.count(std::string(name)) > 0; }
  // The file under the name; the name must stand.
  const ModelFile& file(std::string_view name) const {
    return files.at(names.at(std::string(name)));
  }
  // The latest tick that a file of the state shows.
  std::uint64_t latestTick() const;
};

// One change of the model disk, as it was made.
struct DiskChange {
  enum class Kind { kCreate, kWrite, kCut, kRename, kRemove, kSyncFile, kSyncFolder };
  Kind kind = Kind::kSyncFolder;
  // The file made, written, cut, synced, renamed or whose name was removed, by its birth.
  std::uint64_t file = 0;
  // The name made or removed, or the one a rename takes the file from.
  std::string name;
  // The name a rename gives the file.
  std::string target;
  // Where a write begins; the size a cut leaves.
  std::int64_t offset = 0;
  // What a write wrote.
  std::string bytes;
  // The number and the permission bits of a file made.
  std::uint64_t number = 0;
  unsigned permissions = 0;
  // The clock once the change is made; syncs do not move it.
  std::uint64_t tick = 0;
  // Made by a test acting as another program.
  bool byAnotherProgram = false;

  bool changesNames() const {
    return kind == Kind::kCreate || kind == Kind::kRename || kind == Kind::kRemove;
  }
  bool changesBytes() const { return kind == Kind::kWrite || kind == Kind::kCut; }
  // "write VESTIBAR.DOC 0+5400", say, with the name the file had when it was changed.
  std::string describe(std::string_view fileName) const;
};
using DiskRecord = std::vector<DiskChange>;

// The result of a system call of the model: 0, or the errno value a POSIX system gives.
using ModelError = int;

class ModelDisk {
 public:
  // The folder whose files live on the model: a real folder (it may be locked, and its owner is
  // asked), empty on the real disk. A path of another folder is no file of the model.
  void useFolder(const std::filesystem::path& folder);
  const std::filesystem::path& folder() const { return folder_; }

  // Puts the disk in this state, as after a restart: nothing open, every byte of it on the disk,
  // the clock at `clock` (after every tick that the state's history knew) or past its own ticks.
  void load(const DiskState& state, std::uint64_t clock = 0);
  // What the folder holds now: its names and the files they lead to.
  DiskState state() const;
  std::uint64_t clock() const { return clock_; }

  // Records every change from now on, and gives what was recorded, ending the record.
  void startRecording();
  DiskRecord stopRecording();

  // Who writes a file that a test puts on the disk: the user, before a run, or another program
  // during one (a log copied in), whose files are marked as such.
  enum class Writer { kUser, kAnotherProgram };
  // A file written as cp writes one: made under the name, which must be free, written, not
  // synced.
  void putFile(std::string_view name, std::string_view bytes, Writer writer = Writer::kUser);

  // What stands at a path: the folder itself, a name in it, or something off the model.
  enum class Place { kFolder, kName, kElsewhere };
  Place placeOf(const std::filesystem::path& path, std::string& name) const;

  // The system's calls, on names of the folder and on descriptors.
  FileFacts factsOfName(const std::string& name) const;
  FileFacts factsOfOpen(std::intptr_t descriptor) const;
  FileFacts factsOfFolder() const;
  ModelError openForReading(const std::string& name, std::intptr_t& descriptor);
  ModelError create(const std::string& name, unsigned permissions, std::intptr_t& descriptor);
  // Whether the descriptor is one of the model's, open.
  bool isOpen(std::intptr_t descriptor) const { return open_.count(descriptor) > 0; }
  // Closes a descriptor of the model; false, with nothing done, for any other.
  bool close(std::intptr_t descriptor);
  std::size_t read(std::intptr_t descriptor, char* data, std::size_t size);
  // Writes what the file-size limit lets through, as a POSIX write does: EFBIG once nothing can.
  ModelError write(std::intptr_t descriptor, const char* data, std::size_t size,
                   std::size_t& written);
  std::int64_t position(std::intptr_t descriptor) const;
  void seek(std::intptr_t descriptor, std::int64_t offset);
  ModelError cut(std::intptr_t descriptor, std::int64_t size);
  void syncFile(std::intptr_t descriptor);
  ModelError remove(const std::string& name);
  // EEXIST, with nothing changed, where `replace` is false and the target stands.
  ModelError rename(const std::string& from, const std::string& to, bool replace);
  std::vector<std::string> names() const;
  void syncFolder();
  void limitFileSize(std::optional<std::uint64_t> bytes) { sizeLimit_ = bytes; }

 private:
  struct Descriptor {
    std::uint64_t file = 0;
    std::int64_t position = 0;
  };

  ModelFile& fileOf(std::intptr_t descriptor);
  const ModelFile& fileOf(std::intptr_t descriptor) const;
  FileFacts factsOf(const ModelFile& file) const;
  // The lowest number that no file on the disk has.
  std::uint64_t freeNumber() const;
  // A file that has no name and is not open is gone.
  void dropIfGone(std::uint64_t birth);
  std::uint64_t tick() { return ++clock_; }
  void note(DiskChange change);

  std::filesystem::path folder_;
  std::map<std::string, std::uint64_t> names_;
  std::map<std::uint64_t, ModelFile> files_;
  std::map<std::intptr_t, Descriptor> open_;
  std::intptr_t nextDescriptor_ = kFirstDescriptor;
  std::uint64_t clock_ = 0;
  bool recording_ = false;
  bool asAnotherProgram_ = false;
  DiskRecord record_;
  std::optional<std::uint64_t> sizeLimit_;

  // Far above the descriptors of the real system, which the folder lock still uses.
  static constexpr std::intptr_t kFirstDescriptor = std::intptr_t{1} << 30;
};

// The one model disk of the program.
ModelDisk& modelDisk();

}  // namespace vestibar
