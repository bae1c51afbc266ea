/*
 * Makes a folder with mkdtemp, creates files in it exclusively, and removes the whole tree in the
 * destructor.
 */
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "host/fatal_error.h"
#include "host/files/scratch_folder.h"
#include "host/files/system_handle_posix.h"

namespace vestibar {
namespace {

// TMPDIR where it is set, /tmp otherwise.
std::filesystem::path temporaryFolder() {
  // A TMPDIR that names no folder is an error here too, and leads to /tmp.
  std::error_code error;
  std::filesystem::path folder = std::filesystem::temp_directory_path(error);
  return error ? std::filesystem::path("/tmp") : folder;
}

}  // namespace

// mkdtemp makes the folder with mode 0700 under a name that nothing else stands under.
ScratchFolder::ScratchFolder(std::string_view prefix) {
  const std::filesystem::path folder = temporaryFolder();
  std::string pattern = (folder / (std::string(prefix) + "-XXXXXX")).string();
  // mkdtemp writes the name it chose over the six X in place, so `pattern` is the folder's path
  // afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) {
    failFileOperation(folder.string(), "make a private folder for temporary files", errno);
  }
  path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  // With an error_code, a failed removal does not throw out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path ScratchFolder::privateFile(std::string_view name) const {
  std::filesystem::path path = path_ / name;
  // O_EXCL makes a name already taken a failure.
  const int descriptor = openRetried(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
  if (descriptor < 0) failFileOperation(path.string(), "create", errno);
  ::close(descriptor);
  return path;
}

}  // namespace vestibar
