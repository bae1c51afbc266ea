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
    // The file system cannot lock; the run goes on without the lock.
    kUnsupported,
  };

  explicit FolderLock(const std::filesystem::path& folder);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  State state() const { return state_; }

 private:
  int descriptor_ = -1;
  State state_ = State::kUnsupported;
};

}  // namespace vestibar
