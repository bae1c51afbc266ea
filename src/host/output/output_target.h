#pragma once

// The file that a program's output goes into by name, written as a shell's ">" writes it, but
// without ever deleting what is no regular file and without writing through another name:
//
//   - a character device or a named pipe is opened for writing as it stands and written;
//   - a regular file is replaced in one step: the output goes into a new scratch file beside it,
//     made exclusively under a name of its own, which is renamed over the old file once all is
//     written; it takes the old file's permission bits (0777 only) and, where the system lets
//     it, its owner and group. A name that stands for nothing gets a file the same way, with the
//     bits the umask allows. Until that rename the old file stays as it was, and a scratch file
//     that is not put in place is deleted;
//   - anything else (a symbolic link, a folder, a socket, a block device) is neither written nor
//     removed: kind() tells the caller, which refuses it with its own words.
//
// Every failure is a FatalError that names the output as given, for example
// "calls.csv: cannot write: No space left on device".

#include <filesystem>
#include <string>
#include <string_view>

#include "host/output/output_target_system.h"

namespace vestibar {

class OutputTarget {
 public:
  // Looks at what stands under `path` now, without following a symbolic link, and changes
  // nothing. A name the system cannot look at is a failure.
  explicit OutputTarget(std::filesystem::path path);
  // A scratch file not yet put in place is deleted; what stands under the name stays as it is.
  ~OutputTarget();
  OutputTarget(const OutputTarget&) = delete;
  OutputTarget& operator=(const OutputTarget&) = delete;

  // What stood under the name when the target was made.
  FileKind kind() const { return facts_.kind; }
  const std::string& name() const { return name_; }

  // Whether the file that reading `input` opens (symbolic links followed) is the very file that
  // stood under the output's name; false where either is none.
  bool isFileOf(const std::filesystem::path& input) const;
  // The same for the file open on the process's standard input.
  bool isStandardInput() const;

  // The first write opens the target as what stands under the name then asks: a device or a
  // named pipe as it stands, a new scratch file for a regular file or for none. Anything else
  // is a failure, and nothing is changed.
  void write(std::string_view bytes);
  // Closes the target; a scratch file, written out to the disk, then takes the output's name in
  // one step. Where nothing was written, nothing is made.
  void finish();

 private:
  void open();
  void createScratch(const TargetFacts& old);

  std::filesystem::path path_;
  std::string name_;
  TargetFacts facts_;
  TargetFile file_;
  // The scratch file while it is not yet in place; empty otherwise.
  std::filesystem::path scratch_;
};

}  // namespace vestibar
