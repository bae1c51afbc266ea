#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "view/call_summary.h"
#include "view/document_reader.h"

namespace vestibar {

// The page of vestibar-view --html: one self-contained HTML5 document in UTF-8 that needs nothing
// from outside, not even a font: a header with the documents' names, the calls' dates and counts,
// a chart of the calls per month drawn as inline SVG, the summary, and the table of every call,
// in which a paragraph that does not fit the layout is a marked row of its own. It reads whole
// without scripts; a small inline script adds a filter box and sorting by a column, and its
// content security policy lets the page load nothing at all.
std::string htmlPage(const std::vector<DocumentEntries>& documents, const CallSummary& summary,
                     std::string_view version);

}  // namespace vestibar
