/*
 * Matches file names with the logs' names without regard to letter case. logNamed sorts a single
 * name, while findLogNames goes through the folder once for each slot and records the spelling it
 * finds in the table.
 */
#include "run/log_names.h"

#include <algorithm>
#include <string>
#include <vector>

#include "host/fatal_error.h"
#include "host/files/system_file.h"

namespace vestibar {
namespace {

constexpr Slot kLogSlots[] = {Slot::kVoiceLog, Slot::kFaxLog, Slot::kVoiceMailLog, Slot::kFaxInLog,
                              Slot::kFaxOutLog};

// Upper-casing touches the letters a to z only, as DOS does.
bool sameIgnoringCase(std::string_view name, std::string_view upperCase) {
  if (name.size() != upperCase.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    // Only the name is folded, so the other side must already be in capitals: 'k' (107) becomes
    // 107 - 97 + 65 = 75, 'K'.
    if (c != upperCase[i]) return false;
  }
  return true;
}

}  // namespace

std::optional<Slot> logNamed(std::string_view name) {
  for (const Slot slot : kLogSlots) {
    if (sameIgnoringCase(name, FileTable::name(slot))) return slot;
  }
  return std::nullopt;
}

void findLogNames(FileTable& files) {
  const std::vector<std::string> names = namesInFolder(files.folder());
  for (const Slot slot : kLogSlots) {
    std::vector<std::string> found;
    for (const std::string& name : names) {
      if (sameIgnoringCase(name, FileTable::name(slot))) found.push_back(name);
    }
    if (found.size() > 1) {
      // Sorted so that the message names the same two files in whatever order the folder lists
      // them.
      std::sort(found.begin(), found.end());
      throw FatalError(found[0] + " and " + found[1] +
                       ": two logs whose names differ only in letter case; move one of them to "
                       "another folder and run again");
    }
    if (found.size() == 1) files.setFoundName(slot, found[0]);
  }
}

}  // namespace vestibar
