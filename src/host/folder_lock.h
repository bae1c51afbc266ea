#pragma once

#include <filesystem>

namespace vestibar {

// An exclusive lock on a folder, held by this process until the object goes: one run at a time
// converts in a folder. The lock is taken on the folder itself, which no run ever deletes or
// replaces, so two runs can never hold locks on two different files of the same name. The system
// drops it when the process ends in any way, so a killed run never blocks the next one.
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
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  State state() const { return state_; }
  // The system's error number where the state is kFailed.
  int error() const { return error_; }

 private:
  int descriptor_ = -1;
  State state_ = State::kFailed;
  int error_ = 0;
};

}  // namespace vestibar
