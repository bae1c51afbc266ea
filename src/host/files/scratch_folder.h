#pragma once

#include <filesystem>
#include <string_view>

namespace vestibar {

// A folder of a new name in the system's folder for temporary files that only this user may
// open, for a library that writes its files by name and must not show them to other users while
// it works: on POSIX systems made with mode 0700 in one step, on Windows in the user's own folder
// for temporary files, which only that user may open. It goes with everything in it when the
// object goes. A failure is a FatalError that names the folder for temporary files.
class ScratchFolder {
 public:
  // `prefix` begins the folder's name, so that one left by a killed process tells whose it was.
  explicit ScratchFolder(std::string_view prefix);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Makes an empty file of this name in the folder that only this user may read and write (POSIX:
  // mode 0600), for the library to write into by its name, and gives its path.
  std::filesystem::path privateFile(std::string_view name) const;

 private:
  std::filesystem::path path_;
};

}  // namespace vestibar
