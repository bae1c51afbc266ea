/*
 * Both questions come down to one stat of the folder, asked only where the effective user is root;
 * a folder that cannot be examined gives none or false.
 */
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "host/files/folder_owner.h"

namespace vestibar {
namespace {

std::string userName(uid_t user) {
  std::vector<char> buffer(std::size_t{16} * 1024);
  struct passwd entry;
  struct passwd* found = nullptr;
  // An unknown user makes getpwuid_r return 0 with `found` null, so both are tested.
  if (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_name != nullptr && found->pw_name[0] != '\0') {
    // The name lies in `buffer`, so it is copied out here.
    return found->pw_name;
  }
  // User 1001 without a name becomes "#1001".
  std::string number = "#";
  number += std::to_string(user);
  return number;
}

}  // namespace

std::optional<std::string> otherUserOfRootsFolder(const std::filesystem::path& folder) {
  if (::geteuid() != 0) return std::nullopt;
  struct stat status;
  if (::stat(folder.c_str(), &status) != 0 || status.st_uid == 0) return std::nullopt;
  return userName(status.st_uid);
}

bool othersMayWriteInRootsFolder(const std::filesystem::path& folder) {
  if (::geteuid() != 0) return false;
  struct stat status;
  return ::stat(folder.c_str(), &status) == 0 && (status.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

}  // namespace vestibar
