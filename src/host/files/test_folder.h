#pragma once

// Test support: a temporary folder that is removed with everything in it, and small file helpers.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <string_view>

#include "host/fatal_error.h"
#include "host/files/system_file.h"

namespace vestibar::testing {

inline void writeBytes(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string readBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every byte value, NUL, 0x1A and CR among them, in a sequence that does not repeat every 256.
inline std::string patternBytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) % 256);
  return bytes;
}

// Lowers the limit on the size of every file written, for one test, and lifts it again: a write
// that would pass it fails with "File too large".
class FileSizeLimit {
 public:
  explicit FileSizeLimit(std::uint64_t bytes) { limitFileSizeForTests(bytes); }
  ~FileSizeLimit() { limitFileSizeForTests(std::nullopt); }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
};

// The message of the FatalError the action throws, or "no failure".
inline std::string failureOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const FatalError& error) {
    return error.what();
  }
  return "no failure";
}

class TempFolder {
 public:
  // A folder of a new name, made by this object alone: create_directory is false where the name
  // stands already.
  TempFolder() {
    static std::uint64_t made = 0;
    const auto seed =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::uint64_t number = (seed + ++made * 0x9E3779B97F4A7C15ULL) % 0xFFFFFFFFFULL;
      path_ = std::filesystem::path(::testing::TempDir()) / ("vestibar-" + std::to_string(number));
      std::error_code error;
      if (std::filesystem::create_directory(path_, error)) return;
    }
    ADD_FAILURE() << "cannot make a temporary folder";
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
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
