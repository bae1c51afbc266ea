#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/files/system_file.h"
#include "host/streams/streams.h"

namespace vestibar {

// The files of the run: buffered, and made, replaced and deleted in an order of steps that is the
// same on every system, above the system's own calls of system_file.h (which callers get here
// too). Every failure below is a FatalError that names the file (its plain name, as the user sees
// it in the folder) and the operation, for example "VESTIBAR.DOC: cannot write: File too large".

class OutputFile;

// Where a file that this run made is opened again by its name: another file under that name now,
// or the same file written since (by another program, or a copy made over it with cp, which
// keeps the file), is a fatal failure, before a byte of it is used.
[[noreturn]] void failReplacedWhileRunning(const std::string& name);

// A file opened for binary reading, buffered so that callers may read a field at a time.
class InputFile final : public ByteSource {
 public:
  explicit InputFile(const std::filesystem::path& path);
  // A file this run made and left as `made` (its identity, size and change time): see
  // failReplacedWhileRunning.
  InputFile(const std::filesystem::path& path, const FileFacts& made);
  // The file under the name, or null where nothing stands there (a symbolic link that leads to
  // nothing included).
  static std::unique_ptr<InputFile> openIfThere(const std::filesystem::path& path);
  ~InputFile() override;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  std::size_t read(char* data, std::size_t size) override;
  // Lends the bytes from the buffer; only a request larger than the buffer is copied.
  std::string_view readInPlace(std::size_t size) override;
  // The facts of the open file itself, a link's target where the name is a link.
  FileFacts facts() const;
  // The size the file had when it was opened.
  std::int64_t sizeWhenOpened() const { return file_.sizeWhenOpened(); }
  // Reading goes on from `offset`.
  void seekTo(std::int64_t offset);
  void close();

 private:
  friend std::uint64_t copyBytes(InputFile& input, OutputFile& output, std::uint64_t limit);
  explicit InputFile(SystemFile file);
  void refill();
  // Reads until the buffer holds `size` unread bytes, or the file ends.
  void fillTo(std::size_t size);

  std::string name_;
  SystemFile file_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool atEnd_ = false;
};

// A file made anew and written in large blocks: small writes gather in a buffer, and a full
// buffer goes to the system at once. A failed write is reported by the write that fills the
// buffer, or by close(), which also reports a failed close. The destructor of a file that was not
// closed writes out what it holds and closes it silently, which only happens while a failure is
// already ending the run.
class OutputFile final : public ByteSink {
 public:
  struct Options {
    // The permission bits the file gets, exactly (the umask does not narrow them); without them,
    // those that the umask allows.
    std::optional<unsigned> permissions;
    // Bits the file never gets, whatever `permissions` or the umask give: those that the files it
    // carries the bytes of keep from others.
    unsigned withheld = 0;
    // The name that failures give, where the file's own name would mislead, for example
    // "KESTAL.LOG (the working copy of VORNVM.LOG)".
    std::string shownName;
  };

  // The file is always created exclusively (O_EXCL) and never through a symbolic link, so
  // nothing written here reaches a file of another name or outside the folder, and nothing is
  // deleted to make room for it: a file under the name is a failure that says so.
  explicit OutputFile(const std::filesystem::path& path) : OutputFile(path, Options{}) {}
  OutputFile(const std::filesystem::path& path, const Options& options);
  ~OutputFile() override;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Allocates disk space for `size` more bytes behind those written so far, so that the
  // system takes it in one step rather than block by block as the writes come, which is much
  // cheaper. The file's size and bytes stay as they are; a system that cannot do it just goes on.
  // close() gives back an allocation that was not written.
  void reserve(std::uint64_t size) override;
  // Hands the buffered bytes to the system, so that a reader of the file by name sees them.
  void flush();
  // flush(), and returns once the bytes are on the disk itself, safe from a power loss.
  void sync();
  // The last write: what is buffered goes to the file, and an allocation not written is
  // given back. The file stays open, unchanged from here on, so that its facts are those of what
  // it finally holds; close() then only closes it.
  void finish();
  // From here on, each block handed to the system goes on to the disk at once, while the next
  // one is made, so that sync() has little left to wait for.
  void writeBehind();
  // Writing begins again at `offset`, the bytes before it left as they stand; finish() or close()
  // then cuts off what lies beyond the bytes written, and so does a failure that ends the run
  // before it.
  void startOverAt(std::int64_t offset);
  // finish(), then writes `bytes` over the file's first bytes, at once and unbuffered: the file's
  // end stays where the rest was written, and close() cuts nothing.
  void writeAtStart(std::string_view bytes);
  // Gives the open file this name too, replacing what stands under it in one step, and drops
  // its present one.
  void renameTo(const std::filesystem::path& path);
  // The facts of the open file itself, whatever stands under its name now.
  FileFacts facts() const;
  void close();

 private:
  friend std::uint64_t copyBytes(InputFile& input, OutputFile& output, std::uint64_t limit);
  void cutAtTheEndWritten();
  // Whether an allocation not written lies beyond `end`, where the bytes written end.
  bool holdsAllocationBeyond(std::int64_t end) const;
  void takeOverflow(std::string_view bytes) override;
  // Writes the buffered bytes to the system and empties the buffer; a failed write is fatal.
  void writeBuffered();
  void writeToSystem(std::string_view bytes);

  std::string name_;
  std::filesystem::path path_;
  SystemFile file_;
  // Set by startOver(): whatever lies beyond the end written goes at close.
  bool startedOver_ = false;
  bool writingBehind_ = false;
  // Where the allocation that reserve() made ends; 0 when none was.
  std::uint64_t reservedEnd_ = 0;
  std::vector<char> buffer_;
};

// Copies the next bytes of `input`, up to `limit` of them, to the end of `output` and returns how
// many it copied: fewer only where the input ends. The system copies them from file to file where
// it can, without passing them through the program.
std::uint64_t copyBytes(InputFile& input, OutputFile& output, std::uint64_t limit);

// A name the run writes must be a regular file of the folder, or stand for nothing; anything else
// (a symbolic link, a folder, a named pipe) is a fatal failure that names it.
void requireRegularOrAbsent(const std::filesystem::path& path);

// Fatal where mayReplace says no: a name the run replaces or deletes must be the user's to change.
void requireReplaceable(const std::filesystem::path& path);

// Renames a file of the folder, replacing what stands under the new name in one step.
void renameFile(const std::filesystem::path& from, const std::filesystem::path& to);

// Returns once the folder's names (files made, renamed or deleted in it) are on the disk itself.
void syncFolder(const std::filesystem::path& folder);

// What removeIfStill found.
enum class Removal {
  kRemoved,
  // Nothing stood under the name.
  kGone,
  // Another file stands there, or the file was written since: it stays.
  kChanged,
};
// Deletes what stands under the name only while it is still the file `seen`: the same identity,
// size and change time. The file first takes a name of its own (trashName), is checked there and
// only then deleted, so a file that another program puts under the name meanwhile is never
// deleted in its place: it is put back, or, where yet another file took the name in the
// meantime, kept under that name of its own and reported.
Removal removeIfStill(const std::filesystem::path& path, const FileFacts& seen);

// The name of its own that removeIfStill gives a file before deleting it: "VESTIBAR-" and 16 hex
// digits drawn from the file's identity, then ".DEL". A run that was stopped between the two
// steps leaves the file under it.
std::string trashName(const FileFacts& file);
// Deletes what earlier runs left under such names, where each is still the file its name was
// drawn from; gives the names of those that are not, which stay, in order.
std::vector<std::string> removeLeftOverTrash(const std::filesystem::path& folder);

// The whole content of a file, for the in-process SORT. A missing file is fatal, and so is a
// symbolic link where links are refused. Past `limit` bytes it stops: the result then holds
// `limit` + 1 bytes, which tells the caller that the file is longer.
std::string readWholeFile(const std::filesystem::path& path, Links links = Links::kFollow,
                          std::size_t limit = static_cast<std::size_t>(-1) - 1);

// The whole content of a file without copying it: mapped into memory where the system allows,
// read otherwise. The file must not be shortened while the content is in use (creating it anew
// would do that), so a file that is both read and written goes through readWholeFile instead.
// Failures as for InputFile.
class MappedFile {
 public:
  explicit MappedFile(const std::filesystem::path& path) : MappedFile(path, FileFacts{}) {}
  // A file this run made and left as `made`: see failReplacedWhileRunning.
  MappedFile(const std::filesystem::path& path, const FileFacts& made);
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  std::string_view bytes() const { return bytes_; }

 private:
  const char* mapping_ = nullptr;
  std::size_t mappingSize_ = 0;
  std::string copy_;
  std::string_view bytes_;
};

}  // namespace vestibar
