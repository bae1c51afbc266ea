#include "host/fatal_error.h"

#include <system_error>

namespace vestibar {

// The system's text for the number, as strerror gives it, without strerror's shared buffer.
std::string errnoText(int errorNumber) { return std::generic_category().message(errorNumber); }

void failFileOperation(std::string_view fileName, std::string_view operation, int errorNumber) {
  failFileOperation(fileName, operation, errnoText(errorNumber));
}

void failFileOperation(std::string_view fileName, std::string_view operation,
                       std::string_view reason) {
  std::string message(fileName);
  message += ": cannot ";
  message += operation;
  message += ": ";
  message += reason;
  throw FatalError(message);
}

}  // namespace vestibar
