/*
 * Builds one line of text from the findings of several files: each file with something to report
 * adds a clause, in the order given.
 */
#include "view/file_findings.h"

#include "view/plain_text.h"

namespace vestibar {

std::string findingsLine(const std::vector<FileFindings>& findings) {
  std::string line;
  for (const FileFindings& found : findings) {
    std::string what;
    const bool unfinished = found.kind == DocumentKind::kUnfinished;
    if (!found.read) {
      what = " could not be read";
    } else if (unfinished) {
      what = " was left by a vestibar run that did not finish";
      // With 1 misfit this ends "1 of its lines does not fit", with 2 "2 of its lines do not fit".
      if (found.misfits > 0) {
        what += ", and " + std::to_string(found.misfits) + " of its lines " +
                (found.misfits == 1 ? "does" : "do") + " not fit";
      }
    } else if (found.misfits > 0) {
      what = " has " + plural(found.misfits, "paragraph", "paragraphs") +
             (found.misfits == 1 ? " that does not fit" : " that do not fit");
    }
    // A finished document without misfits is left out, name and all, even where it had repeats.
    if (what.empty()) continue;
    line += (line.empty() ? "" : "; ") + found.name + what;
  }
  return line.empty() ? line : "as reported above: " + line;
}

}  // namespace vestibar
