#include "view/view_program.h"

#include <cerrno>
#include <charconv>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <istream>
#include <new>
#include <optional>
#include <ostream>
#include <utility>

#include "host/fatal_error.h"
#include "host/files/held_file.h"
#include "host/files/utf8_path.h"
#include "host/output/output_target.h"
#include "host/streams/standard_streams.h"
#include "text/visible_text.h"
#include "view/call_repeats.h"
#include "view/call_summary.h"
#include "view/document_reader.h"
#include "view/file_findings.h"
#include "view/html_page.h"
#include "view/output_writer.h"
#include "view/plain_text.h"
#include "view/request_checks.h"
#include "view/run_leftovers.h"
#include "view/streamed_forms.h"
#include "view/unnamed_input.h"
#include "view/view_request.h"
#include "view/word_document.h"

namespace vestibar {
namespace {

constexpr std::string_view kStandardInputName = "standard input";
constexpr std::size_t kOutputBlock = std::size_t{64} * 1024;

// A name of a file or folder in the message (the command line's) cannot move the cursor, set a
// window's title or begin a line of its own.
void report(std::ostream& errors, std::string_view message) {
  errors << kViewProgramName << ": " << visibleText(message) << '\n' << std::flush;
}

// The text and the CSV form, written as the paragraphs come. The CSV header row goes out with the
// first document, so that a file that is refused gives no row at all; of several documents each
// row names its document, as `document` gives it.
class StreamedView final : public DocumentSink {
 public:
  StreamedView(Form form, LineWidths widths, OutputWriter& output, bool& csvHeaderWritten,
               const std::string* document)
      : form_(form),
        widths_(widths),
        output_(output),
        csvHeaderWritten_(csvHeaderWritten),
        document_(document) {}

  void begin(DocumentKind) override {
    if (form_ == Form::kCsv && !csvHeaderWritten_) {
      out_ += csvHeaderRow(document_ != nullptr);
      csvHeaderWritten_ = true;
    }
  }
  void header(std::string_view paragraph) override {
    if (form_ == Form::kText) appendParagraphText(out_, paragraph, widths_);
  }
  void call(std::string_view paragraph, const CallEntry& call) override {
    if (form_ == Form::kText) appendParagraphText(out_, paragraph, widths_);
    if (form_ == Form::kCsv) appendCsvRow(out_, call, document_);
    if (out_.size() >= kOutputBlock) flush();
  }
  void misfit(std::string_view paragraph, std::string_view, std::size_t) override {
    if (form_ == Form::kText) appendParagraphText(out_, paragraph, widths_);
    if (form_ == Form::kCsv) appendCsvTextRow(out_, paragraph, document_);
  }
  void flush() override {
    const std::string out = std::move(out_);
    out_.clear();
    output_.write(out);
    output_.pass();
  }

 private:
  Form form_;
  LineWidths widths_;
  OutputWriter& output_;
  bool& csvHeaderWritten_;
  const std::string* document_;
  std::string out_;
};

// What a view of the documents of the command line works with, FILE after FILE.
struct Showing {
  const Request& request;
  const ViewStreams& streams;
  OutputWriter& output;
  // Several documents, whose repeats are left out, unless --all keeps every copy.
  std::optional<CallRepeats> repeats = {};
  std::vector<FileFindings> findings = {};

  bool severalDocuments() const { return request.files.size() > 1; }
  Copies copies() const { return request.allCopies ? Copies::kEvery : Copies::kOnce; }
};

// The name of a FILE in the reports and the forms.
std::string shownName(const std::string& file) {
  return file == "-" ? std::string(kStandardInputName) : file;
}

// What to name instead of a folder: the document in it, where one stands there.
std::string folderHint(const std::string& folder) {
  std::error_code unknown;
  if (!std::filesystem::is_regular_file(utf8Path(folder) / "VESTIBAR.DOC", unknown)) {
    return "; name a document, not a folder";
  }
  const char separator = static_cast<char>(std::filesystem::path::preferred_separator);
  const bool separated = folder.ends_with('/') || folder.ends_with(separator);
  return "; name the document in it, " + folder + (separated ? "" : std::string(1, separator)) +
         "VESTIBAR.DOC";
}

// Opens one FILE of the command line and reads it into `sink`, through what counts its findings
// and leaves out its repeats; false when it was no finished document, could not be read, or a
// paragraph did not fit. A VESTIBAR.DOC that a run which did not finish left (its mark stands
// beside it) is reported with where the last finished document is.
bool readFile(const std::string& file, DocumentSink& sink, Showing& showing,
              std::function<void(const CallEntry&)> onRepeat = nullptr) {
  const ViewStreams& streams = showing.streams;
  showing.findings.push_back({shownName(file)});
  ArchiveSink archive(sink, showing.findings.back(), showing.repeats ? &*showing.repeats : nullptr,
                      std::move(onRepeat));
  const ReportLine reportLine = [&](std::string_view message) { report(streams.errors, message); };
  if (file == "-") {
    return readDocument(streams.input, std::string(kStandardInputName), archive, reportLine);
  }
  const std::string runNote = unfinishedRunNote(file);
  std::error_code ignored;
  if (std::filesystem::is_directory(utf8Path(file), ignored)) {
    report(streams.errors, file + ": cannot open: " + errnoText(EISDIR) + folderHint(file));
    return false;
  }
  errno = 0;
  std::ifstream input(utf8Path(file), std::ios::binary);
  if (!input) {
    const int error = errno != 0 ? errno : ENOENT;
    // Word may hold the document open, on Windows.
    if (const std::string held = heldFileReport(utf8Path(file), file); !held.empty()) {
      report(streams.errors, held);
      return false;
    }
    report(streams.errors,
           file + ": cannot open: " + errnoText(error) +
               (error == ENOENT && !runNote.empty()
                    ? "; a vestibar run that did not finish left its folder so: " + runNote
                    : std::string()));
    return false;
  }
  return readDocument(input, file, archive, reportLine, runNote);
}

// Of several documents, what the forms that cannot say it themselves (the text, CSV, the
// spreadsheet and the Word document) say on standard error of the repeats they left out.
void reportRepeats(const Showing& showing) {
  if (!showing.repeats || showing.repeats->repeats() == 0) return;
  report(showing.streams.errors,
         plural(showing.repeats->repeats(), "repeat", "repeats") +
             " of earlier documents' calls left out, so that a call shows as often as the one "
             "document that holds it most often holds it; --all keeps every copy");
}

// The summary and the page, as the calls are read: what they add up to and, for the page, the
// rows of its table. The calls themselves are not kept.
class TalliedView final : public DocumentSink {
 public:
  TalliedView(CallTally& tally, HtmlPageBuilder* page, std::string name)
      : tally_(tally), page_(page), name_(std::move(name)) {}

  void begin(DocumentKind kind) override {
    began_ = true;
    tally_.addDocument(kind);
    if (page_ != nullptr) page_->addDocument(name_, kind);
  }
  void header(std::string_view) override {}
  void call(std::string_view, const CallEntry& call) override {
    tally_.addCall(call);
    if (page_ != nullptr) page_->addCall(call);
  }
  void misfit(std::string_view paragraph, std::string_view reason, std::size_t number) override {
    tally_.addMisfit();
    if (page_ != nullptr) {
      page_->addMisfit(MisfitEntry{std::string(paragraph), std::string(reason), number});
    }
  }
  void flush() override {}

  // Whether the file was taken for a document.
  bool began() const { return began_; }

 private:
  CallTally& tally_;
  HtmlPageBuilder* page_;
  std::string name_;
  bool began_ = false;
};

// A page larger than this is one that a browser opens slowly. Measured with bench/view_page.sh's
// loader in headless chromium: a page of 65534 calls, 10 MB, loads and is laid out in 0.6 s; 20
// MB in 1.1 s, 30 MB in 1.6 s, 40 MB in 2.5 s, 60 MB in 3 s. 25 MB is the page's own target, the
// largest that stays well within 2 s.
constexpr std::size_t kComfortablePageBytes = 25u << 20;

std::string megabytesText(std::size_t bytes) {
  char text[32];
  const auto result =
      std::to_chars(text, text + sizeof text, static_cast<double>(bytes) / (1 << 20),
                    std::chars_format::fixed, 1);
  return std::string(text, result.ptr);
}

// What a page of `size` bytes, above the comfortable size, is to a browser.
std::string pageSizeNotice(const Request& request, std::size_t size) {
  const std::string page = request.output ? *request.output + ": the page" : "the page";
  return page + " will be " + megabytesText(size) + " MB: a browser opens a page of more than " +
         std::to_string(kComfortablePageBytes >> 20) +
         " MB slowly (--xlsx holds so many calls better); it is written all the same";
}

// The forms that show every document at once: read them all, then write the whole form. The
// spreadsheet and the Word document keep every call for it; the summary and the page keep what
// they show. A Word document is made at `created`.
bool showCollected(Showing& showing, std::string_view version, WorkbookWriter workbooks,
                   std::int64_t created) {
  const Request& request = showing.request;
  const ViewStreams& streams = showing.streams;
  OutputWriter& output = showing.output;
  const bool wholeCalls = request.form == Form::kXlsx || request.form == Form::kDocx;
  bool allFit = true;
  std::vector<DocumentEntries> documents;
  CallTally tally;
  std::optional<HtmlPageBuilder> page;
  if (request.form == Form::kHtml) page.emplace();
  std::vector<std::string> names;
  for (const std::string& file : request.files) {
    const std::string name = shownName(file);
    DocumentCollector collected(name);
    TalliedView tallied(tally, page ? &*page : nullptr, name);
    if (wholeCalls) {
      allFit = readFile(file, collected, showing) && allFit;
    } else {
      allFit =
          readFile(file, tallied, showing, [&](const CallEntry& call) { tally.addRepeat(call); }) &&
          allFit;
    }
    if (collected.began()) {
      documents.push_back(collected.take());
      documents.back().repeats = showing.findings.back().repeats;
    }
    if (tallied.began()) names.push_back(name);
  }
  if (documents.empty() && names.empty()) return allFit;
  if (wholeCalls) {
    // A workbook or a Word document that cannot be made (more rows than a sheet holds, more than
    // a zip holds) ends the view, as runView reports.
    output.write(request.form == Form::kXlsx ? workbooks(documents, showing.severalDocuments())
                                             : wordDocument(documents, version, created));
    reportRepeats(showing);
    return allFit;
  }
  const CallSummary summary = tally.summary();
  if (request.form == Form::kSummary) {
    output.write(summaryText(names, summary, showing.copies()));
  }
  if (!page) return allFit;
  std::vector<std::string> pieces = page->takePage(summary, version, showing.copies());
  std::size_t size = 0;
  for (const std::string& piece : pieces) size += piece.size();
  if (size > kComfortablePageBytes) report(streams.errors, pageSizeNotice(request, size));
  // Each piece goes once it is written.
  for (std::string& piece : pieces) {
    output.write(piece);
    std::string().swap(piece);
  }
  return allFit;
}

bool showStreamed(Showing& showing) {
  const Request& request = showing.request;
  bool allFit = true;
  bool csvHeaderWritten = false;
  for (const std::string& file : request.files) {
    if (showing.output.failed()) break;
    const std::string name = visibleText(shownName(file));
    StreamedView view(request.form, request.widths ? LineWidths::kDocument : LineWidths::kTrimmed,
                      showing.output, csvHeaderWritten,
                      showing.severalDocuments() ? &name : nullptr);
    allFit = readFile(file, view, showing) && allFit;
  }
  reportRepeats(showing);
  return allFit;
}

// The help or the version, in the text for a person.
int showHelpOrVersion(const Request& request, std::ostream& personal, const ViewStreams& streams,
                      std::string_view version) {
  OutputWriter output(personal, nullptr);
  output.write(request.help ? helpText()
                            : std::string(kViewProgramName) + " " + std::string(version) + "\n");
  output.finish();
  if (!output.failed()) return kViewAllFit;
  report(streams.errors, output.failure());
  return kViewTrouble;
}

// Without a FILE: standard input when it is no terminal, else the document of the folder where
// there is one; false where there is neither.
bool takeUnnamedInput(Request& request, const ViewStreams& streams) {
  const UnnamedInput input = unnamedInput(readsATerminal(streams.input));
  if (!input.notice.empty()) report(streams.errors, input.notice);
  if (!input.file) return false;
  request.files.push_back(*input.file);
  return true;
}

int view(const std::vector<std::string>& arguments, const ViewStreams& streams,
         std::string_view version, WorkbookWriter workbooks) {
  Request request = readArguments(arguments);
  if (!request.usageError.empty()) {
    report(streams.errors, request.usageError);
    if (request.usageLines) streams.errors << kViewUsageLines;
    return kViewUsage;
  }
  std::ostream& personal = request.utf8
                               ? (streams.utf8Text != nullptr ? *streams.utf8Text : streams.output)
                               : (streams.text != nullptr ? *streams.text : streams.output);
  if (request.help || request.version)
    return showHelpOrVersion(request, personal, streams, version);
  if (request.files.empty() && !takeUnnamedInput(request, streams)) {
    streams.errors << kViewUsageLines;
    return kViewUsage;
  }
  // A name that the system cannot look at ends the view, as runView reports.
  std::optional<OutputTarget> target;
  if (request.output) target.emplace(utf8Path(*request.output));
  if (const std::string refused = requestRefusal(request, workbooks, target ? &*target : nullptr);
      !refused.empty()) {
    report(streams.errors, refused);
    return kViewUsage;
  }

  const CreationTime created = creationTime();
  if (request.form == Form::kDocx && !created.refusal.empty()) {
    report(streams.errors, created.refusal);
    return kViewUsage;
  }

  const bool forAPerson = request.form == Form::kText || request.form == Form::kSummary;
  // Person's text goes into the file of -o as the system writes it into a file (">").
  const FileTextForm fileText{request.utf8 ? 0 : streams.fileText.codePage, streams.fileText.crLf};
  OutputWriter output(forAPerson ? personal : streams.output, target ? &*target : nullptr,
                      forAPerson ? &fileText : nullptr);
  Showing showing{request, streams, output};
  if (showing.severalDocuments() && !request.allCopies) showing.repeats.emplace();
  const bool allFit = request.form == Form::kText || request.form == Form::kCsv
                          ? showStreamed(showing)
                          : showCollected(showing, version, workbooks, created.seconds);
  output.finish();
  if (output.failed()) {
    report(streams.errors, output.failure());
    return kViewTrouble;
  }
  if (streams.terminalOutput && output.standard()) {
    if (const std::string line = findingsLine(showing.findings); !line.empty()) {
      report(streams.errors, line);
    }
  }
  return allFit ? kViewAllFit : kViewTrouble;
}

}  // namespace

// Where the view ends early, as the converter's does: a reader of standard output that has gone
// ends it quietly, having been told the first warnings before it went; whatever else escapes the
// view (a workbook that cannot be made, a name of -o that cannot be looked at, memory that runs
// out) is one line on standard error and status 1, never an abort. The output's scratch file went
// with the target as the failure left the view. Only the writer of the output catches besides:
// it keeps a failure of the file of -o to say it last (output_writer.h).
int runView(const std::vector<std::string>& arguments, const ViewStreams& streams,
            std::string_view version, WorkbookWriter workbooks) {
  try {
    return view(arguments, streams, version, workbooks);
  } catch (const ReaderGone&) {
    return kViewReaderGone;
  } catch (const std::bad_alloc&) {
    report(streams.errors, "not enough memory");
  } catch (const std::exception& failure) {
    report(streams.errors, failure.what());
  }
  return kViewTrouble;
}

int runViewInOwnWindow(const std::vector<std::string>& arguments, const ViewStreams& streams,
                       std::string_view version, WorkbookWriter workbooks) {
  if (!arguments.empty()) return runView(arguments, streams, version, workbooks);
  std::error_code unknown;
  if (std::filesystem::is_regular_file("VESTIBAR.DOC", unknown)) {
    return runView({"VESTIBAR.DOC"}, streams, version, workbooks);
  }
  const std::filesystem::path folder = std::filesystem::current_path(unknown);
  std::ostream& text = streams.text != nullptr ? *streams.text : streams.output;
  text << "vestibar-view shows a VESTIBAR.DOC as text, and this folder holds none:\n  "
       << visibleText(unknown ? std::string(".") : utf8Name(folder))
       << "\nDrop a document onto vestibar-view.exe to see it here, or open a Command\n"
          "Prompt in the folder of the document and type: vestibar-view VESTIBAR.DOC\n"
          "(vestibar-view --help tells more there).\n"
       << std::flush;
  return kViewUsage;
}

}  // namespace vestibar
