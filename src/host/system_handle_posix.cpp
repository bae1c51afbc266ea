#include "host/system_handle_posix.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "host/system_handle.h"

namespace vestibar {

// A close interrupted by a signal has released the descriptor on this system; retrying could
// close another file's descriptor, so EINTR counts as done.
bool SystemHandle::close() noexcept {
  if (!isOpen()) return true;
  const int descriptor = descriptorOf(*this);
  // Cleared before the close, so that even after a failure the destructor does not close the same
  // number again.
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
  static const bool ignored = [] {
    struct sigaction action;
    if (sigaction(SIGXFSZ, nullptr, &action) != 0) return false;
    // Anything but the default action, ignoring included, is left as it stands.
    if ((action.sa_flags & SA_SIGINFO) != 0 || action.sa_handler != SIG_DFL) return false;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    return sigaction(SIGXFSZ, &action, nullptr) == 0;
  }();
  static_cast<void>(ignored);
}

}  // namespace vestibar
