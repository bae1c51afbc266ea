#pragma once

#include <string>

#include "view/call_summary.h"

namespace vestibar {

// The chart of the page of vestibar-view --html, drawn as inline SVG: a bar for each month of
// the summary, its calls stacked by kind with the failed faxes hatched, a value axis of calls, a
// month axis that labels months of the calendar, and the legend. The summary has months.
void appendMonthChart(std::string& out, const CallSummary& summary);

}  // namespace vestibar
