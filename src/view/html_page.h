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

// The same page, made as the documents are read: each call becomes its row of the table at once,
// and the table is held in parts of 1000 rows (about 150 bytes a call, the calls themselves not
// kept); the rest of the page is made once all are read. A document's calls and misfits follow
// its addDocument.
class HtmlPageBuilder {
 public:
  struct Document {
    std::string name;
    DocumentKind kind = DocumentKind::kFinished;
    std::vector<std::string> parts;  // the table's parts of its rows, each whole HTML
  };

  void addDocument(std::string name, DocumentKind kind);
  void addCall(const CallEntry& call);
  void addMisfit(const MisfitEntry& misfit);
  // The whole page, in pieces to be written one after the other; the builder gives up its parts.
  // Of several documents its header gives each one's calls, their span and its repeats (in the
  // summary's documents), and a notice says how many repeats it left out, or that it shows every
  // copy.
  std::vector<std::string> takePage(const CallSummary& summary, std::string_view version,
                                    Copies copies = Copies::kOnce);

 private:
  void closePart();

  std::vector<Document> documents_;
  std::string part_;  // the rows of the part being made
  std::size_t partRows_ = 0;
  std::size_t partHeight_ = 0;  // estimated, in pixels
};

}  // namespace vestibar
