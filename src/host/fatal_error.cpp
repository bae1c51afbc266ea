#include "host/fatal_error.h"

#include <cstring>

namespace vestibar {

std::string errnoText(int errorNumber) { return std::strerror(errorNumber); }

void failFileOperation(std::string_view fileName, std::string_view operation, int errorNumber) {
  std::string message(fileName);
  message += ": cannot ";
  message += operation;
  message += ": ";
  message += errnoText(errorNumber);
  throw FatalError(message);
}

}  // namespace vestibar
