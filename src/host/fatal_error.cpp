/*
 * Turns failed file operations into thrown one-line reports, the errno overload delegating to the
 * text one.
 */
#include "host/fatal_error.h"

#include <cstring>

namespace vestibar {

// Copied at once, since a later strerror call may overwrite the text it returned.
std::string errnoText(int errorNumber) { return std::strerror(errorNumber); }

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
