#include "logs/layout_b.h"

#include "host/fatal_error.h"

namespace vestibar {

void readLayoutB(ByteSource&, ByteSink&, LineTemplate, std::string_view) { throw FatalError("not built yet"); }

}  // namespace vestibar
