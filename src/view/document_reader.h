#pragma once

#include <cstddef>
#include <functional>
#include <istream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "view/document_layout.h"

namespace vestibar {

// What a file holds when readDocument takes it for a document.
enum class DocumentKind {
  // It begins with the column header paragraph; the calls follow in paragraphs.
  kFinished,
  // The record lines that a conversion run writes before its sort, and that stay in VESTIBAR.DOC
  // when the run does not finish: one line of 133 columns per call (135 with a widened duration),
  // ended by CR LF, unsorted, without a header, the last one possibly cut.
  kUnfinished,
};

// What readDocument finds, in the order of the file. Paragraphs are given without their CR LF,
// in code page 437. A record line of an unfinished run's document comes as the paragraph that the
// finished document would hold for it.
class DocumentSink {
 public:
  virtual ~DocumentSink() = default;

  // The file is a document of this kind; comes first, once.
  virtual void begin(DocumentKind kind) = 0;
  // A column header paragraph: the first one, or a later one of documents joined into one file.
  virtual void header(std::string_view paragraph) = 0;
  virtual void call(std::string_view paragraph, const CallEntry& call) = 0;
  // A paragraph, or a record line, that does not fit the layout, as it stands in the file; its
  // number counts from 1 the paragraphs (the header included) or the lines.
  virtual void misfit(std::string_view paragraph, std::string_view reason, std::size_t number) = 0;
  // Passes on what the sink holds. Called before every report, so that on a shared screen each
  // report follows what it is about.
  virtual void flush() = 0;
};

// Takes the one-line reports of readDocument, each naming the file.
using ReportLine = std::function<void(std::string_view message)>;

// Reads one file, named `name` in reports, into `sink`, and reports what is wrong: an empty file,
// a file that is no document and why (nothing then reaches the sink), each paragraph that does
// not fit where it is met, and, before its first call, that an unfinished run left the document.
// A document whose line ends became LF or whose text became UTF-8 is read as the document it was,
// and that is said once, before anything of it. `runNote`, where the file is a VESTIBAR.DOC that a
// run which did not finish left, says where the last finished document is and what to do; it
// follows the report of an empty file or of the unfinished run's record lines. Returns true for a
// finished document whose paragraphs all fit. A read that fails ends the document there: what was
// read before it has reached the sink, and the failure is reported after it.
bool readDocument(std::istream& input, const std::string& name, DocumentSink& sink,
                  const ReportLine& report, std::string_view runNote = {});

// The paragraph, without its CR LF, that the finished document holds for a record line given
// without its line end: columns 1 to 80, 0x0B, then the file names of columns 81 to 130 in the
// second line, and "..." unless columns 131 to 133 are blanks.
std::string recordLineParagraph(std::string_view line);

// A paragraph that does not fit the layout, as a view that keeps the whole document holds it.
struct MisfitEntry {
  std::string paragraph;
  std::string reason;
  std::size_t number = 0;
};

// A whole document, for the views that show it all at once.
struct DocumentEntries {
  std::string name;
  DocumentKind kind = DocumentKind::kFinished;
  // The first column header paragraph, without its CR LF; empty for an unfinished run's record
  // lines, which have none.
  std::string header;
  std::vector<std::variant<CallEntry, MisfitEntry>> rows;  // in the order of the file
  // Of several documents, the calls that repeat calls of the documents before it, left out of
  // `rows` (call_repeats.h).
  std::size_t repeats = 0;
};

// A sink that keeps what it is given.
class DocumentCollector final : public DocumentSink {
 public:
  explicit DocumentCollector(std::string name) { document_.name = std::move(name); }

  void begin(DocumentKind kind) override {
    began_ = true;
    document_.kind = kind;
  }
  void header(std::string_view paragraph) override {
    if (document_.header.empty()) document_.header = paragraph;
  }
  void call(std::string_view, const CallEntry& call) override { document_.rows.emplace_back(call); }
  void misfit(std::string_view paragraph, std::string_view reason, std::size_t number) override {
    document_.rows.emplace_back(MisfitEntry{std::string(paragraph), std::string(reason), number});
  }
  void flush() override {}

  // Whether the file was taken for a document.
  bool began() const { return began_; }
  DocumentEntries take() { return std::move(document_); }

 private:
  DocumentEntries document_;
  bool began_ = false;
};

}  // namespace vestibar
