// Fuzzes vestibar-view, runView, with the input bytes as the document on standard input, as text,
// as CSV, as the HTML page and as the summary. Beyond the sanitizers it checks what the view
// promises: exit status 0 or 1, a report for every status 1 and none but the notice of a
// document's LF line ends or UTF-8 text for status 0, the same reports in every form, nothing
// written of an input that is no document, a whole page, no control character in any form but
// the line ends, and otherwise every paragraph written, each line of it on a line of its own.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_checks.h"
#include "host/streams/test_text.h"
#include "view/view_program.h"

namespace {

using vestibar::fuzz::broken;
using vestibar::testing::countOf;

struct View {
  int status = -1;
  std::string out;
  std::string err;
};

View view(const std::string& document, std::vector<std::string> arguments) {
  std::istringstream in(document);
  std::ostringstream out;
  std::ostringstream err;
  const vestibar::ViewStreams streams{in, out, err};
  View result;
  result.status = vestibar::runView(arguments, streams, "2.00");
  result.out = out.str();
  result.err = err.str();
  return result;
}

std::size_t lineEndsIn(std::string_view paragraph) { return countOf(paragraph, "\x0B"); }

// The line ends the text form must hold: one per paragraph (each ends at CR LF, or at LF where the
// view found LF line ends; a rest that is not the lone end-of-file mark 0x1A is one more) and one
// per 0x0B in them. A line feed that is not part of a line end is the glyph of a DOS screen, as
// every other control byte.
std::size_t textLinesOf(std::string_view document, bool lineFeeds) {
  const std::string_view lineEnd = lineFeeds ? "\n" : "\r\n";
  std::size_t paragraphs = 0;
  std::size_t lines = 0;
  std::size_t begin = 0;
  for (std::size_t end = document.find(lineEnd); end != std::string_view::npos;
       end = document.find(lineEnd, begin)) {
    lines += lineEndsIn(document.substr(begin, end - begin));
    ++paragraphs;
    begin = end + lineEnd.size();
  }
  const std::string_view rest = document.substr(begin);
  if (!rest.empty() && rest != "\x1A") {
    lines += lineEndsIn(rest);
    ++paragraphs;
  }
  return paragraphs + lines;
}

// The notice that the document's line ends are LF, or its text UTF-8: no trouble, said once.
bool isFormNotice(std::string_view report) {
  return report.find(": its line ends are LF, not CR LF") != std::string_view::npos ||
         report.find(": its text is UTF-8, not code page 437") != std::string_view::npos;
}

// The reports beyond that notice.
std::size_t troubleReportsIn(std::string_view errors) {
  std::size_t reports = 0;
  for (std::size_t begin = 0; begin < errors.size();) {
    const std::size_t end = std::min(errors.find('\n', begin), errors.size());
    if (!isFormNotice(errors.substr(begin, end - begin))) ++reports;
    begin = end + 1;
  }
  return reports;
}

// Whether the text holds a byte that a terminal takes for a control character: any of C0 but
// the line feed (and the CR of a CR LF), DEL, or a C1 character (UTF-8 C2 80 to C2 9F).
bool holdsAControl(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const bool crlf = byte == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
    const bool c1 = byte == 0xC2 && i + 1 < text.size() &&
                    (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0x80;
    if ((byte < 0x20 && byte != '\n' && !crlf) || byte == 0x7F || c1) return true;
  }
  return false;
}

void check(const View& run, std::string_view form) {
  const std::string name(form);
  if (run.status != 0 && run.status != 1) {
    broken(name + ": exit status " + std::to_string(run.status));
  }
  if ((run.status == 0) != (troubleReportsIn(run.err) == 0)) {
    broken(name + ": status and reports disagree");
  }
  if (!run.err.empty() && !run.err.ends_with('\n')) broken(name + ": a report without line end");
  if (holdsAControl(run.out)) broken(name + ": a control character reaches the output");
  if (holdsAControl(run.err)) broken(name + ": a control character reaches a report");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string document(reinterpret_cast<const char*>(data), size);
  const View text = view(document, {});
  const View csv = view(document, {"--csv"});
  const View page = view(document, {"--html"});
  const View summary = view(document, {"--summary"});
  check(text, "text");
  check(csv, "csv");
  check(page, "html");
  check(summary, "summary");
  if (text.err != csv.err || text.err != page.err || text.err != summary.err) {
    broken("the forms report differently");
  }
  if (text.err.find("not a VESTIBAR document") != std::string::npos ||
      text.err.find("the file is empty") != std::string::npos) {
    if (!text.out.empty()) broken("text written of an input that is no document");
    if (!csv.out.empty()) broken("rows written of an input that is no document");
    if (!page.out.empty()) broken("a page made of an input that is no document");
    return 0;
  }
  const std::string_view header = "date,start,duration,remote,status,files,files_cut\r\n";
  if (!csv.out.starts_with(header) || !csv.out.ends_with("\r\n")) broken("csv: rows not ended");
  if (!page.out.starts_with("<!DOCTYPE html>\n") || !page.out.ends_with("</html>\n")) {
    broken("html: not a whole page");
  }
  // The record lines of an unfinished run come out as the paragraphs they stand for, two lines
  // each; only a finished document's paragraphs keep their own lines.
  if (text.err.find("did not finish") != std::string::npos) return 0;
  const bool lineFeeds = text.err.find(": its line ends are LF") != std::string::npos;
  if (countOf(text.out, "\n") != textLinesOf(document, lineFeeds)) {
    broken("text: lines dropped or made up");
  }
  return 0;
}
