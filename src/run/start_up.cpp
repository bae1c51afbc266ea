/*
 * Builds the two lines that name the program and sorts a raw command tail into one of the result
 * codes; it keeps no state and prints nothing itself.
 */
#include "run/start_up.h"

namespace vestibar {

std::string banner() {
  return std::string(programName) + " v " + std::string(programVersion) +
         " - VORN call log converter";
}

std::string versionLine() {
  return std::string(programName.substr(0, programName.find('.'))) + " " +
         std::string(programVersion);
}

int scanOptions(std::string_view commandTail) {
  if (commandTail == kHelpFlag) return kUsageRequested;
  if (commandTail == kVersionFlag) return kVersionRequested;
  const std::size_t first = commandTail.find_first_not_of(' ');
  std::string tail;
  if (first != std::string_view::npos) {
    for (const char c : commandTail.substr(first)) {
      if (c == '\r' || c == '\0') break;
      tail += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
  }
  const bool blank = tail.find_first_not_of(' ') == std::string::npos;
  // The added blank lets a letter at the very end match: PATH becomes "PATH " and holds "H ",
  // while /hx gives "/HX " and does not.
  tail += ' ';
  if (tail.find("? ") != std::string::npos || tail.find("H ") != std::string::npos) {
    return kHelpRequested;
  }
  return blank ? kRunConversion : kInvalidOption;
}

}  // namespace vestibar
