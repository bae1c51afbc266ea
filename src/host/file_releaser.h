#pragma once

#include <filesystem>
#include <thread>
#include <vector>

namespace vestibar {

// Frees the disk space of large files that the run deletes or replaces, beside the run rather than
// in its way: on a file system that discards what it frees, the last close of a deleted file
// takes milliseconds. A file is held open before its name goes, so that the unlink or the rename
// over it is quick, and the held files are closed on a thread of their own, which owns them
// alone: the run shares nothing with it. The folder is the same whenever the thread closes them,
// and a process that ends closes them too, so a kill at any moment leaves what it always left.
// Where the system has no such cost (Windows, which also keeps the name of an open file that is
// deleted), nothing is held.
class FileReleaser {
 public:
  FileReleaser() = default;
  // Waits until every file handed over is closed.
  ~FileReleaser();
  FileReleaser(const FileReleaser&) = delete;
  FileReleaser& operator=(const FileReleaser&) = delete;

  // Holds the regular file under the name, if there is one, before the caller deletes it or
  // renames another file over it. Never fails: a file that cannot be held is freed as always.
  void hold(const std::filesystem::path& path) noexcept;
  // Closes the files held so far, on a thread of their own.
  void release();

 private:
  std::vector<int> held_;
  std::vector<std::thread> closers_;
};

}  // namespace vestibar
