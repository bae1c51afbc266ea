/*
 * Answers none and false for every folder, without looking at the path.
 */
#include "host/files/folder_owner.h"

namespace vestibar {

std::optional<std::string> otherUserOfRootsFolder(const std::filesystem::path&) {
  return std::nullopt;
}

bool othersMayWriteInRootsFolder(const std::filesystem::path&) { return false; }

}  // namespace vestibar
