#pragma once

#include <filesystem>
#include <string_view>

namespace vestibar {

// What the host is about to change in the folder: a file made, renamed or deleted, bytes handed
// to the system at a caller's asking (the mark's lines, say), or bytes synced to the disk.
enum class Change { kCreate, kRemove, kRename, kWrite, kSync };

// A test's hold on the file layer: where one is set, it is called right before each change, and
// may stop the process there (as a power loss or a kill would), make the change fail by throwing,
// or plant what another program might put in the folder at that moment. Nothing else sets one.
using ChangeHook = void (*)(Change change, const std::filesystem::path& path);
void setChangeHook(ChangeHook hook);

// Called by the file layer before each change.
void beforeChange(Change change, const std::filesystem::path& path);

}  // namespace vestibar
