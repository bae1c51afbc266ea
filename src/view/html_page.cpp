#include "view/html_page.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "view/cp437.h"
#include "view/view_output.h"

namespace vestibar {
namespace {

// ---------------------------------------------------------------------------------------------
// Text

void appendText(std::string& out, std::string_view cp437Text) {
  std::string utf8;
  appendCp437AsUtf8(utf8, cp437Text);
  appendHtmlEscaped(out, utf8);
}

void appendEscaped(std::string& out, std::string_view utf8) {
  appendHtmlEscaped(out, wellFormedUtf8(utf8));
}

// Names of files, which a line breaks only after a folder separator or a blank: each part up to
// one is a box of its own that keeps its text on one line while the line has room for it (a part
// wider than the line still breaks within). A long path then breaks between its folders, not at a
// hyphen within the name of one.
constexpr std::string_view kNamePartEnds = "/\\ ";

void appendNames(std::string& out, std::string_view utf8) {
  std::string escaped;
  appendEscaped(escaped, utf8);
  const std::size_t firstEnd = escaped.find_first_of(kNamePartEnds);
  if (firstEnd == std::string::npos || firstEnd + 1 == escaped.size()) {
    out += escaped;  // one part alone
    return;
  }
  std::size_t start = 0;
  while (start < escaped.size()) {
    const std::size_t end =
        std::min(escaped.find_first_of(kNamePartEnds, start), escaped.size() - 1);
    out += "<span class=\"part-of-name\">" + escaped.substr(start, end + 1 - start) + "</span>";
    start = end + 1;
  }
}

// A number with at most one decimal, as SVG coordinates are written.
std::string coordinate(double value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, std::round(value * 10) / 10,
                                    std::chars_format::fixed, 1);
  std::string written(text, result.ptr);
  if (written.ends_with(".0")) written.resize(written.size() - 2);
  return written;
}

std::string count(std::size_t value) { return std::to_string(value); }

std::string plural(std::size_t value, std::string_view one, std::string_view many) {
  return count(value) + " " + std::string(value == 1 ? one : many);
}

std::string namesOf(const std::vector<DocumentEntries>& documents) {
  std::string names;
  for (const DocumentEntries& document : documents) {
    if (!names.empty()) names += ", ";
    names += document.name;
  }
  return names;
}

// ---------------------------------------------------------------------------------------------
// The chart

struct PartStyle {
  ChartPart part;
  std::string_view name;
  std::string_view fill;  // a colour, or the pattern of a failed part
};

// The Okabe-Ito colours, which readers with every common colour-vision deficiency tell apart; the
// failed faxes are hatched besides, the two directions at opposite angles, and the parts stack in
// the order of the legend.
constexpr std::array<PartStyle, kChartParts> kPartStyles = {{
    {ChartPart::kVoice, "voice", "#0072b2"},
    {ChartPart::kReceived, "fax received", "#e69f00"},
    {ChartPart::kReceivedFailed, "fax received, failed", "url(#failed-received)"},
    {ChartPart::kSent, "fax sent", "#009e73"},
    {ChartPart::kSentFailed, "fax sent, failed", "url(#failed-sent)"},
    {ChartPart::kOther, "other", "#8a8a8a"},
}};

constexpr double kChartWidth = 960;
constexpr double kPlotLeft = 56;
constexpr double kPlotRight = 948;
constexpr double kPlotTop = 14;
constexpr double kPlotBottom = 250;
constexpr double kChartHeight = 340;
constexpr double kLabelSpacing = 58;

// The step of the value axis, 1, 2 or 5 times a power of ten, that gives about four ticks.
std::size_t tickStep(std::size_t largest) {
  std::size_t power = 1;
  for (;;) {
    for (const std::size_t factor : {1u, 2u, 5u}) {
      if (largest <= 4 * factor * power) return factor * power;
    }
    power *= 10;
  }
}

// Which months carry a label on the month axis: every month where there is room, else every
// n-th, counted in calendar months so that the labels fall on the same months of each year.
struct MonthLabels {
  std::size_t every = 1;
  bool years = false;
};

MonthLabels monthLabels(double band) {
  const std::size_t needed = static_cast<std::size_t>(std::ceil(kLabelSpacing / band));
  for (const std::size_t step : {1u, 2u, 3u, 4u, 6u, 12u, 24u, 60u, 120u, 240u, 600u}) {
    if (step >= needed) return {step, step >= 12};
  }
  return {needed, true};
}

std::string monthTitle(const CallSummary::Month& month) {
  std::string title = month.month + ": " + plural(month.total(), "call", "calls");
  const auto& calls = month.calls;
  const auto part = [&](ChartPart which) { return calls[static_cast<std::size_t>(which)]; };
  std::string parts;
  const auto add = [&](std::string_view name, std::size_t all, std::size_t failed) {
    if (all == 0) return;
    if (!parts.empty()) parts += ", ";
    parts += std::string(name) + " " + count(all);
    if (failed > 0) parts += " (" + count(failed) + " failed)";
  };
  add("voice", part(ChartPart::kVoice), 0);
  add("fax received", part(ChartPart::kReceived) + part(ChartPart::kReceivedFailed),
      part(ChartPart::kReceivedFailed));
  add("fax sent", part(ChartPart::kSent) + part(ChartPart::kSentFailed),
      part(ChartPart::kSentFailed));
  add("other", part(ChartPart::kOther), 0);
  return parts.empty() ? title : title + "; " + parts;
}

void appendHatch(std::string& out, std::string_view id, std::string_view colour, int angle) {
  out += "<pattern id=\"" + std::string(id) +
         "\" width=\"7\" height=\"7\" patternUnits=\"userSpaceOnUse\" patternTransform=\"rotate(" +
         std::to_string(angle) + ")\"><rect width=\"7\" height=\"7\" fill=\"" +
         std::string(colour) +
         "\"/><rect width=\"3\" height=\"7\" fill=\"#fff\" fill-opacity=\".85\"/></pattern>";
}

void appendChart(std::string& out, const CallSummary& summary) {
  const std::vector<CallSummary::Month>& months = summary.months;
  std::size_t largest = 1;
  for (const auto& month : months) largest = std::max(largest, month.total());
  const std::size_t step = tickStep(largest);
  const std::size_t top = (largest + step - 1) / step * step;
  const double plotHeight = kPlotBottom - kPlotTop;
  const double band = (kPlotRight - kPlotLeft) / static_cast<double>(months.size());
  const double barWidth = std::clamp(band * 0.78, 1.0, 44.0);
  const auto yOf = [&](double value) {
    return kPlotBottom - value / static_cast<double>(top) * plotHeight;
  };

  out += "<svg class=\"chart\" viewBox=\"0 0 " + coordinate(kChartWidth) + " " +
         coordinate(kChartHeight) +
         "\" role=\"img\" aria-labelledby=\"chart-title\"><title id=\"chart-title\">Calls "
         "per month, "
         "stacked by kind; failed faxes hatched</title><defs>";
  appendHatch(out, "failed-received", "#e69f00", 45);
  appendHatch(out, "failed-sent", "#009e73", -45);
  out += "</defs>";

  // The value axis: grid lines, their numbers, the axis title.
  out += "<g class=\"axis\">";
  for (std::size_t value = 0; value <= top; value += step) {
    const std::string y = coordinate(yOf(static_cast<double>(value)));
    out += "<line x1=\"" + coordinate(kPlotLeft) + "\" x2=\"" + coordinate(kPlotRight) +
           "\" y1=\"" + y + "\" y2=\"" + y + "\" class=\"" + (value == 0 ? "base" : "grid") +
           "\"/><text x=\"" + coordinate(kPlotLeft - 8) + "\" y=\"" + y +
           "\" dy=\".32em\" text-anchor=\"end\">" + count(value) + "</text>";
  }
  out += "<text class=\"title\" transform=\"translate(16 " +
         coordinate((kPlotTop + kPlotBottom) / 2) +
         ") rotate(-90)\" text-anchor=\"middle\">Calls</text>";

  // The month axis.
  // Calendar months one after the other, as the summary gives them wherever it can.
  const long firstMonth = calendarMonth(months.front().month);
  bool calendar = firstMonth >= 0;
  for (std::size_t i = 0; calendar && i < months.size(); ++i) {
    calendar = calendarMonth(months[i].month) == firstMonth + static_cast<long>(i);
  }
  const MonthLabels labels = monthLabels(band);
  for (std::size_t i = 0; i < months.size(); ++i) {
    const long number = calendar ? firstMonth + static_cast<long>(i) : static_cast<long>(i);
    if (number % static_cast<long>(labels.every) != 0 && !(i == 0 && months.size() == 1)) continue;
    const std::string x = coordinate(kPlotLeft + (static_cast<double>(i) + 0.5) * band);
    const std::string text =
        calendar && labels.years ? months[i].month.substr(0, 4) : months[i].month;
    out += "<line class=\"tick\" x1=\"" + x + "\" x2=\"" + x + "\" y1=\"" +
           coordinate(kPlotBottom) + "\" y2=\"" + coordinate(kPlotBottom + 5) + "\"/><text x=\"" +
           x + "\" y=\"" + coordinate(kPlotBottom + 19) + "\" text-anchor=\"middle\">" + text +
           "</text>";
  }
  out += "<text class=\"title\" x=\"" + coordinate((kPlotLeft + kPlotRight) / 2) + "\" y=\"" +
         coordinate(kPlotBottom + 42) + "\" text-anchor=\"middle\">Month</text></g>";

  // One group of stacked bars for each month that has calls.
  for (std::size_t i = 0; i < months.size(); ++i) {
    const CallSummary::Month& month = months[i];
    if (month.total() == 0) continue;
    const std::string x =
        coordinate(kPlotLeft + static_cast<double>(i) * band + (band - barWidth) / 2);
    out += "<g class=\"month\" data-month=\"" + month.month + "\"><title>" + monthTitle(month) +
           "</title>";
    std::size_t below = 0;
    for (const PartStyle& style : kPartStyles) {
      const std::size_t calls = month.calls[static_cast<std::size_t>(style.part)];
      if (calls == 0) continue;
      const double y0 = yOf(static_cast<double>(below));
      const double y1 = yOf(static_cast<double>(below + calls));
      out += "<rect x=\"" + x + "\" y=\"" + coordinate(y1) + "\" width=\"" + coordinate(barWidth) +
             "\" height=\"" + coordinate(y0 - y1) + "\" fill=\"" + std::string(style.fill) + "\"/>";
      below += calls;
    }
    out += "</g>";
  }

  // The legend, in the order the parts stack from the bottom.
  out += "<g class=\"legend\">";
  double x = kPlotLeft;
  const std::string y = coordinate(kChartHeight - 14);
  for (const PartStyle& style : kPartStyles) {
    if (style.part == ChartPart::kOther &&
        summary.byKind[static_cast<std::size_t>(CallKind::kOther)].calls == 0) {
      continue;
    }
    out += "<rect x=\"" + coordinate(x) + "\" y=\"" + coordinate(kChartHeight - 26) +
           "\" width=\"16\" height=\"16\" fill=\"" + std::string(style.fill) +
           "\" class=\"swatch\"/><text x=\"" + coordinate(x + 22) + "\" y=\"" + y + "\">" +
           std::string(style.name) + "</text>";
    x += 22 + 7.2 * static_cast<double>(style.name.size()) + 26;
  }
  out += "</g></svg>";
}

// ---------------------------------------------------------------------------------------------
// The summary and the calls

constexpr std::string_view kFailedClass = " x";

std::string_view kindClass(CallKind kind) {
  switch (kind) {
    case CallKind::kVoice:
      return "v";
    case CallKind::kReceivedFax:
      return "r";
    case CallKind::kSentFax:
      return "t";
    case CallKind::kOther:
      break;
  }
  return "o";
}

void appendCount(std::string& out, std::string_view label, std::size_t value,
                 std::string_view extra = {}) {
  out += "<div><dt>" + std::string(label) + "</dt><dd>" + count(value) + std::string(extra) +
         "</dd></div>";
}

void appendHeader(std::string& out, const std::vector<DocumentEntries>& documents,
                  const CallSummary& summary) {
  out += "<header class=\"top\"><p class=\"kicker\">VESTIBAR call log</p><h1>";
  appendNames(out, namesOf(documents));
  out += "</h1><p class=\"range\">";
  if (summary.all.calls == 0) {
    out += "No calls";
  } else {
    out += "Calls from <time>" + summary.firstDate + "</time> to <time>" + summary.lastDate +
           "</time>";
  }
  out += "</p><dl class=\"counts\">";
  const auto kind = [&](CallKind which) {
    return summary.byKind[static_cast<std::size_t>(which)].calls;
  };
  appendCount(out, "Calls", summary.all.calls);
  appendCount(out, "Voice", kind(CallKind::kVoice));
  appendCount(out, "Faxes received", kind(CallKind::kReceivedFax));
  appendCount(out, "Faxes sent", kind(CallKind::kSentFax));
  appendCount(out, "Failed faxes", summary.failedFaxes);
  if (kind(CallKind::kOther) > 0) appendCount(out, "Other", kind(CallKind::kOther));
  out += "<div><dt>Minutes</dt><dd>" + minutesText(summary.all.seconds) + "</dd></div>";
  if (summary.misfits > 0) appendCount(out, "Misfits", summary.misfits);
  out += "</dl></header>";
}

void appendNotices(std::string& out, const std::vector<DocumentEntries>& documents,
                   const CallSummary& summary) {
  for (const DocumentEntries& document : documents) {
    if (document.kind != DocumentKind::kUnfinished) continue;
    out += "<p class=\"notice\"><strong>";
    appendNames(out, document.name);
    out +=
        " was left by a vestibar run that did not finish.</strong> Its calls are unsorted and it "
        "has no header. Run vestibar again in its folder.</p>";
  }
  if (summary.misfits > 0) {
    // Paragraphs of a finished document, or record lines of an unfinished run's.
    out += "<p class=\"notice\"><strong>" + plural(summary.misfits, "entry does", "entries do") +
           " not fit the layout.</strong> Each shows as a marked row of its own among the calls, "
           "as the file holds it.</p>";
  }
}

void appendSummary(std::string& out, const CallSummary& summary) {
  out +=
      "<section id=\"summary\"><h2>Summary</h2><div class=\"tables\">"
      "<table class=\"kinds\"><caption>Calls by kind and result</caption><thead><tr>"
      "<th>Kind</th><th>Result</th><th class=\"n\">Calls</th><th class=\"n\">Minutes</th>"
      "</tr></thead><tbody>";
  for (const auto& entry : summary.byKindAndResult) {
    const bool failed = isFailedFax(entry.kind, entry.result);
    out += "<tr class=\"" + std::string(kindClass(entry.kind)) +
           (failed ? std::string(kFailedClass) : "") + "\"><td>" +
           std::string(kindName(entry.kind)) + "</td><td class=\"result\">";
    appendText(out, entry.result);
    out += "</td><td class=\"n\">" + count(entry.tally.calls) + "</td><td class=\"n\">" +
           minutesText(entry.tally.seconds) + "</td></tr>";
  }
  out += "</tbody><tfoot><tr><th colspan=\"2\">All calls</th><td class=\"n\">" +
         count(summary.all.calls) + "</td><td class=\"n\">" + minutesText(summary.all.seconds) +
         "</td></tr></tfoot></table>";

  // How many of them the table shows, as the text summary says it.
  out += "<table class=\"remotes\"><caption>The remote stations with the most calls";
  if (!summary.topRemotes.empty()) {
    out += " (" + count(summary.topRemotes.size()) + " of " + count(summary.remotes) + ")";
  }
  out +=
      "</caption><thead><tr><th class=\"n\">#</th><th>Remote station</th>"
      "<th class=\"n\">Calls</th><th class=\"n\">Minutes</th></tr></thead><tbody>";
  std::size_t place = 0;
  for (const auto& remote : summary.topRemotes) {
    out += "<tr><td class=\"n\">" + count(++place) + "</td><td class=\"remote\">";
    appendText(out, remote.remote);
    out += "</td><td class=\"n\">" + count(remote.tally.calls) + "</td><td class=\"n\">" +
           minutesText(remote.tally.seconds) + "</td></tr>";
  }
  if (summary.topRemotes.empty()) {
    out += "<tr><td colspan=\"4\" class=\"none\">No call shows a remote station.</td></tr>";
  }
  out += "</tbody></table></div></section>";
}

void appendCallRow(std::string& out, const CallEntry& call) {
  out += "<tr class=\"";
  out += kindClass(kindOf(call));
  if (isFailedFax(call)) out += kFailedClass;
  out += "\"><td>";
  appendText(out, call.date);
  out += "<td>";
  appendText(out, call.start);
  out += "<td>";
  appendText(out, call.duration);
  out += "<td>";
  appendText(out, call.remote);
  out += "<td>";
  appendText(out, call.status);
  out += "<td>";
  appendText(out, call.files);
  if (call.filesCut) out += "<span class=\"cut\">\xE2\x80\xA6</span>";
  out += "</tr>\n";
}

void appendMisfitRow(std::string& out, const MisfitEntry& misfit, DocumentKind kind) {
  const bool line = kind == DocumentKind::kUnfinished;
  out += "<tr class=\"misfit\"><td colspan=\"6\"><p class=\"mark\">" +
         std::string(line ? "Line " : "Paragraph ") + count(misfit.number) + " does not fit the " +
         (line ? "layout of record lines: " : "document layout: ");
  appendEscaped(out, misfit.reason);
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

constexpr std::string_view kColumns =
    "<colgroup><col class=\"date\"><col class=\"start\"><col class=\"duration\">"
    "<col class=\"remote\"><col class=\"status\"><col class=\"files\"></colgroup>";
constexpr std::string_view kHeadings =
    "<tr><th>Date</th><th>Start</th><th class=\"n\">Seconds</th><th>Remote station</th>"
    "<th>Status</th><th>File names</th></tr>";

template <typename Rows>
void appendPart(std::string& out, const Rows& rows, std::size_t from, std::size_t to,
                DocumentKind kind) {
  std::size_t height = 0;
  for (std::size_t i = from; i < to; ++i) {
    height += std::holds_alternative<CallEntry>(rows[i]) ? kCallRowHeight : kMisfitRowHeight;
  }
  // The headings of each part show only in print, where each page repeats them.
  out += "<div class=\"part\" style=\"contain-intrinsic-size:auto " + count(height) +
         "px\"><table class=\"calls\">" + std::string(kColumns) + "<thead class=\"print\">" +
         std::string(kHeadings) + "</thead><tbody>\n";
  for (std::size_t i = from; i < to; ++i) {
    if (const CallEntry* call = std::get_if<CallEntry>(&rows[i])) {
      appendCallRow(out, *call);
    } else {
      appendMisfitRow(out, std::get<MisfitEntry>(rows[i]), kind);
    }
  }
  out += "</tbody></table></div>\n";
}

void appendCalls(std::string& out, const std::vector<DocumentEntries>& documents,
                 const CallSummary& summary) {
  out +=
      "<section id=\"calls\"><h2>All calls</h2>"
      "<div class=\"tools\" id=\"tools\" hidden><label>Filter <input type=\"search\" "
      "id=\"filter\" placeholder=\"date, number, status, file\" autocomplete=\"off\"></label>"
      "<span id=\"shown\" aria-live=\"polite\"></span><span class=\"hint\">Click a column "
      "heading to sort.</span></div>";
  out += "<p class=\"note\">" + plural(summary.all.calls, "call", "calls") +
         ", in the order of the document. Durations are in seconds. "
         "<span class=\"cut\">\xE2\x80\xA6</span> marks file names that go on beyond the 50 "
         "characters the document shows.</p>";
  out += "<table class=\"calls\" id=\"call-head\">" + std::string(kColumns) + "<thead>" +
         std::string(kHeadings) + "</thead></table>\n";
  for (const DocumentEntries& document : documents) {
    out += "<div class=\"document\">";
    if (documents.size() > 1) {
      out += "<h3>";
      appendNames(out, document.name);
      out += "</h3>";
    }
    out += '\n';
    for (std::size_t from = 0; from < document.rows.size(); from += kRowsPerPart) {
      appendPart(out, document.rows, from, std::min(document.rows.size(), from + kRowsPerPart),
                 document.kind);
    }
    out += "</div>\n";
  }
  out += "</section>";
}

// ---------------------------------------------------------------------------------------------
// The page's style and script

constexpr std::string_view kStyle = R"(
:root{--ink:#1b2430;--muted:#5a6675;--line:#dde2e8;--paper:#fff;--ground:#f2f4f7;
--voice:#0072b2;--received:#e69f00;--sent:#009e73;--other:#8a8a8a;--failed:#b3261e}
*{box-sizing:border-box}
html{font:15px/1.45 system-ui,-apple-system,"Segoe UI",Roboto,"Helvetica Neue",Arial,sans-serif;
color:var(--ink);background:var(--ground)}
body{margin:0}
.top{background:#16324f;color:#fff;padding:22px 32px 20px}
.kicker{margin:0;font-size:.75rem;letter-spacing:.12em;text-transform:uppercase;color:#9fb8d0}
h1{margin:2px 0 0;font-size:1.7rem;font-weight:650;overflow-wrap:anywhere}
.part-of-name{display:inline-block}
.range{margin:2px 0 16px;color:#cfdceb}
.counts{display:flex;flex-wrap:wrap;gap:10px;margin:0}
.counts div{background:rgba(255,255,255,.09);border-radius:8px;padding:8px 16px;min-width:118px}
.counts dt{font-size:.72rem;letter-spacing:.07em;text-transform:uppercase;color:#b9cde0}
.counts dd{margin:0;font-size:1.4rem;font-weight:650;font-variant-numeric:tabular-nums}
main{padding:22px 32px 36px;max-width:1440px}
section{background:var(--paper);border:1px solid var(--line);border-radius:10px;
padding:16px 22px 18px;margin:0 0 22px}
h2{font-size:1.1rem;margin:0 0 10px}
.notice{background:#fdf0ee;border-left:4px solid var(--failed);border-radius:4px;
padding:10px 14px;margin:0 0 16px}
.note{color:var(--muted);font-size:.87rem;margin:0 0 10px}
.chart{display:block;width:100%;height:auto;max-height:400px}
.chart text{font-size:12px;fill:#38424e}
.chart .title{font-size:13px;fill:var(--muted)}
.chart .grid{stroke:#e4e8ed}
.chart .base,.chart .tick{stroke:#6b7684}
.chart .swatch{stroke:#4a5563;stroke-width:.6}
.chart .month:hover rect{filter:brightness(.88)}
.tables{display:flex;flex-wrap:wrap;gap:20px 48px;align-items:flex-start}
table{border-collapse:collapse;font-variant-numeric:tabular-nums}
caption{text-align:left;font-weight:600;padding:0 0 6px;white-space:nowrap}
th,td{text-align:left;vertical-align:top;padding:4px 10px;border-bottom:1px solid var(--line)}
thead th{font-size:.78rem;letter-spacing:.04em;text-transform:uppercase;color:var(--muted);
border-bottom:2px solid #c3cbd5}
.n{text-align:right}
tfoot th,tfoot td{font-weight:650;border-top:2px solid #c3cbd5;border-bottom:0}
.kinds tr.x .result,.calls tr.x td:nth-child(5){color:var(--failed);font-weight:600}
.kinds tbody td:first-child,.calls tbody td:first-child{border-left:5px solid var(--other)}
tr.v td:first-child{border-left-color:var(--voice)!important}
tr.r td:first-child{border-left-color:var(--received)!important}
tr.t td:first-child{border-left-color:var(--sent)!important}
.none{color:var(--muted)}
.tools{display:flex;flex-wrap:wrap;align-items:center;gap:8px 18px;margin:0 0 10px}
.tools[hidden]{display:none}
.tools input{font:inherit;padding:5px 9px;border:1px solid #b9c2cd;border-radius:6px;
width:19em;margin-left:6px}
.hint,#shown{color:var(--muted);font-size:.87rem}
table.calls{width:100%;table-layout:fixed;font-size:.86rem}
.part{content-visibility:auto}
.calls thead.print{display:none}
#call-head{position:sticky;top:0;z-index:1}
.calls col.date{width:8.4em}.calls col.start{width:6.6em}
.calls col.duration{width:6.8em}.calls col.remote{width:22%}
.calls col.status{width:13.5em}
.calls td{padding:2px 10px;overflow-wrap:anywhere}
.calls td:nth-child(-n+3){white-space:nowrap}
.calls td:nth-child(3){text-align:right}
.calls td:nth-child(6){font-family:"DejaVu Sans Mono",Consolas,Menlo,monospace;font-size:.8rem}
#call-head th{background:#eef1f5;white-space:nowrap}
#call-head button{all:unset;cursor:pointer}
#call-head button:focus-visible{outline:2px solid var(--voice)}
#call-head th[aria-sort=ascending] button::after{content:" \25B2"}
#call-head th[aria-sort=descending] button::after{content:" \25BC"}
.calls tbody tr:nth-child(even){background:#f7f9fb}
.document h3{background:#e3e9f0;font-size:.95rem;margin:10px 0 0;padding:5px 10px}
.cut{color:var(--failed);font-weight:700;margin-left:2px}
tr.misfit td{background:#fff6e0;border-left:5px solid var(--failed)!important}
tr.misfit .mark{margin:2px 0 4px;font-weight:600;color:#7a2e00}
tr.misfit pre{margin:0 0 2px;font:.8rem/1.3 "DejaVu Sans Mono",Consolas,Menlo,monospace;
white-space:pre-wrap;overflow-wrap:anywhere}
footer{color:var(--muted);font-size:.8rem;padding:0 32px 28px}
@media print{
@page{margin:13mm 11mm}
html{font-size:8.5pt;background:#fff}
*{-webkit-print-color-adjust:exact;print-color-adjust:exact}
.top{background:none;color:#000;padding:0 0 5pt;border-bottom:1.2pt solid #000}
.kicker,.range,.counts dt{color:#333}
h1{font-size:15pt}
.counts{gap:4pt}
.counts div{background:none;border:.5pt solid #888;border-radius:0;padding:2pt 6pt;min-width:0}
.counts dd{font-size:11pt}
main{padding:0;max-width:none}
section{border:0;border-radius:0;padding:0;margin:9pt 0 0;break-inside:avoid}
#calls{break-inside:auto}
.tools{display:none!important}
.chart{max-height:70mm}
table.calls{font-size:7.4pt}
.part{content-visibility:visible}
#call-head{display:none}
.calls thead.print{display:table-header-group}
.calls td,.calls th{padding:1pt 3pt}
.calls td:nth-child(6),tr.misfit pre{font-size:6.6pt}
.calls col.date{width:18mm}.calls col.start{width:14mm}
.calls col.duration{width:15mm}.calls col.remote{width:22%}
.calls col.status{width:33mm}
.calls thead th{background:none;border-bottom:1pt solid #000;letter-spacing:0}
.calls tbody tr:nth-child(even){background:none}
.document h3{background:none;border-bottom:1pt solid #000;padding:2pt 0;font-size:9pt}
tr{break-inside:avoid}
thead{display:table-header-group}
footer{padding:6pt 0 0}
}
)";

// Adds the filter box and sorting; the page reads whole without it. Sorting keeps each
// document's rows among its own parts, and each part its number of rows.
constexpr std::string_view kScript = R"(
(function () {
  'use strict';
  var head = document.getElementById('call-head');
  var tools = document.getElementById('tools');
  if (!head || !tools) return;
  var each = function (list, action) { Array.prototype.forEach.call(list, action); };
  var isCall = function (row) { return row.cells.length === 6; };
  var documents = Array.prototype.map.call(document.querySelectorAll('#calls .document'),
    function (element) {
      return Array.prototype.slice.call(element.querySelectorAll('.part tbody'));
    });
  var rows = [];
  documents.forEach(function (bodies) {
    bodies.forEach(function (body) { each(body.rows, function (row) { rows.push(row); }); });
  });
  var order = new Map();
  rows.forEach(function (row, i) { order.set(row, i); });
  var calls = rows.filter(isCall).length;
  var box = document.getElementById('filter');
  var shown = document.getElementById('shown');
  var texts = null;
  var timer = 0;
  function filter() {
    var query = box.value.trim().toLowerCase();
    if (!texts) texts = rows.map(function (row) { return row.textContent.toLowerCase(); });
    var count = 0;
    for (var i = 0; i < rows.length; i++) {
      var hide = query !== '' && texts[i].indexOf(query) < 0;
      if (rows[i].hidden !== hide) rows[i].hidden = hide;
      if (!hide && isCall(rows[i])) count++;
    }
    documents.forEach(function (bodies) {
      bodies.forEach(function (body) {
        var empty = !Array.prototype.some.call(body.rows, function (row) { return !row.hidden; });
        var part = body.closest('.part');
        if (part.hidden !== empty) part.hidden = empty;
      });
    });
    shown.textContent = query === '' ? '' : count + ' of ' + calls + ' calls shown';
  }
  box.addEventListener('input', function () {
    clearTimeout(timer);
    timer = setTimeout(filter, 150);
  });
  var heads = head.tHead.rows[0].cells;
  var sortedBy = -1;
  var descending = false;
  function keyOf(row, column) {
    var cell = row.cells[column];
    if (column === 2) return parseFloat(cell.textContent) || 0;
    if (column === 0) return cell.textContent + ' ' + row.cells[1].textContent;
    return cell.textContent.toLowerCase();
  }
  function sortBy(column) {
    descending = sortedBy === column ? !descending : false;
    sortedBy = column;
    var sign = descending ? -1 : 1;
    documents.forEach(function (bodies) {
      var keyed = [];
      var rest = [];
      var sizes = bodies.map(function (body) { return body.rows.length; });
      bodies.forEach(function (body) {
        each(body.rows, function (row) {
          if (isCall(row)) keyed.push({ row: row, key: keyOf(row, column) });
          else rest.push(row);
        });
      });
      keyed.sort(function (a, b) {
        if (a.key < b.key) return -sign;
        if (a.key > b.key) return sign;
        return order.get(a.row) - order.get(b.row);
      });
      var sorted = keyed.map(function (entry) { return entry.row; }).concat(rest);
      var at = 0;
      bodies.forEach(function (body, i) {
        var part = document.createDocumentFragment();
        for (var k = 0; k < sizes[i]; k++) part.appendChild(sorted[at++]);
        body.appendChild(part);
      });
    });
    rows = [];
    documents.forEach(function (bodies) {
      bodies.forEach(function (body) { each(body.rows, function (row) { rows.push(row); }); });
    });
    texts = null;
    each(heads, function (cell, i) {
      if (i === column) cell.setAttribute('aria-sort', descending ? 'descending' : 'ascending');
      else cell.removeAttribute('aria-sort');
    });
    if (box.value.trim() !== '') filter();
  }
  each(heads, function (cell, column) {
    var button = document.createElement('button');
    button.type = 'button';
    button.textContent = cell.textContent;
    cell.textContent = '';
    cell.appendChild(button);
    button.addEventListener('click', function () { sortBy(column); });
  });
  tools.hidden = false;
})();
)";

}  // namespace

void appendHtmlEscaped(std::string& out, std::string_view utf8Text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : utf8Text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        if ((byte < 0x20 && c != '\t' && c != '\n') || byte == 0x7F) {
          out += "&#x";
          out += kHex[byte >> 4];
          out += kHex[byte & 0xF];
          out += ';';
        } else {
          out += c;
        }
    }
  }
}

std::string wellFormedUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    char32_t least = 0;
    if (lead < 0x80) {
      length = 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      least = 0x10000;
    }
    bool fits = length > 0 && i + length <= text.size();
    char32_t character = length <= 1 ? lead : lead & (0x3Fu >> (length - 1));
    for (std::size_t k = 1; fits && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      fits = (next & 0xC0) == 0x80;
      character = character << 6 | (next & 0x3F);
    }
    fits = fits && character >= least && character <= 0x10FFFF &&
           !(character >= 0xD800 && character <= 0xDFFF);
    if (fits) {
      out.append(text.substr(i, length));
      i += length;
    } else {
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out;
}

std::string htmlPage(const std::vector<DocumentEntries>& documents, const CallSummary& summary,
                     std::string_view version) {
  std::string out;
  std::size_t rows = 0;
  for (const DocumentEntries& document : documents) rows += document.rows.size();
  out.reserve(24 * 1024 + rows * 128);

  out +=
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
      "style-src 'unsafe-inline'; script-src 'unsafe-inline'; base-uri 'none'; "
      "form-action 'none'\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<meta name=\"generator\" content=\"vestibar-view ";
  appendEscaped(out, version);
  out += "\">\n<title>";
  appendEscaped(out, namesOf(documents));
  if (summary.all.calls > 0) {
    out += ": calls " + summary.firstDate + " to " + summary.lastDate;
  }
  out += "</title>\n<style>";
  out += kStyle;
  out += "</style>\n</head>\n<body>\n";
  appendHeader(out, documents, summary);
  out += "\n<main>\n";
  appendNotices(out, documents, summary);
  out += "<section id=\"chart\"><h2>Calls per month</h2>";
  if (summary.months.empty()) {
    out += "<p class=\"none\">The document holds no calls.</p>";
  } else {
    out +=
        "<p class=\"note\">Each bar stacks one month's calls by kind; the failed faxes are "
        "hatched.</p>";
    appendChart(out, summary);
  }
  out += "</section>\n";
  appendSummary(out, summary);
  out += '\n';
  appendCalls(out, documents, summary);
  out += "\n</main>\n<footer>Made by vestibar-view ";
  appendEscaped(out, version);
  out += " from ";
  appendNames(out, namesOf(documents));
  out += ".</footer>\n<script>";
  out += kScript;
  out += "</script>\n</body>\n</html>\n";
  return out;
}

}  // namespace vestibar
