/*
 * Gives a test a folder of its own on disk, with helpers to fill it, look into it and capture a
 * failure's message. TempFolder makes the folder when constructed and removes it when destroyed,
 * so it must outlive whatever still uses its paths. Its members take names relative to the folder
 * and pass them on to the free functions.
 */
#pragma once

// Test support: a temporary folder that is removed with everything in it, and small file helpers.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <string_view>

#include "host/fatal_error.h"

namespace vestibar::testing {

// Replaces any earlier content. Binary mode keeps line ends and NUL bytes as they are, so
// readBytes gives back the same bytes.
inline void writeBytes(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string readBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The message of the FatalError the action throws, or "no failure".
inline std::string failureOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const FatalError& error) {
    return error.what();
  }
  // Reached only when the action returns normally; an exception of another type passes through to
  // the test.
  return "no failure";
}

class TempFolder {
 public:
  TempFolder() {
    std::string pattern =
        (std::filesystem::path(::testing::TempDir()) / "vestibar-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so the pattern must be a writable string and is the
    // folder's real name only afterwards.
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "cannot make a temporary folder";
    path_ = pattern;
  }
  ~TempFolder() {
    // The overload with an error code reports a failed removal there instead of throwing, which in
    // a destructor would end the program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  // A copy would remove the same folder a second time, while the other object may still be using
  // it.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

  void write(std::string_view name, std::string_view bytes) const {
    writeBytes(path_ / name, bytes);
  }
  std::string read(std::string_view name) const { return readBytes(path_ / name); }
  bool has(std::string_view name) const { return std::filesystem::exists(path_ / name); }
  // The names of everything in the folder.
  std::set<std::string> names() const {
    std::set<std::string> result;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
      result.insert(entry.path().filename().string());
    }
    return result;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace vestibar::testing
