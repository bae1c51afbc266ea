#include "logs/layout_a.h"

#include "host/fatal_error.h"

namespace vestibar {

void readLayoutA(ByteSource&, ByteSink&, LineTemplate, std::string_view) { throw FatalError("not built yet"); }

}  // namespace vestibar
