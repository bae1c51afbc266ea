#include "host/console.h"
#include "host/fatal_error.h"
#include "host/keyboard.h"

namespace vestibar {

std::unique_ptr<Console> makeStandardConsole() { throw FatalError("not built yet"); }
std::unique_ptr<Keyboard> makeStandardKeyboard() { throw FatalError("not built yet"); }

}  // namespace vestibar
