/*
 * Tries random names until CreateDirectoryW makes a new folder, creates files in it exclusively,
 * and removes the whole tree in the destructor.
 */
#include <windows.h>

#include <random>
#include <string>
#include <system_error>

#include "host/fatal_error.h"
#include "host/files/scratch_folder.h"
#include "host/files/system_handle_windows.h"
#include "host/system_error_windows.h"

namespace vestibar {
namespace {

// The most names tried before the constructor gives up.
constexpr int kAttempts = 100;

}  // namespace

// The user's folder for temporary files (GetTempPathW) lies in the user's profile, which only
// that user may open; a folder made in it takes its access list.
ScratchFolder::ScratchFolder(std::string_view prefix) {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
  if (error) {
    failFileOperation("the folder for temporary files", "find", "No such file or directory");
  }
  std::random_device random;
  // Starts as "already exists" so that the loop is entered; another error, such as a denied
  // access, ends it at once, since a new name would not help.
  DWORD code = ERROR_ALREADY_EXISTS;
  for (int attempt = 0; attempt < kAttempts && code == ERROR_ALREADY_EXISTS; ++attempt) {
    const std::filesystem::path path =
        folder / (std::string(prefix) + "-" + std::to_string(random()) + std::to_string(random()));
    if (CreateDirectoryW(path.c_str(), nullptr)) {
      path_ = path;
      return;
    }
    code = GetLastError();
  }
  // Reached after a different error or after 100 taken names, with the last code as the reason.
  failWindows(folder.string(), "make a private folder for temporary files", code);
}

ScratchFolder::~ScratchFolder() {
  // With an error_code, a failed removal does not throw out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path ScratchFolder::privateFile(std::string_view name) const {
  std::filesystem::path path = path_ / name;
  // CREATE_NEW fails where the name is taken, so an existing file is never opened or emptied.
  const SystemHandle file = systemHandleOf(CreateFileW(
      path.c_str(), GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.isOpen()) failWindows(path.string(), "create", GetLastError());
  return path;
}

}  // namespace vestibar
