/*
 * Keeps one folder's files in memory and changes them through calls modelled on POSIX, several of
 * which return 0 or an errno value. Names and open descriptors both lead to a file by its birth
 * tick, so a file stays as long as either refers to it. A call that changes a file advances the
 * clock, stamps the file with the new tick and then passes a description to note, which keeps it
 * only while recording. Syncs are noted without moving the clock, and state and load copy the
 * named files out and in.
 */
#include "host/files/disk_model.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

#include "host/fatal_error.h"

namespace vestibar {

std::uint64_t DiskState::latestTick() const {
  std::uint64_t latest = 0;
  // The births count too, since new files are keyed by later ticks. An empty state gives 0.
  for (const auto& [birth, file] : files) latest = std::max({latest, birth, file.changed});
  return latest;
}

// A write, cut or sync carries no name of its own, so the caller supplies one; the other kinds use
// the name stored in the change. The local name hides the member, hence this->name. Three bytes
// written at offset 0 of A give "write A 0+3".
std::string DiskChange::describe(std::string_view fileName) const {
  const std::string name(fileName);
  switch (kind) {
    case Kind::kCreate:
      return "create " + this->name;
    case Kind::kWrite:
      return "write " + name + " " + std::to_string(offset) + "+" + std::to_string(bytes.size());
    case Kind::kCut:
      return "cut " + name + " at " + std::to_string(offset);
    case Kind::kRename:
      return "rename " + this->name + " to " + target;
    case Kind::kRemove:
      return "remove " + this->name;
    case Kind::kSyncFile:
      return "sync " + name;
    case Kind::kSyncFolder:
      return "sync the folder";
  }
  return "?";
}

// Normalising works on the text alone and asks no real disk. placeOf normalises its paths the same
// way, so that the two can be compared.
void ModelDisk::useFolder(const std::filesystem::path& folder) {
  folder_ = folder.lexically_normal();
}

void ModelDisk::load(const DiskState& state, std::uint64_t clock) {
  names_ = state.names;
  files_.clear();
  // Only files that a name leads to are taken over. A name whose birth is not among the state's
  // files makes at() throw.
  for (const auto& [name, birth] : names_) files_[birth] = state.files.at(birth);
  open_.clear();
  // A clock behind the state's own ticks could give a new file the birth of an existing one, and
  // births are the keys of files_. Descriptor numbers are not reset either, so one from before the
  // load does not come to mean a new file.
  clock_ = std::max(clock, state.latestTick());
  record_.clear();
  recording_ = false;
}

DiskState ModelDisk::state() const {
  DiskState state;
  state.names = names_;
  // A file that is open but has lost its last name is left out, as a restart would lose it.
  for (const auto& [name, birth] : names_) state.files[birth] = files_.at(birth);
  return state;
}

void ModelDisk::startRecording() {
  record_.clear();
  recording_ = true;
}

DiskRecord ModelDisk::stopRecording() {
  recording_ = false;
  return std::exchange(record_, {});
}

// Goes through create and write, so a running record sees the file as ordinary changes, which note
// marks while the flag is set.
void ModelDisk::putFile(std::string_view name, std::string_view bytes, Writer writer) {
  asAnotherProgram_ = writer == Writer::kAnotherProgram;
  std::intptr_t descriptor = 0;
  if (create(std::string(name), 0644, descriptor) != 0) {
    // Cleared before the throw as well, or later changes of the run would be marked as another
    // program's.
    asAnotherProgram_ = false;
    throw FatalError(std::string(name) + ": the model disk has a file of this name already");
  }
  fileOf(descriptor).byAnotherProgram = asAnotherProgram_;
  std::size_t written = 0;
  write(descriptor, bytes.data(), bytes.size(), written);
  close(descriptor);
  asAnotherProgram_ = false;
}

// Sets name only when it answers kName. With the folder /m, the path /m/./A is the name A, while
// /m/x/A lies elsewhere because its parent is /m/x.
ModelDisk::Place ModelDisk::placeOf(const std::filesystem::path& path, std::string& name) const {
  const std::filesystem::path normal = path.lexically_normal();
  if (normal == folder_) return Place::kFolder;
  // A path ending in a slash can have the folder as its parent and still name nothing, hence the
  // test for a file name.
  if (normal.parent_path() != folder_ || !normal.has_filename()) return Place::kElsewhere;
  name = normal.filename().string();
  return Place::kName;
}

FileFacts ModelDisk::factsOf(const ModelFile& file) const {
  FileFacts facts;
  facts.kind = FileKind::kRegular;
  // The number may be used again after a file is gone, but the birth differs: number 12 made at
  // tick 3 gives "model:12:3".
  facts.identity =
      FileIdentity("model:" + std::to_string(file.number) + ":" + std::to_string(file.birth));
  facts.changed = std::to_string(file.changed);
  facts.size = static_cast<std::int64_t>(file.bytes.size());
  // Counted from the names on each call, so an open file whose name was removed shows 0 links.
  facts.links = static_cast<std::uint64_t>(std::count_if(
      names_.begin(), names_.end(), [&](const auto& entry) { return entry.second == file.birth; }));
  facts.permissions = file.permissions;
  return facts;
}

FileFacts ModelDisk::factsOfName(const std::string& name) const {
  const auto found = names_.find(name);
  if (found == names_.end()) return {};
  return factsOf(files_.at(found->second));
}

FileFacts ModelDisk::factsOfOpen(std::intptr_t descriptor) const {
  return factsOf(fileOf(descriptor));
}

FileFacts ModelDisk::factsOfFolder() const {
  FileFacts facts;
  facts.kind = FileKind::kFolder;
  facts.identity = FileIdentity("model:folder");
  // The folder has no change time of its own; it shows the clock, which writes and cuts move as
  // well.
  facts.changed = std::to_string(clock_);
  facts.links = 2;
  facts.permissions = 0755;
  return facts;
}

ModelError ModelDisk::openForReading(const std::string& name, std::intptr_t& descriptor) {
  const auto found = names_.find(name);
  if (found == names_.end()) return ENOENT;
  descriptor = nextDescriptor_++;
  open_[descriptor] = {found->second, 0};
  return 0;
}

// The new tick serves as birth, first change time and key in files_. On EEXIST nothing changes and
// descriptor is left as it was.
ModelError ModelDisk::create(const std::string& name, unsigned permissions,
                             std::intptr_t& descriptor) {
  if (names_.count(name) > 0) return EEXIST;
  ModelFile file;
  file.number = freeNumber();
  file.birth = tick();
  file.changed = file.birth;
  file.permissions = permissions;
  files_[file.birth] = file;
  names_[name] = file.birth;
  descriptor = nextDescriptor_++;
  open_[descriptor] = {file.birth, 0};
  DiskChange change;
  change.kind = DiskChange::Kind::kCreate;
  change.file = file.birth;
  change.name = name;
  change.number = file.number;
  change.permissions = permissions;
  note(change);
  return 0;
}

bool ModelDisk::close(std::intptr_t descriptor) {
  const auto found = open_.find(descriptor);
  if (found == open_.end()) return false;
  const std::uint64_t birth = found->second.file;
  // The descriptor must go first: dropIfGone looks through open_ and would keep the file if it
  // still found it there.
  open_.erase(found);
  dropIfGone(birth);
  return true;
}

std::size_t ModelDisk::read(std::intptr_t descriptor, char* data, std::size_t size) {
  Descriptor& open = open_.at(descriptor);
  const std::string& bytes = files_.at(open.file).bytes;
  const auto at = static_cast<std::size_t>(open.position);
  if (at >= bytes.size()) return 0;
  // With 5 bytes, position 3 and size 10, two bytes are copied and the position becomes 5; the
  // next read returns 0.
  const std::size_t count = std::min(size, bytes.size() - at);
  std::memcpy(data, bytes.data() + at, count);
  open.position += static_cast<std::int64_t>(count);
  return count;
}

ModelError ModelDisk::write(std::intptr_t descriptor, const char* data, std::size_t size,
                            std::size_t& written) {
  written = 0;
  // An empty write moves no clock and leaves no record.
  if (size == 0) return 0;
  Descriptor& open = open_.at(descriptor);
  auto at = static_cast<std::uint64_t>(open.position);
  std::size_t count = size;
  if (sizeLimit_) {
    if (at >= *sizeLimit_) return EFBIG;
    // With a limit of 10, writing 5 bytes at position 8 lets 2 through, and the next write at 10
    // gets EFBIG.
    count = static_cast<std::size_t>(std::min<std::uint64_t>(count, *sizeLimit_ - at));
  }
  ModelFile& file = files_.at(open.file);
  // A position past the end leaves a gap of zero bytes: 2 bytes written at 5 into a 3-byte file
  // make it 7 long, with bytes 3 and 4 zero.
  if (file.bytes.size() < at + count) file.bytes.resize(at + count, '\0');
  file.bytes.replace(at, count, data, count);
  file.changed = tick();
  open.position += static_cast<std::int64_t>(count);
  written = count;
  DiskChange change;
  change.kind = DiskChange::Kind::kWrite;
  change.file = file.birth;
  change.offset = static_cast<std::int64_t>(at);
  // Holds just the bytes that went in, so replaying the change gives the same file even after a
  // short write.
  change.bytes.assign(data, count);
  note(change);
  return 0;
}

std::int64_t ModelDisk::position(std::intptr_t descriptor) const {
  const auto found = open_.find(descriptor);
  // An unknown descriptor gives -1 here, whereas seek, read and fileOf throw through at().
  return found == open_.end() ? -1 : found->second.position;
}

void ModelDisk::seek(std::intptr_t descriptor, std::int64_t offset) {
  open_.at(descriptor).position = offset;
}

ModelError ModelDisk::cut(std::intptr_t descriptor, std::int64_t size) {
  if (size < 0) return EINVAL;
  if (sizeLimit_ && static_cast<std::uint64_t>(size) > *sizeLimit_) return EFBIG;
  ModelFile& file = fileOf(descriptor);
  // Also lengthens: a 3-byte file cut at 5 gains two zero bytes.
  file.bytes.resize(static_cast<std::size_t>(size), '\0');
  file.changed = tick();
  DiskChange change;
  change.kind = DiskChange::Kind::kCut;
  change.file = file.birth;
  change.offset = size;
  note(change);
  return 0;
}

// Nothing in the file changes; the sync matters only as a point in the record between other
// changes.
void ModelDisk::syncFile(std::intptr_t descriptor) {
  DiskChange change;
  change.kind = DiskChange::Kind::kSyncFile;
  change.file = fileOf(descriptor).birth;
  note(change);
}

ModelError ModelDisk::remove(const std::string& name) {
  const auto found = names_.find(name);
  if (found == names_.end()) return ENOENT;
  // Copied out because erasing the name invalidates found.
  const std::uint64_t birth = found->second;
  names_.erase(found);
  // A descriptor still open on the file sees this new change time, so the file is stamped before
  // it may be dropped.
  files_.at(birth).changed = tick();
  DiskChange change;
  change.kind = DiskChange::Kind::kRemove;
  change.file = birth;
  change.name = name;
  note(change);
  dropIfGone(birth);
  return 0;
}

ModelError ModelDisk::rename(const std::string& from, const std::string& to, bool replace) {
  const auto found = names_.find(from);
  if (found == names_.end()) return ENOENT;
  const std::uint64_t birth = found->second;
  const auto target = names_.find(to);
  if (target != names_.end() && !replace) return EEXIST;
  // A rename onto another name of the same file changes nothing, as POSIX has it.
  if (target != names_.end() && target->second == birth) return 0;
  // The old birth is kept aside because names_[to] is about to be overwritten with the new one.
  std::optional<std::uint64_t> replaced;
  if (target != names_.end()) replaced = target->second;
  names_.erase(from);
  names_[to] = birth;
  // Both files get the same tick, as the rename is a single change.
  const std::uint64_t now = tick();
  files_.at(birth).changed = now;
  if (replaced) files_.at(*replaced).changed = now;
  DiskChange change;
  change.kind = DiskChange::Kind::kRename;
  change.file = birth;
  change.name = from;
  change.target = to;
  note(change);
  // By now the target name leads to the renamed file, so the replaced one survives only through
  // another name or an open descriptor.
  if (replaced) dropIfGone(*replaced);
  return 0;
}

std::vector<std::string> ModelDisk::names() const {
  std::vector<std::string> names;
  for (const auto& [name, birth] : names_) names.push_back(name);
  return names;
}

void ModelDisk::syncFolder() {
  DiskChange change;
  change.kind = DiskChange::Kind::kSyncFolder;
  note(change);
}

ModelFile& ModelDisk::fileOf(std::intptr_t descriptor) {
  return files_.at(open_.at(descriptor).file);
}

const ModelFile& ModelDisk::fileOf(std::intptr_t descriptor) const {
  return files_.at(open_.at(descriptor).file);
}

// Files without a name but still open hold their numbers too. With 12 and 14 taken, the answer is
// 13.
std::uint64_t ModelDisk::freeNumber() const {
  std::set<std::uint64_t> taken;
  for (const auto& [birth, file] : files_) taken.insert(file.number);
  // ext4 gives its first file number 12; the numbers below are the disk's own.
  std::uint64_t number = 12;
  while (taken.count(number) > 0) ++number;
  return number;
}

// Callers take away the name or descriptor first; whatever still refers to the file keeps it.
void ModelDisk::dropIfGone(std::uint64_t birth) {
  for (const auto& [name, named] : names_) {
    if (named == birth) return;
  }
  for (const auto& [descriptor, open] : open_) {
    if (open.file == birth) return;
  }
  files_.erase(birth);
}

void ModelDisk::note(DiskChange change) {
  if (!recording_) return;
  // The clock is read here, so a change must call tick before it calls note.
  change.tick = clock_;
  change.byAnotherProgram = asAnotherProgram_;
  record_.push_back(std::move(change));
}

ModelDisk& modelDisk() {
  // Made at the first call and kept until the program ends, so its contents carry over from one
  // user to the next until load replaces them.
  static ModelDisk disk;
  return disk;
}

}  // namespace vestibar
