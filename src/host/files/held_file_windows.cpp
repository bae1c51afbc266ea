/*
 * Asks isHeld about the path itself, while `name` serves only the wording of the report.
 */
#include "host/files/held_file.h"
#include "host/files/system_handle_windows.h"
#include "host/system_error_windows.h"

namespace vestibar {

std::string heldFileReport(const std::filesystem::path& path, std::string_view name) {
  return isHeld(path.c_str()) ? heldElsewhereText(name) : std::string();
}

}  // namespace vestibar
