#pragma once

#include <optional>
#include <string>

namespace vestibar {

// What vestibar-view reads when its command line names no FILE: standard input, as a pipe or a
// redirection gives it. On a terminal nobody types a document, so there it is the VESTIBAR.DOC
// of the current folder, where one stands.
struct UnnamedInput {
  // The FILE to read, "-" for standard input; none where there is nothing to read, and the view
  // shows its usage instead.
  std::optional<std::string> file;
  // What the view says of it on standard error; empty where it reads standard input.
  std::string notice;
};

UnnamedInput unnamedInput(bool inputIsATerminal);

}  // namespace vestibar
