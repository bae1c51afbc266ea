#pragma once

// Test support for whole runs: a temporary folder of logs, and a run of the program in it with the
// test console and keyboard.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

#include "host/test_console.h"
#include "run/program.h"

namespace vestibar::testing {

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vestibar-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "cannot make a temporary folder";
    path_ = pattern;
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
    std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::string read(std::string_view name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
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

// One whole run of the program in a folder, with a virtual screen and a keyboard that never waits.
struct ProgramRun {
  TestConsole console;
  TestKeyboard keyboard{&console};
  std::ostringstream errors;
  int status = -1;

  ProgramRun& run(const TempFolder& folder, std::string_view commandTail = "") {
    Host host{folder.path(), console, keyboard, errors};
    status = runProgram(commandTail, host);
    return *this;
  }
  // Whether the events hold `text` as one write.
  bool wrote(std::string_view text) const {
    const std::string event = "write " + std::string(text);
    for (const auto& e : console.events()) {
      if (e == event) return true;
    }
    return false;
  }
};

}  // namespace vestibar::testing
