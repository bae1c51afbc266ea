#include "host/system_file.h"

#include <utility>

namespace vestibar {

// What a handle is, and how it closes, is each system's own; owning one is the same on both.
SystemFile::~SystemFile() { closeQuietly(); }

SystemFile::SystemFile(SystemFile&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)),
      name_(std::move(other.name_)),
      sizeWhenOpened_(other.sizeWhenOpened_) {}

SystemFile& SystemFile::operator=(SystemFile&& other) noexcept {
  if (this != &other) {
    closeQuietly();
    handle_ = std::exchange(other.handle_, -1);
    name_ = std::move(other.name_);
    sizeWhenOpened_ = other.sizeWhenOpened_;
  }
  return *this;
}

}  // namespace vestibar
