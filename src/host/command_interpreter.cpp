#include "host/command_interpreter.h"

#include "host/fatal_error.h"

namespace vestibar {

void runCommand(std::string_view, const std::filesystem::path&) { throw FatalError("not built yet"); }

}  // namespace vestibar
