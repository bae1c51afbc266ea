/*
 * Picks the input by whether standard input is a terminal, and looks into the current folder only
 * when it is.
 */
#include "view/unnamed_input.h"

#include <filesystem>
#include <system_error>

namespace vestibar {

UnnamedInput unnamedInput(bool inputIsATerminal) {
  if (!inputIsATerminal) return {"-", ""};
  // With an error code, exists() gives false instead of throwing, so a failed look counts as no
  // document.
  std::error_code absent;
  if (std::filesystem::exists("VESTIBAR.DOC", absent)) {
    return {"VESTIBAR.DOC",
            "showing VESTIBAR.DOC of this folder, as no FILE was named and standard input is a "
            "terminal"};
  }
  return {std::nullopt,
          "no FILE was named, standard input is a terminal, and this folder holds no "
          "VESTIBAR.DOC; name a document, or pipe one in"};
}

}  // namespace vestibar
