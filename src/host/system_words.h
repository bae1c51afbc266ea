#pragma once

#include <string_view>

namespace vestibar {

// The words of the programs' texts for a person that differ from system to system, so that a
// help text speaks of what the user's system has.
struct SystemWords {
  // Where a text screen is shown: "terminal", "console".
  std::string_view screen;
  // The last line of vestibar --help: where to read on, and how to look at the document.
  std::string_view readOn;
  // What vestibar-view makes of a document's bytes: "UTF-8 text", "text".
  std::string_view viewText;
};

const SystemWords& systemWords();

}  // namespace vestibar
