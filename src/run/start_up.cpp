/*
 * Composes the banner and the version line, and classifies a command tail by the exact flags
 * first, then unknown long words, then the loose DOS search. That order decides "--hlep /h": it is
 * an unknown option, although the DOS search would match it.
 */
#include "run/start_up.h"

#include <algorithm>

namespace vestibar {

std::string banner() {
  return std::string(programName) + " v " + std::string(programVersion) +
         " - VORN call log converter";
}

std::string versionLine() {
  return std::string(programName.substr(0, programName.find('.'))) + " " +
         std::string(programVersion);
}

// The result points into the caller's text, so it must not outlive it.
std::string_view firstLongOption(std::string_view commandTail) {
  for (std::size_t at = 0; at < commandTail.size();) {
    const std::size_t start = commandTail.find_first_not_of(' ', at);
    if (start == std::string_view::npos) break;
    // For the last word find gives npos, the largest value, so the minimum ends the word at the
    // tail's size.
    const std::size_t end = std::min(commandTail.find(' ', start), commandTail.size());
    const std::string_view word = commandTail.substr(start, end - start);
    if (word.starts_with("--") && word != kHelpFlag && word != kVersionFlag) return word;
    at = end;
  }
  return {};
}

int scanOptions(std::string_view commandTail) {
  if (commandTail == kHelpFlag || commandTail == kShortHelpFlag) return kUsageRequested;
  if (commandTail == kVersionFlag) return kVersionRequested;
  if (!firstLongOption(commandTail).empty()) return kUnknownLongOption;
  const std::size_t first = commandTail.find_first_not_of(' ');
  std::string tail;
  if (first != std::string_view::npos) {
    for (const char c : commandTail.substr(first)) {
      if (c == '\r' || c == '\0') break;
      tail += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
  }
  const bool blank = tail.find_first_not_of(' ') == std::string::npos;
  // The blank lets an option at the very end match: "/h" becomes "/H ", while "/hx" becomes "/HX "
  // and holds no "H ".
  tail += ' ';
  if (tail.find("? ") != std::string::npos || tail.find("H ") != std::string::npos) {
    return kHelpRequested;
  }
  return blank ? kRunConversion : kInvalidOption;
}

}  // namespace vestibar
