#include "view/view_program.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <istream>
#include <optional>
#include <ostream>

#include "host/fatal_error.h"
#include "view/document_layout.h"
#include "view/paragraph_reader.h"
#include "view/view_output.h"

namespace vestibar {
namespace {

constexpr std::string_view kProgramName = "vestibar-view";
constexpr std::string_view kStandardInputName = "standard input";
// A header paragraph is 244 bytes; a first paragraph this long is no header, and what follows it
// is not read.
constexpr std::size_t kLongestHeader = 4096;
constexpr std::size_t kOutputBlock = 64 * 1024;

constexpr std::string_view kUsage = "usage: vestibar-view [--csv] [FILE...]\n";
constexpr std::string_view kHelp =
    "usage: vestibar-view [--csv] [FILE...]\n"
    "Shows VESTIBAR.DOC documents, which are written in DOS code page 437, as UTF-8 text:\n"
    "each line of a paragraph on a line of its own, the byte 0xFF as a blank.\n"
    "With - or no FILE it reads standard input.\n"
    "\n"
    "  --csv      write one CSV row per call instead (RFC 4180: UTF-8, CR LF), after the\n"
    "             header row date,start,duration,remote,status,files,files_cut\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "A paragraph that does not fit the document layout is reported on standard error with\n"
    "its file and paragraph number, and its text is still written. Exit status: 0 when\n"
    "every paragraph fit, 1 when one did not or a file could not be read as a document,\n"
    "2 for a bad option.\n";

enum class Form { kText, kCsv };

struct Request {
  Form form = Form::kText;
  bool help = false;
  bool version = false;
  std::string badOption;
  std::vector<std::string> files;
};

// Options come before "--"; "-" alone is standard input.
Request readArguments(const std::vector<std::string>& arguments) {
  Request request;
  bool options = true;
  for (const std::string& argument : arguments) {
    if (options && argument == "--") {
      options = false;
    } else if (options && argument == "--csv") {
      request.form = Form::kCsv;
    } else if (options && argument == "--help") {
      request.help = true;
    } else if (options && argument == "--version") {
      request.version = true;
    } else if (options && argument.size() > 1 && argument[0] == '-') {
      if (request.badOption.empty()) request.badOption = argument;
    } else {
      request.files.push_back(argument);
    }
  }
  if (request.files.empty()) request.files.push_back("-");
  return request;
}

void report(std::ostream& errors, std::string_view message) {
  errors << kProgramName << ": " << message << '\n' << std::flush;
}

// Writes one document in the chosen form as it reads it, and reports what does not fit.
class DocumentView {
 public:
  DocumentView(Form form, const ViewStreams& streams, std::string name)
      : form_(form), streams_(streams), name_(std::move(name)) {}

  // What was read before a failed read still goes out.
  ~DocumentView() { flush(); }

  DocumentView(const DocumentView&) = delete;
  DocumentView& operator=(const DocumentView&) = delete;

  // False when the input is no document or a paragraph did not fit.
  bool show(std::istream& input) {
    ParagraphReader reader(input, name_);
    std::string paragraph;
    ParagraphEnd end = ParagraphEnd::kLineEnd;
    std::optional<DocumentColumns> columns;
    if (reader.next(paragraph, end, kLongestHeader) && end != ParagraphEnd::kTooLong) {
      columns = readHeaderColumns(paragraph);
    }
    if (!columns) {
      report(streams_.errors, name_ + ": not a VESTIBAR document: it does not begin with the " +
                                  "column header paragraph");
      return false;
    }
    showHeader(paragraph, end);
    while (reader.next(paragraph, end)) {
      ++number_;
      showParagraph(paragraph, end, *columns);
      if (out_.size() >= kOutputBlock) flush();
    }
    flush();
    return allFit_;
  }

 private:
  void showHeader(std::string_view paragraph, ParagraphEnd end) {
    if (form_ == Form::kText) appendParagraphText(out_, paragraph);
    if (end != ParagraphEnd::kLineEnd) misfit(kMissingEnd);
  }

  void showParagraph(std::string_view paragraph, ParagraphEnd end, DocumentColumns& columns) {
    std::variant<CallEntry, Misfit> read = readCallParagraph(paragraph, columns);
    if (end != ParagraphEnd::kLineEnd) read = Misfit{std::string(kMissingEnd)};
    if (const CallEntry* call = std::get_if<CallEntry>(&read)) {
      if (form_ == Form::kText) appendParagraphText(out_, paragraph);
      if (form_ == Form::kCsv) appendCsvRow(out_, *call);
      return;
    }
    // Documents written one after the other into one file: a further header brings its columns.
    if (const auto header = readHeaderColumns(paragraph); header && end == ParagraphEnd::kLineEnd) {
      columns = *header;
      if (form_ == Form::kText) appendParagraphText(out_, paragraph);
      return;
    }
    if (form_ == Form::kText) appendParagraphText(out_, paragraph);
    if (form_ == Form::kCsv) appendCsvTextRow(out_, paragraph);
    misfit(std::get<Misfit>(read).reason);
  }

  // What has been written so far goes out first, so that on a shared screen the report follows
  // the text it is about.
  void misfit(std::string_view reason) {
    allFit_ = false;
    flush();
    streams_.output.flush();
    report(streams_.errors, name_ + ", paragraph " + std::to_string(number_) +
                                ": does not fit the document layout: " + std::string(reason));
  }

  void flush() {
    streams_.output.write(out_.data(), static_cast<std::streamsize>(out_.size()));
    out_.clear();
  }

  static constexpr std::string_view kMissingEnd = "the input ends inside it, before its CR LF";

  Form form_;
  const ViewStreams& streams_;
  std::string name_;
  std::string out_;
  std::size_t number_ = 1;
  bool allFit_ = true;
};

// One FILE of the command line; false when it was no document, could not be read, or a paragraph
// did not fit.
bool showFile(const std::string& file, Form form, const ViewStreams& streams) {
  if (file == "-") {
    return DocumentView(form, streams, std::string(kStandardInputName)).show(streams.input);
  }
  std::error_code ignored;
  if (std::filesystem::is_directory(file, ignored)) {
    report(streams.errors, file + ": cannot open: " + errnoText(EISDIR));
    return false;
  }
  errno = 0;
  std::ifstream input(file, std::ios::binary);
  if (!input) {
    report(streams.errors, file + ": cannot open: " + errnoText(errno != 0 ? errno : ENOENT));
    return false;
  }
  return DocumentView(form, streams, file).show(input);
}

}  // namespace

int runView(const std::vector<std::string>& arguments, const ViewStreams& streams,
            std::string_view version) {
  const Request request = readArguments(arguments);
  if (!request.badOption.empty()) {
    report(streams.errors, "unknown option " + request.badOption);
    streams.errors << kUsage;
    return kViewUsage;
  }
  bool allFit = true;
  if (request.help) {
    streams.output << kHelp;
  } else if (request.version) {
    streams.output << kProgramName << ' ' << version << '\n';
  } else {
    if (request.form == Form::kCsv) streams.output << kCsvHeaderRow;
    for (const std::string& file : request.files) {
      try {
        allFit = showFile(file, request.form, streams) && allFit;
      } catch (const FatalError& failure) {
        report(streams.errors, failure.what());
        allFit = false;
      }
    }
  }
  streams.output.flush();
  if (!streams.output) {
    report(streams.errors, "cannot write the output");
    return kViewTrouble;
  }
  return allFit ? kViewAllFit : kViewTrouble;
}

}  // namespace vestibar
