#pragma once

#include <cstdint>
#include <utility>

namespace vestibar {

// An open handle of the system, closed when it goes: a file descriptor on POSIX systems, a HANDLE
// on Windows. The host's classes keep one without knowing which; only each system's own files
// look inside, through the typed accessor of system_handle_posix.h or system_handle_windows.h,
// and each system closes it in its own file (system_handle_posix.cpp, system_handle_windows.cpp).
class SystemHandle {
 public:
  SystemHandle() = default;
  // Takes over an open handle, given as its number; -1 is none.
  explicit SystemHandle(std::intptr_t value) : value_(value) {}
  ~SystemHandle() { closeQuietly(); }
  SystemHandle(SystemHandle&& other) noexcept : value_(std::exchange(other.value_, kNone)) {}
  SystemHandle& operator=(SystemHandle&& other) noexcept {
    if (this != &other) {
      closeQuietly();
      value_ = std::exchange(other.value_, kNone);
    }
    return *this;
  }
  SystemHandle(const SystemHandle&) = delete;
  SystemHandle& operator=(const SystemHandle&) = delete;

  bool isOpen() const { return value_ != kNone; }
  // The handle as its number, for the typed accessor of the system's files.
  std::intptr_t value() const { return value_; }
  // Closes the handle and tells whether the system reports no failure; where it does, the
  // caller reads the system's error (errno, GetLastError()) at once. None open is no failure.
  bool close() noexcept;
  // Closes the handle, reporting nothing.
  void closeQuietly() noexcept;

 private:
  // No descriptor, and INVALID_HANDLE_VALUE on Windows.
  static constexpr std::intptr_t kNone = -1;
  std::intptr_t value_ = kNone;
};

}  // namespace vestibar
