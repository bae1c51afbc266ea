#pragma once

#include <filesystem>
#include <string>

#include "host/files/system_handle.h"

namespace vestibar {

// An exclusive lock on a folder, held by this process until the object goes: one run at a time
// converts in a folder. The system drops it when the process ends in any way, so a killed run
// never blocks the next one. On POSIX systems the lock is taken on the folder itself (flock),
// which no run ever deletes or replaces, so two runs can never hold locks on two different files
// of the same name. Windows cannot lock a folder: there the lock is the file VESTIBAR.LCK in it,
// hidden, opened for this process alone and deleted by the system when the process ends.
class FolderLock {
 public:
  enum class State {
    kHeld,
    // Another process holds the lock.
    kTakenElsewhere,
    // No lock could be had: the folder cannot be opened (it may not be read), or its file system
    // cannot lock. error() tells why.
    kFailed,
  };

  explicit FolderLock(const std::filesystem::path& folder);
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  State state() const { return state_; }
  // Where the state is kFailed, why, in the system's words, and what to do, for example
  // "Permission denied; the run must be allowed to read the folder ...".
  const std::string& reason() const { return reason_; }

 private:
  // The folder on POSIX systems, the lock file on Windows; the lock goes when it closes.
  SystemHandle handle_;
  State state_ = State::kFailed;
  std::string reason_;
};

}  // namespace vestibar
