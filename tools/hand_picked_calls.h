#pragma once

// The hand-picked calls: a week of an office's voice and fax traffic, with failed calls, several
// file names in one field, equal start times, and remote identifiers in the DOS code page.

#include <vector>

#include "tools/sample_calls.h"

namespace vestibar::sample_logs {

std::vector<Call> handPickedVoiceLog223();
std::vector<Call> handPickedFaxLog223();
std::vector<Call> handPickedVoiceMailLog300();
std::vector<Call> handPickedFaxInLog300();
std::vector<Call> handPickedFaxOutLog300();

}  // namespace vestibar::sample_logs
