#include "view/document_reader.h"

#include <algorithm>
#include <optional>

#include "text/document_format.h"
#include "text/format_using.h"
#include "text/program_templates.h"
#include "text/record_geometry.h"
#include "view/cp437.h"
#include "view/paragraph_reader.h"

namespace vestibar {
namespace {

// A header paragraph is 244 bytes; a first paragraph this long is no header, and what follows it
// is not read.
constexpr std::size_t kLongestHeader = 4096;
// A call's paragraph is 161 bytes and a record line 135 at most; of a longer one only this much
// is kept, so that a damaged file (a header before gigabytes without a CR LF) is read in bounded
// memory.
constexpr std::size_t kLongestParagraph = std::size_t{64} * 1024;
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
  static const std::string kShape = std::string("9999-99-99") + kDateTimeSeparator;
  return hasShape(paragraph.substr(0, kShape.size()), kShape) &&
         paragraph.find(kParagraphLineSeparator) == std::string_view::npos;
}

// How many columns a widened duration ("%10000.0") adds to its line; 0 for one that fits.
std::size_t wideningOf(std::string_view line) {
  const DocumentColumns& columns = recordLineDocumentColumns();
  if (line.size() <= columns.duration || line[columns.duration] != kWidenedFieldMark) return 0;
  const std::size_t end = line.find(' ', columns.duration);
  return end == std::string_view::npos || end < columns.remote ? 0 : end + 1 - columns.remote;
}

// How a document's bytes came to differ from those vestibar wrote, as archives and copies change
// them: its CR LF became LF (dos2unix, a Unix archive), its code page 437 became UTF-8 (iconv).
struct DocumentForm {
  bool lineFeeds = false;
  bool utf8 = false;
};

// A paragraph as the document holds it, in code page 437: the bytes read, or what UTF-8 stands
// for. Where a paragraph of a UTF-8 document is none, `misfit` says why; its text then shows what
// could be read of it.
class ParagraphText {
 public:
  explicit ParagraphText(const DocumentForm& form) : utf8_(form.utf8) {}

  const std::string& of(const std::string& read) {
    misfit_.clear();
    if (!utf8_) return read;
    std::string why;
    text_ = utf8AsCp437(read, why);
    if (!why.empty()) misfit_ = "in this document of UTF-8 text, " + why;
    return text_;
  }
  const std::string& misfit() const { return misfit_; }

 private:
  bool utf8_;
  std::string text_;
  std::string misfit_;
};

class FinishedDocument {
 public:
  FinishedDocument(const std::string& name, DocumentSink& sink, const ReportLine& report,
                   const DocumentForm& form)
      : name_(name), sink_(sink), report_(report), text_(form) {}

  bool read(ParagraphReader& reader, const std::string& header, ParagraphEnd end,
            DocumentColumns columns) {
    sink_.begin(DocumentKind::kFinished);
    sink_.header(header);
    if (end != ParagraphEnd::kLineEnd) reportMisfit(kMissingEnd);
    std::string read;
    while (reader.next(read, end, kLongestParagraph)) {
      ++number_;
      const std::string& paragraph = text_.of(read);
      std::variant<CallEntry, Misfit> call = readCallParagraph(paragraph, columns);
      if (end != ParagraphEnd::kLineEnd) call = Misfit{std::string(misfitOfEnd(end))};
      if (!text_.misfit().empty()) call = Misfit{text_.misfit()};
      if (const CallEntry* entry = std::get_if<CallEntry>(&call)) {
        sink_.call(paragraph, *entry);
      } else if (const auto further =
                     text_.misfit().empty() ? readHeaderColumns(paragraph) : std::nullopt) {
        // Documents written one after the other into one file: a further header brings its
        // columns.
        columns = *further;
        sink_.header(paragraph);
      } else {
        misfit(paragraph, std::get<Misfit>(call).reason);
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
  ParagraphText text_;
  std::size_t number_ = 1;
  bool allFit_ = true;
};

class UnfinishedDocument {
 public:
  UnfinishedDocument(const std::string& name, DocumentSink& sink, const ReportLine& report,
                     const DocumentForm& form)
      : name_(name), sink_(sink), report_(report), text_(form) {}

  // The warning comes first, before any line is written: what follows is not the document it
  // looks like, and a reader that stops early (| head) has been told.
  void read(ParagraphReader& reader, const std::string& first, ParagraphEnd end,
            std::string_view warning) {
    sink_.begin(DocumentKind::kUnfinished);
    report_(std::string(warning));
    std::string read = first;
    bool firstLine = true;
    do {
      ++number_;
      // The first line was made code page 437 when it was taken for a record line.
      const std::string& line = firstLine ? read : text_.of(read);
      const bool undecoded = !firstLine && !text_.misfit().empty();
      firstLine = false;
      if (undecoded) {
        misfit(line, text_.misfit());
        continue;
      }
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
      const std::variant<CallEntry, Misfit> call =
          readCallParagraph(paragraph, recordLineDocumentColumns());
      if (const CallEntry* entry = std::get_if<CallEntry>(&call)) {
        sink_.call(paragraph, *entry);
      } else {
        misfit(line, std::get<Misfit>(call).reason);
      }
    } while (reader.next(read, end, kLongestParagraph));
    sink_.flush();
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
  ParagraphText text_;
  std::size_t number_ = 0;
};

// Whether a paragraph in code page 437 is all of a record line, as its line end shows it.
bool isWholeRecordLine(std::string_view line) {
  return beginsAsRecordLine(line) && line.size() == recordGeometry().lineWidth + wideningOf(line);
}

// Whether the text before the first line end opens a document: its header, or a whole record
// line of an unfinished run's.
bool opensDocument(std::string_view cp437) {
  return readHeaderColumns(cp437).has_value() || isWholeRecordLine(cp437);
}

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// What the beginning of a file tells of its line ends: LF alone where the first line end of the
// file is an LF without a CR before it, and the text before it opens a document, as it is or as
// UTF-8 (a record line may hold a lone LF in a remote station's identifier, and a document with
// CR LF is read as ever).
bool endsLinesWithLineFeeds(std::string_view head) {
  if (head.starts_with(kUtf8Mark)) head.remove_prefix(kUtf8Mark.size());
  const std::size_t lineFeed = head.find('\n');
  if (lineFeed == std::string_view::npos || (lineFeed > 0 && head[lineFeed - 1] == '\r')) {
    return false;
  }
  const std::string_view first = head.substr(0, lineFeed);
  std::string why;
  return opensDocument(first) ||
         (isUtf8BeyondAscii(first) && opensDocument(utf8AsCp437(first, why)) && why.empty());
}

// The words that say what a file whose first paragraph opens no document is instead.
std::string whyNoDocument(std::string_view first, ParagraphEnd end) {
  constexpr std::string_view kNoHeader = "it does not begin with the column header paragraph";
  if (first.starts_with("\xFF\xFE") || first.starts_with("\xFE\xFF")) {
    return std::string(kNoHeader) +
           ": it is UTF-16 text (a Unicode text file, as Notepad or PowerShell write them), not "
           "the bytes of code page 437 that vestibar writes; copy the document itself, as copy, cp "
           "or Explorer do";
  }
  if (end == ParagraphEnd::kTooLong) {
    return std::string(kNoHeader) + ": its first " + std::to_string(kLongestHeader) +
           " bytes hold no line end";
  }
  if (first.find('\0') != std::string_view::npos) {
    return "it is binary data, not text: a VORN log perhaps, which vestibar converts into a "
           "document";
  }
  if (std::holds_alternative<CallEntry>(readCallParagraph(first, recordLineDocumentColumns()))) {
    return "it begins with the paragraph of a call: the column header paragraph before it is "
           "missing";
  }
  // A document cut short, by a copy that did not finish, in its header already.
  if (end == ParagraphEnd::kInputEnd && first.starts_with(kHeaderLabels.front().text)) {
    return "it ends inside the column header paragraph it begins with: it was cut short";
  }
  if (holdsCallLabels(paragraphLines(first).front())) {
    return "it begins with the labels of the column header, but not with the whole header "
           "paragraph, three lines joined by the byte 0x0B (a word processor may have changed it)";
  }
  return std::string(kNoHeader);
}

// What a file that differs from what vestibar wrote is read as, said once before anything of it.
std::string formNotice(const DocumentForm& form) {
  if (form.lineFeeds && form.utf8) {
    return "its line ends are LF, not CR LF, and its text is UTF-8, not code page 437; it is "
           "read as the document it was";
  }
  if (form.lineFeeds) return "its line ends are LF, not CR LF; it is read as the document it was";
  return "its text is UTF-8, not code page 437; it is read as the document it was";
}

// readDocument of what `reader` reads, but for the report of a read that failed.
bool readParagraphs(ParagraphReader& reader, const std::string& name, DocumentSink& sink,
                    const ReportLine& report, std::string_view runNote) {
  DocumentForm form;
  form.lineFeeds = endsLinesWithLineFeeds(reader.peek(kLongestHeader + 2));
  if (form.lineFeeds) reader.endParagraphsAtLineFeeds();
  std::string read;
  ParagraphEnd end = ParagraphEnd::kLineEnd;
  if (!reader.next(read, end, kLongestHeader)) {
    if (!reader.failure().empty()) return false;
    report(name + ": the file is empty" +
           (runNote.empty()
                ? std::string()
                : ", as a vestibar run that did not finish left it; " + std::string(runNote)));
    return false;
  }
  // A UTF-8 text may begin with the mark of UTF-8, as Notepad writes it.
  const bool utf8Mark = read.starts_with(kUtf8Mark);
  std::string first = utf8Mark ? read.substr(kUtf8Mark.size()) : read;
  if (end != ParagraphEnd::kTooLong && (utf8Mark || isUtf8BeyondAscii(first))) {
    std::string why;
    std::string cp437 = utf8AsCp437(first, why);
    if (why.empty() && (readHeaderColumns(cp437) || beginsAsRecordLine(cp437))) {
      form.utf8 = true;
      first = std::move(cp437);
    }
  }
  if (end != ParagraphEnd::kTooLong) {
    const std::optional<DocumentColumns> columns = readHeaderColumns(first);
    if (columns || beginsAsRecordLine(first)) {
      if (form.lineFeeds || form.utf8) report(name + ": " + formNotice(form));
    }
    if (columns)
      return FinishedDocument(name, sink, report, form).read(reader, first, end, *columns);
    if (beginsAsRecordLine(first)) {
      UnfinishedDocument(name, sink, report, form)
          .read(reader, first, end,
                name +
                    ": left by a vestibar run that did not finish: the calls are unsorted and "
                    "have no header; " +
                    (runNote.empty() ? std::string("run vestibar again in its folder")
                                     : std::string(runNote)));
      return false;
    }
  }
  report(name + ": not a VESTIBAR document: " + whyNoDocument(first, end));
  return false;
}

}  // namespace

std::string recordLineParagraph(std::string_view line) {
  return recordGeometry().paragraphOf(line, false);
}

bool readDocument(std::istream& input, const std::string& name, DocumentSink& sink,
                  const ReportLine& report, std::string_view runNote) {
  ParagraphReader reader(input, name);
  const bool allFit = readParagraphs(reader, name, sink, report, runNote);
  if (reader.failure().empty()) return allFit;
  // What was read before stands in the sink, which has passed it on.
  report(reader.failure());
  return false;
}

}  // namespace vestibar
