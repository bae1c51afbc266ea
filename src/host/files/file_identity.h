#pragma once

#include <string>
#include <utility>

namespace vestibar {

// What stands under a name, without following a symbolic link (on Windows: a symbolic link or a
// junction). A name that leads through a regular file (ENOTDIR) stands for nothing. Windows names
// its devices NUL, CON and so on; its named pipes stand under \\.\pipe\.
enum class FileKind {
  kAbsent,
  kRegular,
  kSymbolicLink,
  kFolder,
  kCharacterDevice,
  kBlockDevice,
  kNamedPipe,
  kSocket,
  kOther,
};

// Tells one file from every other on the machine as long as it exists: the disk, the file's
// number on it and, where the system keeps it, when the file was made. A copy of a file, even one
// that keeps its times, has another identity. Its text, which the mark of a run keeps, holds no
// blank; none is known for a name that stands for nothing, or where the system tells none.
class FileIdentity {
 public:
  FileIdentity() = default;
  explicit FileIdentity(std::string text) : text_(std::move(text)) {}

  bool isKnown() const { return !text_.empty(); }
  const std::string& text() const { return text_; }
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;

 private:
  std::string text_;
};

}  // namespace vestibar
