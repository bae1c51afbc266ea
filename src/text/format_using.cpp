#include "text/format_using.h"

#include "host/fatal_error.h"

namespace vestibar {

void formatUsing(ByteSink&, LineTemplate, std::span<const TemplateValue>) { throw FatalError("not built yet"); }

}  // namespace vestibar
