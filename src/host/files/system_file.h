#pragma once

// The files and the names of the system, as the buffers and the order of steps of files.cpp and
// the callers use them: one small call per function, with one file per system behind them all
// (system_file_posix.cpp, system_file_windows.cpp). Every failure is a FatalError that names the
// file (its plain name, as the user sees it in the folder) and the operation in the same words on
// every system, for example "VESTIBAR.DOC: cannot write: File too large".

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/fatal_error.h"
#include "host/files/file_identity.h"
#include "host/files/system_handle.h"

namespace vestibar {

// What the system tells of one file, its own and not a link's target.
struct FileFacts {
  FileKind kind = FileKind::kAbsent;
  // None for kAbsent.
  FileIdentity identity;
  // When the file's bytes or names last changed, as finely as the system tells; nobody can set
  // it back. It holds no blank.
  std::string changed;
  std::int64_t size = 0;
  // How many names the file has, in this folder and elsewhere.
  std::uint64_t links = 0;
  // The permission bits; on Windows 0444 for a read-only file and 0666 otherwise.
  unsigned permissions = 0;
};

// Whether `now` is still the file as the run left it (or saw it): the same file, of the same size,
// changed at the same time. A copy made over a file with cp keeps the file but not the time.
inline bool isAsLeft(const FileFacts& left, const FileFacts& now) {
  return now.kind != FileKind::kAbsent && now.identity == left.identity &&
         now.size == left.size && now.changed == left.changed;
}

// Whether a file is read through a symbolic link under its name, or refused.
enum class Links { kFollow, kRefuse };

// The name a message shows: the file's plain name, as the user sees it in the folder.
inline std::string displayName(const std::filesystem::path& path) {
  std::string name = path.filename().string();
  return name.empty() ? path.string() : name;
}

// The reports that every system gives in the same words.
[[noreturn]] inline void failSymbolicLink(const std::string& name) {
  throw FatalError(name +
                   ": is a symbolic link; the run writes this file and follows no link out of the "
                   "folder, so remove the link first");
}
// "NAME: cannot OPERATION: Is a directory" for a folder, "...: Not a regular file" otherwise.
[[noreturn]] inline void failNotRegular(const std::string& name, std::string_view operation,
                                        FileKind kind) {
  failFileOperation(name, operation,
                    kind == FileKind::kFolder ? "Is a directory" : "Not a regular file");
}

// A file that the run makes stands under its name already: put there while the run went on,
// since the run looked before (or left there by someone the run cannot know of).
[[noreturn]] inline void failNameTaken(const std::string& name) {
  throw FatalError(name +
                   ": another file stands under this name now, put there while the run was going "
                   "on (by another program?), so the run stopped; if that file is yours, keep it "
                   "under another name, then delete " +
                   name + " and run again");
}

// A file the run must write is read-only for its owner, who may make it writable with `command`
// ("chmod u+w VESTIBAR.DOC", "attrib -r VESTIBAR.DOC").
[[noreturn]] inline void failReadOnly(const std::string& name, std::string_view command) {
  failFileOperation(name, "open for writing",
                    "Permission denied; the file is read-only, and " + std::string(command) + " " +
                        name + " makes it writable");
}

// One open file of the system. It is closed silently when it goes; close() reports a failure.
class SystemFile {
 public:
  SystemFile() = default;
  SystemFile(SystemFile&& other) noexcept = default;
  SystemFile& operator=(SystemFile&& other) noexcept = default;

  // A regular file opened for reading; anything else (a folder, a named pipe, which is never
  // waited for) is refused, and so is a symbolic link with Links::kRefuse.
  static SystemFile openForReading(const std::filesystem::path& path, const std::string& name,
                                   Links links = Links::kFollow);
  // As openForReading, but where nothing stands under the name (a symbolic link that leads to
  // nothing included) the file given back is not open.
  static SystemFile openForReadingIfThere(const std::filesystem::path& path,
                                          const std::string& name);

  // A file created exclusively, never through a symbolic link, so that nothing written reaches a
  // file of another name or outside the folder: a file under the name is a failure
  // (failNameTaken). With `permissions` the file gets exactly their permission bits (the umask
  // does not narrow them); it never gets the bits of `withheld`, nor set-user-ID, set-group-ID and
  // sticky bits.
  static SystemFile create(const std::filesystem::path& path, const std::string& name,
                           std::optional<unsigned> permissions, unsigned withheld = 0);

  bool isOpen() const { return handle_.isOpen(); }
  // The name that failures give from now on.
  void setName(std::string name) { name_ = std::move(name); }
  const std::string& name() const { return name_; }
  // The size the file had when it was opened.
  std::int64_t sizeWhenOpened() const { return sizeWhenOpened_; }

  // Up to `size` bytes, fewer where the system gives fewer; 0 at the end of the file.
  std::size_t readSome(char* data, std::size_t size);
  // Writes all of the bytes, however many pieces the system takes them in.
  void writeAll(const char* data, std::size_t size);
  // As writeAll, as far as it goes and reporting nothing: for a failure already ending the run.
  void writeAllQuietly(const char* data, std::size_t size) noexcept;
  // Where the next byte is read or written; -1 where the file cannot tell.
  std::int64_t position() const noexcept;
  void seekToStart();
  // Reading goes on from `offset`.
  void seekTo(std::int64_t offset);
  // Ends the file at `end`, which is where the position stays. A failure closes the file.
  void cutAt(std::int64_t end);
  void cutAtQuietly(std::int64_t end) noexcept;
  // Allocates disk space for `size` bytes from `start` at once, without changing the file's size
  // or bytes. Only a hint: where the system cannot, the writes take the space as they come.
  void allocate(std::uint64_t start, std::uint64_t size) noexcept;
  // Returns once the file's bytes are on the disk itself, safe from a power loss.
  void syncToDisk();
  // Lets the disk begin writing the `size` bytes that end at the position, without waiting for
  // it. Only a hint: where the system cannot, a sync writes them all.
  void startWriteBack(std::uint64_t size) noexcept;
  // The facts of the open file itself, whatever stands under its name now.
  FileFacts facts() const;
  void close();

  // Lets the system copy up to `limit` bytes from this file to `output`, without passing them
  // through the program, and gives how many it copied: fewer at the end of the input, or where
  // the system cannot make the copy (0 where it has no such call), which the plain copy that
  // follows then finds out and reports. Both positions stand behind the bytes copied.
  std::uint64_t copyInSystemTo(SystemFile& output, std::uint64_t limit) noexcept;

  // The file's first `size` bytes mapped into memory, read only, for as long as unmap() has not
  // been called; null where the system cannot map the file. The mapping outlives the file.
  const char* map(std::size_t size) noexcept;
  static void unmap(const char* data, std::size_t size) noexcept;

 private:
  SystemFile(SystemHandle handle, std::string name, std::int64_t size)
      : handle_(std::move(handle)), name_(std::move(name)), sizeWhenOpened_(size) {}

  SystemHandle handle_;
  std::string name_;
  std::int64_t sizeWhenOpened_ = 0;
};

// The names of the folder, one system call each; files.h adds the order of steps where a name is
// changed (removeFile, renameFile, syncFolder).

// The facts of what stands under the name, without following a symbolic link.
FileFacts factsOf(const std::filesystem::path& path);

FileKind kindOf(const std::filesystem::path& path);

// The folder as a report shows it: its whole path, without a closing separator.
std::string shownFolder(const std::filesystem::path& folder);

// The size of a file in bytes; 0 for a file that does not exist, which is not created. Anything
// that is not a regular file (a folder, say) cannot be opened as a log and is a fatal failure.
std::int64_t probeSize(const std::filesystem::path& path);

bool fileExists(const std::filesystem::path& path);

// Whether both names lead to one and the same file, following symbolic links; false where either
// stands for nothing.
bool sameFile(const std::filesystem::path& first, const std::filesystem::path& second);

// Fatal unless the existing regular file may be opened for writing. The file is not changed.
void checkWritable(const std::filesystem::path& path);

// Fatal unless files may be created and deleted in the folder.
void checkFolderWritable(const std::filesystem::path& folder);

// Whether this user may delete or replace what stands under the name: not so in a shared folder
// whose sticky bit lets only a file's owner (or the folder's owner) do that. True where nothing
// stands there, and always on Windows.
bool mayReplace(const std::filesystem::path& path);

// What the disk of a folder has left for this user; each figure is none where the system cannot
// tell it.
struct FreeRoom {
  // Bytes.
  std::optional<std::uint64_t> bytes;
  // Files that may still be made (inodes), whatever the room for their bytes.
  std::optional<std::uint64_t> files;
};
FreeRoom freeRoomOf(const std::filesystem::path& folder);

// Deletes what stands under the name as POSIX unlink does (a hard link elsewhere keeps its bytes,
// a missing name is no failure); a failure names the file and `operation`.
void removeName(const std::filesystem::path& path, std::string_view operation);
// Renames, replacing what stands under the new name in one step.
void renameName(const std::filesystem::path& from, const std::filesystem::path& to);
// Renames only where nothing stands under the new name, in one step: false, with nothing
// changed, where something does.
bool renameIfFree(const std::filesystem::path& from, const std::filesystem::path& to);
// The names of the folder's entries, "." and ".." left out; none where it cannot be read.
std::vector<std::string> namesInFolder(const std::filesystem::path& folder);
// Returns once the folder's names are on the disk itself.
void syncNames(const std::filesystem::path& folder);

// For tests: every file written reaches no further than `bytes`; the write that would pass the
// limit writes the bytes below it, and the next one fails with "File too large", as a file-size
// limit does. std::nullopt lifts the limit. (POSIX: RLIMIT_FSIZE; Windows: a limit of its own.)
void limitFileSizeForTests(std::optional<std::uint64_t> bytes);

}  // namespace vestibar
