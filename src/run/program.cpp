#include "run/program.h"

#include "host/fatal_error.h"

namespace vestibar {

int runProgram(std::string_view, Host&) { return kExitFailure; }

}  // namespace vestibar
