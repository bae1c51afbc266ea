#include "view/html_page.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string>
#include <utility>

#include "embedded/page_css.h"
#include "embedded/page_js.h"
#include "view/call_fields.h"
#include "view/call_kind.h"
#include "view/html_text.h"
#include "view/month_chart.h"
#include "view/plain_text.h"

namespace vestibar {
namespace {

// Names of files, which a line breaks only after a folder separator or a blank: each part up to
// one is a box of its own that keeps its text on one line while the line has room for it (a part
// wider than the line still breaks within). A long path then breaks between its folders, not at a
// hyphen within the name of one.
constexpr std::string_view kNamePartEnds = "/\\ ";

// The names as HTML, each part up to a separator or a blank a box of its own.
std::string namesHtml(std::string_view utf8) {
  std::string escaped;
  appendUtf8Html(escaped, utf8);
  const std::size_t firstEnd = escaped.find_first_of(kNamePartEnds);
  if (firstEnd == std::string::npos || firstEnd + 1 == escaped.size()) return escaped;
  std::string parts;
  std::size_t start = 0;
  while (start < escaped.size()) {
    const std::size_t end =
        std::min(escaped.find_first_of(kNamePartEnds, start), escaped.size() - 1);
    parts += tag("span", escaped.substr(start, end + 1 - start), "part-of-name");
    start = end + 1;
  }
  return parts;
}

std::string cp437Html(std::string_view cp437Text) {
  std::string html;
  appendCp437Html(html, cp437Text);
  return html;
}

std::string count(std::size_t value) { return std::to_string(value); }

std::string namesOf(const std::vector<HtmlPageBuilder::Document>& documents) {
  std::string names;
  for (const HtmlPageBuilder::Document& document : documents) {
    if (!names.empty()) names += ", ";
    names += document.name;
  }
  return names;
}

// ---------------------------------------------------------------------------------------------
// The header, the notices and the summary

// The classes of a row of calls of a kind: the kind's, and x where they are failed faxes.
std::string kindClasses(CallKind kind, bool failed) {
  std::string_view letter = "o";
  switch (kind) {
    case CallKind::kVoice:
      letter = "v";
      break;
    case CallKind::kReceivedFax:
      letter = "r";
      break;
    case CallKind::kSentFax:
      letter = "t";
      break;
    case CallKind::kOther:
      break;
  }
  return std::string(letter) + (failed ? " x" : "");
}

// One of the counts of the header.
std::string countBox(std::string_view label, std::string_view value) {
  return tag("div", tag("dt", label) + tag("dd", value));
}

// "Calls from 1996-03-11 to 2006-02-28", or "No calls".
std::string rangeHtml(std::size_t calls, const std::string& first, const std::string& last) {
  if (calls == 0) return "No calls";
  return "Calls from " + tag("time", cp437Html(first)) + " to " + tag("time", cp437Html(last));
}

// Of several documents, each one's name, its calls and the span they cover, and its repeats of
// the documents before it.
std::string documentsHtml(const std::vector<HtmlPageBuilder::Document>& documents,
                          const CallSummary& summary) {
  std::string html;
  for (std::size_t i = 0; i < documents.size() && i < summary.documents.size(); ++i) {
    const CallSummary::Document& document = summary.documents[i];
    std::string line =
        namesHtml(documents[i].name) + ": " + plural(document.calls, "call", "calls");
    if (document.calls > 0) {
      line += " from " + tag("time", cp437Html(document.firstDate)) + " to " +
              tag("time", cp437Html(document.lastDate));
    }
    if (document.repeats > 0) {
      line += ", " + plural(document.repeats, "repeat", "repeats") + " of earlier ones left out";
    }
    html += tag("p", line, "range");
  }
  return html;
}

void appendHeader(std::string& out, const std::vector<HtmlPageBuilder::Document>& documents,
                  const CallSummary& summary, Copies copies) {
  const std::string range = rangeHtml(summary.all.calls, summary.firstDate, summary.lastDate);
  const auto kind = [&](CallKind which) {
    return summary.byKind[static_cast<std::size_t>(which)].calls;
  };
  std::string counts = countBox("Calls", count(summary.all.calls)) +
                       countBox("Voice", count(kind(CallKind::kVoice))) +
                       countBox("Faxes received", count(kind(CallKind::kReceivedFax))) +
                       countBox("Faxes sent", count(kind(CallKind::kSentFax))) +
                       countBox("Failed faxes", count(summary.failedFaxes));
  if (kind(CallKind::kOther) > 0) counts += countBox("Other", count(kind(CallKind::kOther)));
  counts += countBox("Minutes", minutesText(summary.all.seconds));
  if (summary.misfits > 0) counts += countBox("Misfits", count(summary.misfits));
  const bool several = documents.size() > 1;
  if (several && copies == Copies::kOnce) {
    counts += countBox("Repeats left out", count(summary.repeats));
  }
  out += tag("header",
             tag("p", "VESTIBAR call log", "kicker") + tag("h1", namesHtml(namesOf(documents))) +
                 tag("p", range, "range") + (several ? documentsHtml(documents, summary) : "") +
                 tag("dl", counts, "counts"),
             "top");
}

void appendNotices(std::string& out, const std::vector<HtmlPageBuilder::Document>& documents,
                   const CallSummary& summary, Copies copies) {
  if (documents.size() > 1) {
    out += tag("p",
               copies == Copies::kEvery
                   ? tag("strong", "Every copy of a call that several documents hold is shown.") +
                         " The documents are read with --all."
                   : tag("strong", plural(summary.repeats, "repeat", "repeats") +
                                       " of earlier documents' calls left out.") +
                         " A call shows as often as the one document that holds it most often "
                         "holds it; --all shows every copy.",
               "notice");
  }
  for (const HtmlPageBuilder::Document& document : documents) {
    if (document.kind != DocumentKind::kUnfinished) continue;
    out += tag("p",
               tag("strong",
                   namesHtml(document.name) + " was left by a vestibar run that did not finish.") +
                   " Its calls are unsorted and it has no header. Run vestibar again in its "
                   "folder.",
               "notice");
  }
  if (summary.misfits > 0) {
    // Paragraphs of a finished document, or record lines of an unfinished run's.
    out += tag("p",
               tag("strong",
                   plural(summary.misfits, "entry does", "entries do") + " not fit the layout.") +
                   " Each shows as a marked row of its own among the calls, as the file holds it.",
               "notice");
  }
}

// A row of headings, each with its class where it has one.
std::string headings(std::initializer_list<std::pair<std::string_view, std::string_view>> cells) {
  std::string row;
  for (const auto& [heading, className] : cells) row += tag("th", heading, className);
  return tag("thead", tag("tr", row));
}

void appendSummary(std::string& out, const CallSummary& summary) {
  std::string kinds;
  for (const auto& entry : summary.byKindAndResult) {
    kinds += tag("tr",
                 tag("td", kindName(entry.kind)) + tag("td", cp437Html(entry.result), "result") +
                     tag("td", count(entry.tally.calls), "n") +
                     tag("td", minutesText(entry.tally.seconds), "n"),
                 kindClasses(entry.kind, isFailedFax(entry.kind, entry.result)));
  }
  const std::string allCalls = "<tr><th colspan=\"2\">All calls</th>" +
                               tag("td", count(summary.all.calls), "n") +
                               tag("td", minutesText(summary.all.seconds), "n") + "</tr>";
  const std::string kindTable =
      tag("table",
          tag("caption", "Calls by kind and result") +
              headings({{"Kind", {}}, {"Result", {}}, {"Calls", "n"}, {"Minutes", "n"}}) +
              tag("tbody", kinds) + tag("tfoot", allCalls),
          "kinds");

  // How many of them the table shows, as the text summary says it.
  std::string caption = "The remote stations with the most calls";
  if (!summary.topRemotes.empty()) {
    caption += " (" + count(summary.topRemotes.size()) + " of " + count(summary.remotes) + ")";
  }
  std::string remotes;
  std::size_t place = 0;
  for (const auto& remote : summary.topRemotes) {
    remotes +=
        tag("tr", tag("td", count(++place), "n") + tag("td", cp437Html(remote.remote), "remote") +
                      tag("td", count(remote.tally.calls), "n") +
                      tag("td", minutesText(remote.tally.seconds), "n"));
  }
  if (summary.topRemotes.empty()) {
    remotes = "<tr><td colspan=\"4\" class=\"none\">No call shows a remote station.</td></tr>";
  }
  const std::string remoteTable =
      tag("table",
          tag("caption", caption) +
              headings({{"#", "n"}, {"Remote station", {}}, {"Calls", "n"}, {"Minutes", "n"}}) +
              tag("tbody", remotes),
          "remotes");
  out += "<section id=\"summary\">" + tag("h2", "Summary") +
         tag("div", kindTable + remoteTable, "tables") + "</section>";
}

// ---------------------------------------------------------------------------------------------
// The table of calls

// The mark of file names that go on beyond those the document shows.
constexpr std::string_view kCutMark = "<span class=\"cut\">\xE2\x80\xA6</span>";

// The columns of the table of calls: the call's fields that have a heading (call_fields.h), in
// their order. The markup is written from them, the stylesheet (page.css) styles each column by
// the field's name and its cells by the field's cell class, and the script (page.js) sorts them as
// the data- attributes of their headings say: a number (FieldKind::kSeconds) by value, with its
// heading and cells of the class n of the page's numbers, set right; any other column by its
// text.
constexpr std::size_t kPageColumns = static_cast<std::size_t>(
    std::count_if(kCallFields.begin(), kCallFields.end(),
                  [](const CallField& field) { return !field.heading.empty(); }));

constexpr std::array<const CallField*, kPageColumns> pageColumns() {
  std::array<const CallField*, kPageColumns> columns{};
  std::size_t place = 0;
  for (const CallField& field : kCallFields) {
    if (!field.heading.empty()) columns[place++] = &field;
  }
  return columns;
}
constexpr std::array<const CallField*, kPageColumns> kPageColumnFields = pageColumns();

// The place among the page's columns of the field of this name; kPageColumns where it has none.
constexpr std::size_t placeOf(std::string_view name) {
  std::size_t place = 0;
  while (place < kPageColumns && kPageColumnFields[place]->name != name) ++place;
  return place;
}

static_assert(std::all_of(kPageColumnFields.begin(), kPageColumnFields.end(),
                          [](const CallField* field) {
                            return field->pageThenBy.empty() ||
                                   placeOf(field->pageThenBy) < kPageColumns;
                          }),
              "a column orders its equal texts by a column of the table");

bool isNumeric(const CallField& field) { return field.kind == FieldKind::kSeconds; }

// The field whose cells the page ends with the mark of file names that go on.
constexpr const CallField* kCutFiles = &kCallFields[fieldPlace("files")];
static_assert(fieldPlace("files") < kCallFields.size() && placeOf("files") < kPageColumns);

// The columns of the table and the row of its headings, which its head and each part repeat.
const std::string& columnGroup() {
  static const std::string markup = [] {
    std::string columns = "<colgroup>";
    for (const CallField* column : kPageColumnFields) {
      columns += "<col class=\"" + std::string(column->name) + "\">";
    }
    return columns + "</colgroup>";
  }();
  return markup;
}

const std::string& headingRow() {
  static const std::string markup = [] {
    std::string headings = "<tr>";
    for (const CallField* column : kPageColumnFields) {
      headings += "<th";
      if (isNumeric(*column)) headings += " class=\"n\" data-sort=\"number\"";
      if (!column->pageThenBy.empty()) {
        headings += " data-then=\"";
        headings += count(placeOf(column->pageThenBy));
        headings += '"';
      }
      // Piece by piece: the MinGW compiler's optimiser takes ">" + heading for an overlap.
      headings += '>';
      headings += column->heading;
      headings += "</th>";
    }
    return headings + "</tr>";
  }();
  return markup;
}

// A page holds this row once for each call: its cells are written as short as HTML lets them,
// without their end tags and with their classes unquoted.
void appendCallRow(std::string& out, const CallEntry& call) {
  out += "<tr class=\"" + kindClasses(kindOf(call), isFailedFax(call)) + "\">";
  for (const CallField* column : kPageColumnFields) {
    const std::string_view cellClass = isNumeric(*column) ? "n" : column->pageCellClass;
    out += "<td";
    if (!cellClass.empty()) {
      out += " class=";
      out += cellClass;
    }
    out += '>';
    appendCp437Html(out, column->text(call));
    if (column == kCutFiles && call.filesCut) out += kCutMark;
  }
  out += "</tr>\n";
}

void appendMisfitRow(std::string& out, const MisfitEntry& misfit, DocumentKind kind) {
  const bool line = kind == DocumentKind::kUnfinished;
  out += "<tr class=\"misfit\"><td colspan=\"" + count(kPageColumns) + "\"><p class=\"mark\">" +
         std::string(line ? "Line " : "Paragraph ") + count(misfit.number) + " does not fit the " +
         (line ? "layout of record lines: " : "document layout: ");
  appendUtf8Html(out, misfit.reason);
  // The line feed right after <pre> is not part of its text, which may itself begin with one.
  out += "</p><pre>\n";
  appendHtmlEscaped(out, paragraphUtf8(misfit.paragraph));
  out += "</pre></td></tr>\n";
}

// The table of calls comes in parts of this many rows, each a table of its own in a box that the
// browser lays out only once it comes into view (content-visibility): a page of 65534 calls then
// opens in about the time it takes to read it, where one table of them all takes many seconds to
// lay out. Each part has the same fixed columns, so that they line up as one table.
constexpr std::size_t kRowsPerPart = 1000;
// Estimates of a row's height, for the size of a part not yet laid out.
constexpr std::size_t kCallRowHeight = 22;
constexpr std::size_t kMisfitRowHeight = 70;

// The beginning and the end of a part of `height` pixels, around its rows. The headings of each
// part show only in print, where each page repeats them.
std::string partBeginning(std::size_t height) {
  return "<div class=\"part\" style=\"contain-intrinsic-size:auto " + count(height) +
         "px\"><table class=\"calls\">" + columnGroup() + "<thead class=\"print\">" + headingRow() +
         "</thead><tbody>\n";
}
constexpr std::string_view kPartEnd = "</tbody></table></div>\n";

// The table of calls up to the first document's part.
std::string callsBeginning(const CallSummary& summary) {
  std::string out =
      "<section id=\"calls\"><h2>All calls</h2>"
      "<div class=\"tools\" id=\"tools\" hidden><label>Filter <input type=\"search\" "
      "id=\"filter\" placeholder=\"date, number, status, file\" autocomplete=\"off\"></label>"
      "<span id=\"shown\" aria-live=\"polite\"></span><span class=\"hint\">Click a column "
      "heading to sort.</span></div>";
  out += "<p class=\"note\">" + plural(summary.all.calls, "call", "calls") +
         ", in the order of the document. Durations are in seconds. " + std::string(kCutMark) +
         " marks file names that go on beyond the 50 characters the document shows.</p>";
  out += "<table class=\"calls\" id=\"call-head\">" + columnGroup() + "<thead>" + headingRow() +
         "</thead></table>\n";
  return out;
}

}  // namespace

void HtmlPageBuilder::addDocument(std::string name, DocumentKind kind) {
  closePart();
  documents_.push_back({std::move(name), kind, {}});
}

void HtmlPageBuilder::addCall(const CallEntry& call) {
  appendCallRow(part_, call);
  partHeight_ += kCallRowHeight;
  if (++partRows_ == kRowsPerPart) closePart();
}

void HtmlPageBuilder::addMisfit(const MisfitEntry& misfit) {
  appendMisfitRow(part_, misfit, documents_.back().kind);
  partHeight_ += kMisfitRowHeight;
  if (++partRows_ == kRowsPerPart) closePart();
}

void HtmlPageBuilder::closePart() {
  if (partRows_ == 0) return;
  const std::string beginning = partBeginning(partHeight_);
  std::string part;
  part.reserve(beginning.size() + part_.size() + kPartEnd.size());
  part += beginning;
  part += part_;
  part += kPartEnd;
  documents_.back().parts.push_back(std::move(part));
  part_.clear();
  partRows_ = 0;
  partHeight_ = 0;
}

std::vector<std::string> HtmlPageBuilder::takePage(const CallSummary& summary,
                                                   std::string_view version, Copies copies) {
  closePart();
  std::vector<std::string> page;
  std::string out;
  out +=
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
      "style-src 'unsafe-inline'; script-src 'unsafe-inline'; base-uri 'none'; "
      "form-action 'none'\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<meta name=\"generator\" content=\"vestibar-view ";
  appendUtf8Html(out, version);
  out += "\">\n<title>";
  appendUtf8Html(out, namesOf(documents_));
  if (summary.all.calls > 0) {
    out += ": calls " + summary.firstDate + " to " + summary.lastDate;
  }
  out += "</title>\n<style>\n";
  out += kPageCss;
  out += "</style>\n</head>\n<body>\n";
  appendHeader(out, documents_, summary, copies);
  out += "\n<main>\n";
  appendNotices(out, documents_, summary, copies);
  out += "<section id=\"chart\"><h2>Calls per month</h2>";
  if (summary.months.empty()) {
    out += "<p class=\"none\">The document holds no calls.</p>";
  } else {
    out +=
        "<p class=\"note\">Each bar stacks one month's calls by kind; the failed faxes are "
        "hatched.</p>";
    appendMonthChart(out, summary);
  }
  out += "</section>\n";
  appendSummary(out, summary);
  out += '\n';
  out += callsBeginning(summary);
  for (Document& document : documents_) {
    out += "<div class=\"document\">";
    if (documents_.size() > 1) out += tag("h3", namesHtml(document.name));
    out += '\n';
    page.push_back(std::move(out));
    out.clear();
    for (std::string& part : document.parts) page.push_back(std::move(part));
    document.parts.clear();
    out += "</div>\n";
  }
  out += "</section>";
  out += "\n</main>\n<footer>Made by vestibar-view ";
  appendUtf8Html(out, version);
  out += " from ";
  out += namesHtml(namesOf(documents_));
  out += ".</footer>\n<script>\n";
  out += kPageJs;
  out += "</script>\n</body>\n</html>\n";
  page.push_back(std::move(out));
  return page;
}

std::string htmlPage(const std::vector<DocumentEntries>& documents, const CallSummary& summary,
                     std::string_view version) {
  HtmlPageBuilder builder;
  for (const DocumentEntries& document : documents) {
    builder.addDocument(document.name, document.kind);
    for (const auto& row : document.rows) {
      if (const CallEntry* call = std::get_if<CallEntry>(&row)) {
        builder.addCall(*call);
      } else {
        builder.addMisfit(std::get<MisfitEntry>(row));
      }
    }
  }
  const std::vector<std::string> pieces = builder.takePage(summary, version);
  std::size_t size = 0;
  for (const std::string& piece : pieces) size += piece.size();
  std::string out;
  out.reserve(size);
  for (const std::string& piece : pieces) out += piece;
  return out;
}

}  // namespace vestibar
