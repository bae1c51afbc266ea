#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vestibar {

// The user a folder belongs to, where this process has root's rights and the folder is another
// user's: files that root makes there would be root's, out of that user's reach, and that user
// could put files in root's way (a log that is a program, a link to a file only root may read).
// None otherwise, and always none on Windows, whose files have no such owner. The name is the
// user's login name, or the user's number where the system knows no name for it.
std::optional<std::string> otherUserOfRootsFolder(const std::filesystem::path& folder);

// Whether this process has root's rights and the folder lets its group or everyone write in it
// (sticky or not): others could then put files in root's way, as in a folder of theirs. Always
// false on Windows.
bool othersMayWriteInRootsFolder(const std::filesystem::path& folder);

}  // namespace vestibar
