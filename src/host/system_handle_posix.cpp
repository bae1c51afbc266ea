#include "host/system_handle_posix.h"

#include <unistd.h>

#include <cerrno>

#include "host/system_handle.h"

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

}  // namespace vestibar
