#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "view/call_repeats.h"
#include "view/document_reader.h"

namespace vestibar {

// What reading one FILE found, for the line that repeats it at the end of a view on a terminal.
struct FileFindings {
  std::string name;
  bool read = false;  // taken for a document
  DocumentKind kind = DocumentKind::kFinished;
  std::size_t misfits = 0;
  std::size_t repeats = 0;  // of the documents before it, left out
};

// Between the reader and a view: counts what the file holds, and, of several documents, leaves
// out the calls that repeat those of the documents before it, which `onRepeat` is told of.
class ArchiveSink final : public DocumentSink {
 public:
  ArchiveSink(DocumentSink& view, FileFindings& found, CallRepeats* repeats,
              std::function<void(const CallEntry&)> onRepeat)
      : view_(view), found_(found), repeats_(repeats), onRepeat_(std::move(onRepeat)) {}

  void begin(DocumentKind kind) override {
    found_.read = true;
    found_.kind = kind;
    if (repeats_ != nullptr) repeats_->beginDocument();
    view_.begin(kind);
  }
  void header(std::string_view paragraph) override { view_.header(paragraph); }
  void call(std::string_view paragraph, const CallEntry& call) override {
    if (repeats_ != nullptr && !repeats_->isNew(call)) {
      ++found_.repeats;
      if (onRepeat_) onRepeat_(call);
      return;
    }
    view_.call(paragraph, call);
  }
  void misfit(std::string_view paragraph, std::string_view reason, std::size_t number) override {
    ++found_.misfits;
    view_.misfit(paragraph, reason, number);
  }
  void flush() override { view_.flush(); }

 private:
  DocumentSink& view_;
  FileFindings& found_;
  CallRepeats* repeats_;
  std::function<void(const CallEntry&)> onRepeat_;
};

// The one line that repeats, at the end of a view on a terminal, what the reports above it said,
// which the calls may have scrolled away; empty where they said nothing.
std::string findingsLine(const std::vector<FileFindings>& findings);

}  // namespace vestibar
