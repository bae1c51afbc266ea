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

}  // namespace vestibar::testing
