#pragma once

// Test support for the page of vestibar-view --html: a call of a few named fields, the page of
// some documents, and the page's stylesheet.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "view/call_summary.h"
#include "view/document_reader.h"
#include "view/html_page.h"

namespace vestibar::testing {

// A call at 09:10:00 of 205 seconds on `date`.
inline CallEntry call(std::string date, std::string remote, std::string status, std::string files,
                      bool filesCut = false) {
  CallEntry entry;
  entry.date = std::move(date);
  entry.start = "09:10:00";
  entry.duration = "205.0";
  entry.remote = std::move(remote);
  entry.status = std::move(status);
  entry.files = std::move(files);
  entry.filesCut = filesCut;
  return entry;
}

// The page of the documents, with the summary the viewer gives them.
inline std::string pageOf(const std::vector<DocumentEntries>& documents) {
  return htmlPage(documents, summarize(documents), "2.00");
}

// The page's stylesheet, between its <style> and </style>.
inline std::string_view styleOf(std::string_view page) {
  const std::size_t begin = page.find("<style>");
  return page.substr(begin, page.find("</style>") - begin);
}

}  // namespace vestibar::testing
