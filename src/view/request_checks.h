#pragma once

#include <cstdint>
#include <string>

#include "host/output/output_target.h"
#include "view/view_request.h"
#include "view/workbook.h"

namespace vestibar {

// What the view checks of a command line before it reads anything.

// When a Word document is made, in seconds since 1970-01-01 00:00 UTC: the time SOURCE_DATE_EPOCH
// gives where the environment sets it, so that a build or a test gets the same bytes every time,
// otherwise the clock's. Where SOURCE_DATE_EPOCH holds no such time, `refusal` says so.
struct CreationTime {
  std::int64_t seconds = 0;
  std::string refusal;
};

CreationTime creationTime();

// Why the command line cannot be carried out as it stands, before anything is read; empty when
// it can.
std::string requestRefusal(const Request& request, WorkbookWriter workbooks,
                           const OutputTarget* target);

}  // namespace vestibar
