#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/streams.h"

namespace vestibar {

// Every failure below is a FatalError that names the file (its plain name, as the user sees it in
// the folder) and the operation, for example "VESTIBAR.DOC: cannot write: File too large".

class OutputFile;

// A file opened for binary reading, buffered so that callers may read a field at a time.
class InputFile final : public ByteSource {
 public:
  explicit InputFile(const std::filesystem::path& path);
  ~InputFile() override;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  std::size_t read(char* data, std::size_t size) override;
  // Lends the bytes from the buffer; only a request larger than the buffer is copied.
  std::string_view readInPlace(std::size_t size) override;
  void close();

 private:
  friend std::uint64_t copyBytes(InputFile& input, OutputFile& output, std::uint64_t limit);
  void refill();
  // Reads until the buffer holds `size` unread bytes, or the file ends.
  void fillTo(std::size_t size);

  std::string name_;
  int descriptor_ = -1;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool atEnd_ = false;
};

// A file created empty (an existing one is truncated) and written in large blocks: small writes
// gather in a buffer, and a full buffer goes to the system at once. A failed write is reported by
// the write that fills the buffer, or by close(), which also reports a failed close. The
// destructor of a file that was not closed writes out what it holds and closes it silently, which
// only happens while a failure is already ending the run.
class OutputFile final : public ByteSink {
 public:
  // A file that must not exist yet, created with these permission bits (the umask does not narrow
  // them).
  struct NewFile {
    unsigned permissions;
  };

  // A file written over from its first byte, created when it is missing: the pages of what it
  // held are reused instead of freed and taken anew, which makes rewriting a large file much
  // cheaper. close() cuts off whatever lies beyond the bytes written. With `permissions`, the
  // file gets these permission bits.
  struct Overwrite {
    std::optional<unsigned> permissions;
  };

  enum class Creation { kReplace, kNew, kOverwrite };

  // No form follows a symbolic link: a link under the name is a fatal failure, so a run never
  // writes outside its folder.
  explicit OutputFile(const std::filesystem::path& path);
  OutputFile(const std::filesystem::path& path, NewFile newFile);
  OutputFile(const std::filesystem::path& path, Overwrite);
  ~OutputFile() override;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Sets room aside on the disk for `size` more bytes behind those written so far, so that the
  // system takes it in one step rather than block by block as the writes come, which is much
  // cheaper. The file's size and bytes stay as they are; a system that cannot do it just goes on.
  // close() gives back room that was not written.
  void reserve(std::uint64_t size) override;
  void close();

 private:
  friend std::uint64_t copyBytes(InputFile& input, OutputFile& output, std::uint64_t limit);
  OutputFile(const std::filesystem::path& path, Creation creation,
             std::optional<unsigned> permissions);
  void cutAtTheEndWritten();
  // Whether room set aside and not written lies beyond `end`, where the bytes written end.
  bool holdsRoomBeyond(std::int64_t end) const;
  void takeOverflow(std::string_view bytes) override;
  // Writes the buffered bytes to the system and empties the buffer; a failed write is fatal.
  void flush();

  std::string name_;
  Creation creation_;
  int descriptor_ = -1;
  // Where the room set aside by reserve() ends; 0 when none was.
  std::uint64_t reservedEnd_ = 0;
  std::vector<char> buffer_;
};

// Copies the next bytes of `input`, up to `limit` of them, to the end of `output` and returns how
// many it copied: fewer only where the input ends. The system copies them from file to file where
// it can, without passing them through the program.
std::uint64_t copyBytes(InputFile& input, OutputFile& output, std::uint64_t limit);

// The size of a file in bytes; 0 for a file that does not exist, which is not created. Anything
// that is not a regular file (a folder, say) cannot be opened as a log and is a fatal failure.
std::int64_t probeSize(const std::filesystem::path& path);

bool fileExists(const std::filesystem::path& path);

// What stands under a name, without following a symbolic link. A name that leads through a
// regular file (ENOTDIR) stands for nothing.
enum class FileKind { kAbsent, kRegular, kSymbolicLink, kFolder, kOther };
FileKind kindOf(const std::filesystem::path& path);

// A name the run writes must be a regular file of the folder, or stand for nothing; anything else
// (a symbolic link, a folder, a named pipe) is a fatal failure that names it.
void requireRegularOrAbsent(const std::filesystem::path& path);

// Fatal unless the existing regular file may be opened for writing. The file is not changed.
void checkWritable(const std::filesystem::path& path);

// Fatal unless files may be created and deleted in the folder.
void checkFolderWritable(const std::filesystem::path& folder);

// The permission bits of a file, its own and not those of a link's target.
unsigned permissionsOf(const std::filesystem::path& path);

// Renames a file of the folder, replacing what stands under the new name in one step.
void renameFile(const std::filesystem::path& from, const std::filesystem::path& to);

// Swaps the contents of two names of the folder in one step, where the file system can; false,
// with nothing changed, where it cannot.
bool exchangeFiles(const std::filesystem::path& first, const std::filesystem::path& second);

// What tells a file from every other one while it exists ("device:inode"), the file's own and not
// a link's target; empty when nothing stands under the name.
std::string fileIdentity(const std::filesystem::path& path);

// Whether a regular file has no other name than this one (no hard link elsewhere), belongs to
// this user and may be opened for writing; such a file can be written over, and given other
// permission bits, without changing anything else.
bool isOnlyNameAndWritable(const std::filesystem::path& path);

// Appends bytes to a file, creating it when it is missing; a symbolic link is refused.
void appendToFile(const std::filesystem::path& path, std::string_view bytes);

// Deletes a file; a file that does not exist is left alone. A failed delete is fatal.
void removeFile(const std::filesystem::path& path);

// The whole content of a file, for the in-process SORT. A missing file is fatal, and so is a
// symbolic link where links are refused.
enum class Links { kFollow, kRefuse };
std::string readWholeFile(const std::filesystem::path& path, Links links = Links::kFollow);

// Copies every byte of `source` into `destination`, which is created anew (an existing one is
// truncated). Failures as for InputFile and OutputFile, named by the file they concern.
void copyFile(const std::filesystem::path& source, const std::filesystem::path& destination);

// The whole content of a file without copying it: mapped into memory where the system allows,
// read otherwise. The file must not be shortened while the content is in use (creating it anew
// would do that), so a file that is both read and written goes through readWholeFile instead.
// Failures as for InputFile.
class MappedFile {
 public:
  explicit MappedFile(const std::filesystem::path& path);
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  std::string_view bytes() const { return bytes_; }

 private:
  void* mapping_ = nullptr;
  std::size_t mappingSize_ = 0;
  std::string copy_;
  std::string_view bytes_;
};

}  // namespace vestibar
