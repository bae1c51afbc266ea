// The files and the names of system_file.h on the model disk of disk_model.h, for the tests that
// rebuild what a power loss leaves: every call fails as the POSIX one does, in the same words.
// The model has no links, no mapping and no copy of its own, so map() gives null and
// copyInSystemTo() copies nothing, and files.cpp reads and copies through the program instead.

#include <cerrno>

#include "host/fatal_error.h"
#include "host/files/disk_model.h"
#include "host/files/system_file.h"

namespace vestibar {
namespace {

// For a path that the model has no place for: a test that strays outside its folder stops here
// instead of reaching the real disk.
[[noreturn]] void failElsewhere(const std::filesystem::path& path) {
  throw FatalError(path.string() + ": is not in the folder of the model disk");
}

// The name of a file of the folder; the folder itself is refused as POSIX refuses to open it for
// what `operation` does.
std::string nameOf(const std::filesystem::path& path, std::string_view operation) {
  std::string name;
  // placeOf fills `name` for a file of the folder. The kFolder case needs no break, since
  // failNotRegular never returns.
  switch (modelDisk().placeOf(path, name)) {
    case ModelDisk::Place::kName:
      return name;
    case ModelDisk::Place::kFolder:
      failNotRegular(displayName(path), operation, FileKind::kFolder);
    case ModelDisk::Place::kElsewhere:
      break;
  }
  failElsewhere(path);
}

}  // namespace

SystemFile SystemFile::openForReading(const std::filesystem::path& path, const std::string& name,
                                      Links) {
  // The Links argument is ignored, as there is no link to follow or refuse. The descriptor belongs
  // to the model disk and is wrapped in a SystemHandle like one of the system.
  std::intptr_t descriptor = 0;
  const ModelError error = modelDisk().openForReading(nameOf(path, "open for reading"), descriptor);
  if (error != 0) failFileOperation(name, "open for reading", error);
  return SystemFile(SystemHandle(descriptor), name, modelDisk().factsOfOpen(descriptor).size);
}

SystemFile SystemFile::openForReadingIfThere(const std::filesystem::path& path,
                                             const std::string& name) {
  // A default SystemFile is not open, which is how the caller learns that the name is free. A path
  // outside the folder still fails, in kindOf.
  if (kindOf(path) == FileKind::kAbsent) return SystemFile();
  return openForReading(path, name);
}

SystemFile SystemFile::create(const std::filesystem::path& path, const std::string& name,
                              std::optional<unsigned> permissions, unsigned withheld) {
  std::intptr_t descriptor = 0;
  // The umask of 022 that a user's shell has.
  const unsigned allowed = 0777 & ~withheld;
  // The mask 0777 drops set-user-ID, set-group-ID and sticky bits. A request for 04755 gives 0755;
  // no request gives 0644, or 0600 with 0077 withheld. Requested bits are not narrowed by the
  // umask, only the default is.
  const unsigned bits = permissions ? *permissions & allowed : 0644 & allowed;
  const ModelError error = modelDisk().create(nameOf(path, "create"), bits, descriptor);
  // A taken name has its own report, so it is tested before the general failure.
  if (error == EEXIST) failNameTaken(name);
  if (error != 0) failFileOperation(name, "create", error);
  return SystemFile(SystemHandle(descriptor), name, 0);
}

std::size_t SystemFile::readSome(char* data, std::size_t size) {
  // The model's read gives no error code, so a closed file has to be caught here.
  if (!modelDisk().isOpen(handle_.value())) failFileOperation(name_, "read", EBADF);
  return modelDisk().read(handle_.value(), data, size);
}

void SystemFile::writeAll(const char* data, std::size_t size) {
  if (!modelDisk().isOpen(handle_.value())) failFileOperation(name_, "write", EBADF);
  // The model may take fewer bytes than offered, as at a file-size limit: of 6 bytes under a limit
  // of 4, the first turn writes 4 and the next one, offering 2, gets the error. The check above
  // also makes an empty write to a closed file fail.
  while (size > 0) {
    std::size_t written = 0;
    const ModelError error = modelDisk().write(handle_.value(), data, size, written);
    if (error != 0) failFileOperation(name_, "write", error);
    data += written;
    size -= written;
  }
}

void SystemFile::writeAllQuietly(const char* data, std::size_t size) noexcept {
  // The same loop as writeAll, but a closed file or an error just ends it, leaving what was
  // written so far.
  if (!modelDisk().isOpen(handle_.value())) return;
  while (size > 0) {
    std::size_t written = 0;
    if (modelDisk().write(handle_.value(), data, size, written) != 0) return;
    data += written;
    size -= written;
  }
}

std::int64_t SystemFile::position() const noexcept { return modelDisk().position(handle_.value()); }

void SystemFile::seekToStart() {
  // Reported as a write, since the caller goes back to the start to write there.
  if (!modelDisk().isOpen(handle_.value())) failFileOperation(name_, "write", EBADF);
  modelDisk().seek(handle_.value(), 0);
}

void SystemFile::seekTo(std::int64_t offset) {
  if (offset < 0 || !modelDisk().isOpen(handle_.value())) {
    // A negative offset is reported before a closed file, so seekTo(-1) says "Invalid argument" in
    // either state.
    failFileOperation(name_, "read", offset < 0 ? EINVAL : EBADF);
  }
  modelDisk().seek(handle_.value(), offset);
}

void SystemFile::cutAt(std::int64_t end) {
  const ModelError error =
      modelDisk().isOpen(handle_.value()) ? modelDisk().cut(handle_.value(), end) : EBADF;
  if (error != 0) {
    // The handle is closed before the failure is thrown, so that nobody can go on writing to a
    // file whose end is uncertain.
    handle_.closeQuietly();
    failFileOperation(name_, "write", error);
  }
}

void SystemFile::cutAtQuietly(std::int64_t end) noexcept {
  // Unlike cutAt, a failed cut leaves the file open.
  if (modelDisk().isOpen(handle_.value())) static_cast<void>(modelDisk().cut(handle_.value(), end));
}

// Nothing to do, as the call is only a hint that its caller may not rely on.
void SystemFile::allocate(std::uint64_t, std::uint64_t) noexcept {}

void SystemFile::syncToDisk() {
  if (!modelDisk().isOpen(handle_.value())) failFileOperation(name_, "write to the disk", EBADF);
  // Tells the model that this file's bytes would now survive a power loss; the folder's names need
  // syncNames for that.
  modelDisk().syncFile(handle_.value());
}

// Makes nothing durable: only syncToDisk does that, so a test cannot mistake this hint for a sync.
void SystemFile::startWriteBack(std::uint64_t) noexcept {}

FileFacts SystemFile::facts() const {
  if (!modelDisk().isOpen(handle_.value())) failFileOperation(name_, "examine", EBADF);
  // Asked by descriptor and not by name, so the facts can still be had after the name is removed.
  return modelDisk().factsOfOpen(handle_.value());
}

void SystemFile::close() {
  // Closing a file that is not open is a failure, as with POSIX close.
  if (!handle_.close()) failFileOperation(name_, "close", EBADF);
}

std::uint64_t SystemFile::copyInSystemTo(SystemFile&, std::uint64_t) noexcept { return 0; }

const char* SystemFile::map(std::size_t) noexcept { return nullptr; }

void SystemFile::unmap(const char*, std::size_t) noexcept {}

FileFacts factsOf(const std::filesystem::path& path) {
  std::string name;
  // Unlike nameOf, this accepts the folder itself, which has facts of its own; kindOf, fileExists
  // and probeSize rest on that.
  switch (modelDisk().placeOf(path, name)) {
    case ModelDisk::Place::kName:
      return modelDisk().factsOfName(name);
    case ModelDisk::Place::kFolder:
      return modelDisk().factsOfFolder();
    case ModelDisk::Place::kElsewhere:
      break;
  }
  failElsewhere(path);
}

FileKind kindOf(const std::filesystem::path& path) { return factsOf(path).kind; }

std::string shownFolder(const std::filesystem::path& folder) {
  std::string shown = std::filesystem::absolute(folder).lexically_normal().string();
  // Normalizing "/a/b/." leaves "/a/b/", whose last separator goes; the length test keeps the root
  // "/" whole.
  if (shown.size() > 1 && shown.back() == '/') shown.pop_back();
  return shown;
}

std::int64_t probeSize(const std::filesystem::path& path) {
  const FileFacts facts = factsOf(path);
  // Only a folder is refused; a missing file is no failure and gives the size in its facts, 0.
  if (facts.kind == FileKind::kFolder) failNotRegular(displayName(path), "open", facts.kind);
  return facts.size;
}

bool fileExists(const std::filesystem::path& path) {
  return factsOf(path).kind != FileKind::kAbsent;
}

bool sameFile(const std::filesystem::path& first, const std::filesystem::path& second) {
  const FileFacts one = factsOf(first);
  // The first name is tested for absence so that two missing names do not count as one file.
  return one.kind != FileKind::kAbsent && one.identity == factsOf(second).identity;
}

void checkWritable(const std::filesystem::path& path) {
  const FileFacts facts = factsOf(path);
  // Looks only at the kind: the permission bits play no part, so a read-only file passes here.
  if (facts.kind == FileKind::kAbsent) {
    failFileOperation(displayName(path), "open for writing", ENOENT);
  }
  if (facts.kind == FileKind::kFolder) {
    failFileOperation(displayName(path), "open for writing", EISDIR);
  }
}

// The model's folder takes files at any time, so there is nothing to test.
void checkFolderWritable(const std::filesystem::path&) {}

bool mayReplace(const std::filesystem::path&) { return true; }

FreeRoom freeRoomOf(const std::filesystem::path&) {
  // Fixed figures, 2^40 bytes and 2^30 files, large enough that room does not run out in a test;
  // they do not shrink as files are written.
  return {std::uint64_t{1} << 40, std::uint64_t{1} << 30};
}

void removeName(const std::filesystem::path& path, std::string_view operation) {
  const ModelError error = modelDisk().remove(nameOf(path, operation));
  // A missing name counts as removed; the folder itself has already been refused by nameOf.
  if (error != 0 && error != ENOENT) failFileOperation(displayName(path), operation, error);
}

void renameName(const std::filesystem::path& from, const std::filesystem::path& to) {
  // Built first because the refusals of nameOf use these words as well. A failed rename names the
  // old file and has the new name in the operation: "A: cannot rename to B: ...".
  const std::string operation = "rename to " + displayName(to);
  // The last argument lets the rename replace what stands under the new name.
  const ModelError error = modelDisk().rename(nameOf(from, operation), nameOf(to, operation), true);
  if (error != 0) failFileOperation(displayName(from), operation, error);
}

bool renameIfFree(const std::filesystem::path& from, const std::filesystem::path& to) {
  const std::string operation = "rename to " + displayName(to);
  const ModelError error =
      modelDisk().rename(nameOf(from, operation), nameOf(to, operation), false);
  // Only a taken new name gives false; other errors, such as a missing source, are failures.
  if (error == EEXIST) return false;
  if (error != 0) failFileOperation(displayName(from), operation, error);
  return true;
}

std::vector<std::string> namesInFolder(const std::filesystem::path& folder) {
  std::string name;
  // A path that is not the model's folder counts as unreadable and gives no names, whereas
  // syncNames fails on it: a sync that did nothing must not pass for one that was done.
  if (modelDisk().placeOf(folder, name) != ModelDisk::Place::kFolder) return {};
  return modelDisk().names();
}

void syncNames(const std::filesystem::path& folder) {
  std::string name;
  if (modelDisk().placeOf(folder, name) != ModelDisk::Place::kFolder) failElsewhere(folder);
  modelDisk().syncFolder();
}

// The limit is kept by the model disk, so it touches no real file of the test process.
void limitFileSizeForTests(std::optional<std::uint64_t> bytes) { modelDisk().limitFileSize(bytes); }

}  // namespace vestibar
