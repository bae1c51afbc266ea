#include "host/files/held_file.h"

namespace vestibar {

// A POSIX file stays open to every program that may open it.
std::string heldFileReport(const std::filesystem::path&, std::string_view) { return {}; }

}  // namespace vestibar
