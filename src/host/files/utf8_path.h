#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vestibar {

// The path that a name in UTF-8 (a word of the command line) stands for, on every system. A path
// made from a std::string would take its bytes in another code page under MinGW.
inline std::filesystem::path utf8Path(std::string_view name) {
  return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

// The name of a path in UTF-8, as a report shows it, on every system.
inline std::string utf8Name(const std::filesystem::path& path) {
  const std::u8string name = path.u8string();
  return std::string(name.begin(), name.end());
}

}  // namespace vestibar
