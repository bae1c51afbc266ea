// The handles of system_handle.h and the helpers of system_handle_posix.h in the builds on the
// model disk of disk_model.h: a handle is a descriptor of the model, or one of the real system
// (the folder lock keeps the real folder open), and closes as what it is.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "host/fatal_error.h"
#include "host/files/disk_model.h"
#include "host/files/system_handle.h"
#include "host/files/system_handle_posix.h"

namespace vestibar {

bool SystemHandle::close() noexcept {
  if (!isOpen()) return true;
  const std::intptr_t value = std::exchange(value_, kNone);
  if (modelDisk().close(value)) return true;
  return ::close(static_cast<int>(value)) == 0 || errno == EINTR;
}

void SystemHandle::closeQuietly() noexcept {
  if (!isOpen()) return;
  const std::intptr_t value = std::exchange(value_, kNone);
  if (!modelDisk().close(value)) ::close(static_cast<int>(value));
}

// The real folder itself, for its lock.
int openRetried(const std::filesystem::path& path, int flags, mode_t mode) {
  int descriptor;
  do {
    descriptor = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  } while (descriptor < 0 && errno == EINTR);
  return descriptor;
}

// The model has a file-size limit of its own, which raises no signal.
void ignoreFileSizeSignal() {}

void writeAllThrough(const SystemHandle& handle, std::string_view name, const char* data,
                     std::size_t size) {
  while (size > 0) {
    std::size_t written = 0;
    const ModelError error = modelDisk().isOpen(handle.value())
                                 ? modelDisk().write(handle.value(), data, size, written)
                                 : EBADF;
    if (error != 0) failFileOperation(name, "write", error);
    data += written;
    size -= written;
  }
}

void syncDataThrough(const SystemHandle& handle, std::string_view name) {
  if (!modelDisk().isOpen(handle.value())) failFileOperation(name, "write to the disk", EBADF);
  modelDisk().syncFile(handle.value());
}

}  // namespace vestibar
