/*
 * Compares the whole word, case included, with five fixed spellings, so -H is no match; the report
 * is plain concatenation.
 */
#include "text/command_words.h"

namespace vestibar {

bool asksForHelp(std::string_view word) {
  return word == "--help" || word == "-h" || word == "/?" || word == "/h" || word == "/H";
}

std::string unknownOptionReport(std::string_view program, std::string_view option) {
  return "unknown option '" + std::string(option) + "'; see " + std::string(program) + " --help";
}

}  // namespace vestibar
