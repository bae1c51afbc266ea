#pragma once

// The notices that the tests and the fuzz target expect of a run after one that did not finish,
// written out as a user reads them.

#include <string>

namespace vestibar::testing {

inline const std::string kLeftoverNotice =
    "vestibar: converted; the previous run had not finished, so its VESTIBAR.DOC was not kept as a "
    "backup (VESTIBAR.SIK still holds the last finished document)\n";
inline const std::string kLeftoverWithoutBackupNotice =
    "vestibar: converted; the previous run had not finished, so its VESTIBAR.DOC was not kept as a "
    "backup (there was no finished document to keep)\n";

// The last line after a run that failed or was stopped: where the last finished document is, and
// whether the next run recovers from this one (which changed the folder) or it stands as before.
inline std::string whereTheDocumentIs(const std::string& name, bool changed) {
  return "vestibar: " + name + " holds the last finished document" +
         (changed ? "; the next vestibar run in this folder recovers from this one\n"
                  : ", as before this run\n");
}
inline const std::string kNoFinishedDocumentYet =
    "vestibar: there is no finished document in this folder yet; the next vestibar run in this "
    "folder recovers from this one\n";

}  // namespace vestibar::testing
