#include "logs/log_encoding.h"

#include "host/fatal_error.h"

namespace vestibar {

std::string encodeLayoutAHeader(std::uint16_t, char) { throw FatalError("not built yet"); }
std::string encodeLayoutBHeader(std::uint16_t, char) { throw FatalError("not built yet"); }
std::string encodeLayoutARecord(const LogRecord&) { throw FatalError("not built yet"); }
std::string encodeLayoutBRecord(const LogRecord&) { throw FatalError("not built yet"); }

}  // namespace vestibar
