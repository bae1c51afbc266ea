#pragma once

#include <optional>
#include <string_view>

#include "run/file_table.h"

namespace vestibar {

// Finds each log under its name in any letter case, as logs copied from DOS media, a zip or a
// FAT stick often are named (kestal.log, Vornvm.log), and gives the table the name it has. Two
// files whose names differ only in letter case stop the run before any change, by name. A
// folder that cannot be listed keeps the table's names.
void findLogNames(FileTable& files);

// The log whose name this is in some letter case, if it is one.
std::optional<Slot> logNamed(std::string_view name);

}  // namespace vestibar
