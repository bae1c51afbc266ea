/*
 * Locks the folder through a descriptor of the folder itself, without waiting, and turns each
 * outcome into a state, with a reason where locking failed.
 */
#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "host/fatal_error.h"
#include "host/files/folder_lock.h"
#include "host/files/system_handle_posix.h"

namespace vestibar {
namespace {

std::string reasonOf(int error) {
  return errnoText(error) +
         (error == EACCES ? "; the run must be allowed to read the folder to keep a second run out "
                            "(chmod u+r), and changes nothing without that"
                          : "; the run keeps a second run out with a lock, and changes nothing "
                            "without one: convert in a folder on a local disk");
}

}  // namespace

FolderLock::FolderLock(const std::filesystem::path& folder) {
  const int descriptor = openRetried(folder, O_RDONLY | O_DIRECTORY);
  if (descriptor < 0) {
    reason_ = reasonOf(errno);
    // The state stays kFailed, its initial value.
    return;
  }
  // Owned before locking, so the descriptor is not left open when the lock is refused.
  handle_ = SystemHandle(descriptor);
  int result;
  do {
    // With LOCK_NB a lock held elsewhere gives EWOULDBLOCK at once; only an interrupting signal
    // repeats the call.
    result = ::flock(descriptor, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result == 0) {
    state_ = State::kHeld;
  } else if (errno == EWOULDBLOCK) {
    state_ = State::kTakenElsewhere;
  } else {
    reason_ = reasonOf(errno);
  }
}

}  // namespace vestibar
