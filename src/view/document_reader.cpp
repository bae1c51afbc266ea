#include "view/document_reader.h"

#include <algorithm>
#include <optional>

#include "text/program_templates.h"
#include "text/record_geometry.h"
#include "view/paragraph_reader.h"

namespace vestibar {
namespace {

// A header paragraph is 244 bytes; a first paragraph this long is no header, and what follows it
// is not read.
constexpr std::size_t kLongestHeader = 4096;
// A call's paragraph is 161 bytes and a record line 135 at most; of a longer one only this much
// is kept, so that a damaged file (a header before gigabytes without a CR LF) is read in bounded
// memory.
constexpr std::size_t kLongestParagraph = 64 * 1024;
constexpr std::string_view kMissingEnd = "the input ends inside it, before its CR LF";
const std::string kTooLong = "it is longer than " + std::to_string(kLongestParagraph) +
                             " bytes: only its first " + std::to_string(kLongestParagraph) +
                             " are kept";

// Why a paragraph that ended so does not fit, whatever it holds; empty for one that ended at its
// CR LF.
std::string_view misfitOfEnd(ParagraphEnd end) {
  switch (end) {
    case ParagraphEnd::kLineEnd:
      return {};
    case ParagraphEnd::kInputEnd:
      return kMissingEnd;
    case ParagraphEnd::kTooLong:
      return kTooLong;
  }
  return {};
}
constexpr char kWidenedMark = '%';

// The columns of the paragraph that a finished document holds for a record line, where the
// record line's geometry puts them.
DocumentColumns recordLineColumns() {
  const RecordGeometry& geometry = recordGeometry();
  const RecordFields& fields = geometry.fields;
  DocumentColumns columns;
  // The date begins with the year.
  columns.date = fields.year.column;
  columns.start = fields.start.column;
  columns.duration = fields.duration.column;
  columns.remote = fields.remote.column;
  columns.status = fields.status.column;
  columns.fileNames = geometry.fileNamesColumn;
  columns.firstLineWidth = geometry.recordPartWidth;
  columns.secondLineWidth = geometry.secondLineWidth();
  return columns;
}

const DocumentColumns& recordLineDocumentColumns() {
  static const DocumentColumns columns = recordLineColumns();
  return columns;
}

// The date "1996-03-11" and the byte 0xFF, as every record line begins; a paragraph of a finished
// document holds 0x0B, which no record line does.
bool beginsAsRecordLine(std::string_view paragraph) {
  constexpr std::string_view kShape = "9999-99-99\xFF";
  return hasShape(paragraph.substr(0, kShape.size()), kShape) &&
         paragraph.find(kParagraphLineSeparator) == std::string_view::npos;
}

// How many columns a widened duration ("%10000.0") adds to its line; 0 for one that fits.
std::size_t wideningOf(std::string_view line) {
  const DocumentColumns& columns = recordLineDocumentColumns();
  if (line.size() <= columns.duration || line[columns.duration] != kWidenedMark) return 0;
  const std::size_t end = line.find(' ', columns.duration);
  return end == std::string_view::npos || end < columns.remote ? 0 : end + 1 - columns.remote;
}

class FinishedDocument {
 public:
  FinishedDocument(const std::string& name, DocumentSink& sink, const ReportLine& report)
      : name_(name), sink_(sink), report_(report) {}

  bool read(ParagraphReader& reader, std::string& paragraph, ParagraphEnd end,
            DocumentColumns columns) {
    sink_.begin(DocumentKind::kFinished);
    sink_.header(paragraph);
    if (end != ParagraphEnd::kLineEnd) reportMisfit(kMissingEnd);
    while (reader.next(paragraph, end, kLongestParagraph)) {
      ++number_;
      std::variant<CallEntry, Misfit> read = readCallParagraph(paragraph, columns);
      if (end != ParagraphEnd::kLineEnd) read = Misfit{std::string(misfitOfEnd(end))};
      if (const CallEntry* call = std::get_if<CallEntry>(&read)) {
        sink_.call(paragraph, *call);
      } else if (const auto header = readHeaderColumns(paragraph)) {
        // Documents written one after the other into one file: a further header brings its
        // columns.
        columns = *header;
        sink_.header(paragraph);
      } else {
        misfit(paragraph, std::get<Misfit>(read).reason);
      }
    }
    sink_.flush();
    return allFit_;
  }

 private:
  void misfit(std::string_view paragraph, std::string_view reason) {
    sink_.misfit(paragraph, reason, number_);
    reportMisfit(reason);
  }

  // A header cut short still gives its columns; it is reported, and shown as the header.
  void reportMisfit(std::string_view reason) {
    allFit_ = false;
    sink_.flush();
    report_(name_ + ", paragraph " + std::to_string(number_) +
            ": does not fit the document layout: " + std::string(reason));
  }

  const std::string& name_;
  DocumentSink& sink_;
  const ReportLine& report_;
  std::size_t number_ = 1;
  bool allFit_ = true;
};

class UnfinishedDocument {
 public:
  UnfinishedDocument(const std::string& name, DocumentSink& sink, const ReportLine& report)
      : name_(name), sink_(sink), report_(report) {}

  void read(ParagraphReader& reader, std::string& line, ParagraphEnd end) {
    sink_.begin(DocumentKind::kUnfinished);
    do {
      ++number_;
      if (end != ParagraphEnd::kLineEnd) {
        misfit(line, misfitOfEnd(end));
        continue;
      }
      const std::size_t width = recordGeometry().lineWidth + wideningOf(line);
      if (line.size() != width) {
        misfit(line, "it has " + std::to_string(line.size()) + " characters, not " +
                         std::to_string(width));
        continue;
      }
      const std::string paragraph = recordLineParagraph(line);
      const std::variant<CallEntry, Misfit> read =
          readCallParagraph(paragraph, recordLineDocumentColumns());
      if (const CallEntry* call = std::get_if<CallEntry>(&read)) {
        sink_.call(paragraph, *call);
      } else {
        misfit(line, std::get<Misfit>(read).reason);
      }
    } while (reader.next(line, end, kLongestParagraph));
    sink_.flush();
    report_(name_ +
            ": left by a vestibar run that did not finish: the calls are unsorted and have no "
            "header; run vestibar again in its folder");
  }

 private:
  void misfit(std::string_view line, std::string_view reason) {
    sink_.misfit(line, reason, number_);
    sink_.flush();
    report_(name_ + ", line " + std::to_string(number_) +
            ": does not fit the layout of record lines: " + std::string(reason));
  }

  const std::string& name_;
  DocumentSink& sink_;
  const ReportLine& report_;
  std::size_t number_ = 0;
};

}  // namespace

std::string recordLineParagraph(std::string_view line) {
  return recordGeometry().paragraphOf(line, false);
}

bool readDocument(std::istream& input, const std::string& name, DocumentSink& sink,
                  const ReportLine& report) {
  ParagraphReader reader(input, name);
  std::string paragraph;
  ParagraphEnd end = ParagraphEnd::kLineEnd;
  if (!reader.next(paragraph, end, kLongestHeader)) {
    report(name + ": the file is empty");
    return false;
  }
  if (end != ParagraphEnd::kTooLong) {
    if (const std::optional<DocumentColumns> columns = readHeaderColumns(paragraph)) {
      return FinishedDocument(name, sink, report).read(reader, paragraph, end, *columns);
    }
    if (beginsAsRecordLine(paragraph)) {
      UnfinishedDocument(name, sink, report).read(reader, paragraph, end);
      return false;
    }
  }
  report(name + ": not a VESTIBAR document: it does not begin with the column header paragraph");
  return false;
}

}  // namespace vestibar
