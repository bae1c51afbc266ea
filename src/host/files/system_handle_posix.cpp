/*
 * Closes, opens, writes and syncs POSIX descriptors. Opening, writing and syncing repeat after
 * EINTR, while a close runs once. Both closes leave the handle empty, so a later close or the
 * destructor does nothing. A failed write or sync goes to failFileOperation; openRetried and close
 * leave the cause in errno.
 */
#include "host/files/system_handle_posix.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "host/fatal_error.h"
#include "host/files/system_handle.h"

namespace vestibar {

// A close interrupted by a signal has released the descriptor on this system; retrying could
// close another file's descriptor, so EINTR counts as done.
bool SystemHandle::close() noexcept {
  if (!isOpen()) return true;
  const int descriptor = descriptorOf(*this);
  value_ = kNone;
  return ::close(descriptor) == 0 || errno == EINTR;
}

void SystemHandle::closeQuietly() noexcept {
  if (!isOpen()) return;
  ::close(descriptorOf(*this));
  value_ = kNone;
}

int openRetried(const std::filesystem::path& path, int flags, mode_t mode) {
  int descriptor;
  do {
    descriptor = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  } while (descriptor < 0 && errno == EINTR);
  return descriptor;
}

void ignoreFileSizeSignal() {
  // The static's initializer runs once per process, so a later call leaves a disposition set since
  // then alone.
  static const bool ignored = [] {
    struct sigaction action;
    if (sigaction(SIGXFSZ, nullptr, &action) != 0) return false;
    // With SA_SIGINFO set the handler sits in sa_sigaction, so sa_handler is read only once that
    // flag is ruled out.
    if ((action.sa_flags & SA_SIGINFO) != 0 || action.sa_handler != SIG_DFL) return false;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    return sigaction(SIGXFSZ, &action, nullptr) == 0;
  }();
  static_cast<void>(ignored);
}

void writeAllThrough(const SystemHandle& handle, std::string_view name, const char* data,
                     std::size_t size) {
  while (size > 0) {
    const ssize_t count = ::write(descriptorOf(handle), data, size);
    if (count < 0) {
      if (errno == EINTR) continue;
      failFileOperation(name, "write", errno);
    }
    if (count == 0) failFileOperation(name, "write", ENOSPC);
    // A write may take part of the bytes: if 4 of 10 go, the next turn writes the other 6.
    data += count;
    size -= static_cast<std::size_t>(count);
  }
}

void syncDataThrough(const SystemHandle& handle, std::string_view name) {
  int result;
  do {
    result = ::fdatasync(descriptorOf(handle));
  } while (result != 0 && errno == EINTR);
  if (result != 0 && errno != EINVAL && errno != EROFS) {
    failFileOperation(name, "write to the disk", errno);
  }
}

}  // namespace vestibar
