#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "host/file_releaser.h"

namespace vestibar {

FileReleaser::~FileReleaser() {
  release();
  for (std::thread& closer : closers_) closer.join();
}

// Only a regular file is held, opened without following a link and without waiting for a pipe.
void FileReleaser::hold(const std::filesystem::path& path) noexcept {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return;
  struct stat status;
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(descriptor);
    return;
  }
  try {
    held_.push_back(descriptor);
  } catch (...) {
    ::close(descriptor);
  }
}

void FileReleaser::release() {
  if (held_.empty()) return;
  const std::vector<int> files = std::exchange(held_, {});
  try {
    closers_.emplace_back([files] {
      for (const int descriptor : files) ::close(descriptor);
    });
  } catch (...) {
    // No thread to be had: the files are closed here, as they would be without one.
    for (const int descriptor : files) ::close(descriptor);
  }
}

}  // namespace vestibar
