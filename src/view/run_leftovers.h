#pragma once

#include <string>

namespace vestibar {

// What a vestibar run that did not finish tells of the VESTIBAR.DOC it left: after a stop, a kill
// or a failure the document may be empty, missing or the unsorted record lines of the run, while
// the last finished document stands in VESTIBAR.SIK beside it and the run's mark, VESTIBAR.RUN,
// tells the next run in that folder what to take up.
//
// The words that follow the report of such a document named `name` (a name of the command line,
// in UTF-8): where the last finished document is, and that the next run in its folder picks up
// where that one stopped. Empty where the file is no VESTIBAR.DOC (in any letter case) or no mark
// stands beside it. The backup is named as the document is, in its folder: "fax/VESTIBAR.SIK"
// for "fax/VESTIBAR.DOC".
std::string unfinishedRunNote(const std::string& name);

}  // namespace vestibar
