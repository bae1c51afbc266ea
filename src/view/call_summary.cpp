/*
 * Adds up calls into counts and prints them as a terminal summary. Calls enter one at a time
 * through addDocument and then addCall, addRepeat or addMisfit, which fill plain totals and three
 * sorted maps keyed by result, station and month. The order matters, because each call or repeat
 * is booked on the document begun last. summary() copies the totals and turns the maps into sorted
 * lists, and summaryText() lays those out in columns measured in characters. summarize() drives
 * the same tally over documents already read.
 */
#include "view/call_summary.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <utility>

#include "text/visible_text.h"
#include "view/cp437.h"
#include "view/plain_text.h"

namespace vestibar {
namespace {

// In months. The limit is compared with the difference of the first and last month, so it bounds
// how many empty months a stray early or late date can add.
constexpr std::size_t kLongestMonthSpan = std::size_t{50} * 12;

// Turns a count of months from calendarMonth back into text: 23954 is 1996 * 12 + 2, so it gives
// "1996-03". The year is padded to four digits, so that year 0 reads "0000" and the text matches
// the keys of the month map.
std::string monthText(long number) {
  const long year = number / 12;
  const long month = number % 12 + 1;
  std::string text = std::to_string(year);
  text.insert(0, 4 - std::min<std::size_t>(4, text.size()), '0');
  text += month < 10 ? "-0" : "-";
  text += std::to_string(month);
  return text;
}

// The keys sort as text, which for four-digit years and two-digit months is the order of time, so
// the first and last key bound the span.
std::vector<CallSummary::Month> monthsOf(const std::map<std::string, CallSummary::Month>& byMonth) {
  std::vector<CallSummary::Month> months;
  if (byMonth.empty()) return months;
  const long first = calendarMonth(byMonth.begin()->first);
  const long last = calendarMonth(byMonth.rbegin()->first);
  const bool calendar = std::all_of(byMonth.begin(), byMonth.end(), [](const auto& entry) {
    return calendarMonth(entry.first) >= 0;
  });
  // A key that is no calendar month gives -1, which would make the difference meaningless, so the
  // calendar check comes first. "0000-01" and "1996-01" lie 23952 months apart, far above 600, and
  // fall to the plain list below.
  if (calendar && last - first <= static_cast<long>(kLongestMonthSpan)) {
    for (long number = first; number <= last; ++number) {
      const std::string month = monthText(number);
      const auto found = byMonth.find(month);
      // A month without calls has no key in the map, so it gets an entry with all counts zero.
      months.push_back(found != byMonth.end() ? found->second : CallSummary::Month{month, {}});
    }
    return months;
  }
  for (const auto& entry : byMonth) months.push_back(entry.second);
  return months;
}

// The text of each kind and result, in the order the summary lists them.
bool resultOrder(const CallSummary::KindResult& a, const CallSummary::KindResult& b) {
  if (a.kind != b.kind) return a.kind < b.kind;
  // Reached only for equal kinds. Where just one of the two results is "OK" it goes first; where
  // both are, the comparison below finds neither smaller, as std::sort needs for equal items.
  if ((a.result == "OK") != (b.result == "OK")) return a.result == "OK";
  return a.result < b.result;
}

// How many columns a UTF-8 text takes on a terminal: one for each character, which is what the
// characters of code page 437 take.
std::size_t columnsOf(std::string_view text) {
  // UTF-8 continuation bytes have the form 10xxxxxx and are passed over: "BÜRO" is five bytes,
  // four columns.
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// Pads by columns and not by bytes, so that letters outside ASCII don't shift the columns after
// them. A text wider than the field is kept whole, not cut.
std::string leftAligned(std::string_view text, std::size_t width) {
  std::string field(text);
  const std::size_t columns = columnsOf(text);
  if (columns < width) field.append(width - columns, ' ');
  return field;
}

std::string rightAligned(std::string_view text, std::size_t width) {
  const std::size_t columns = columnsOf(text);
  return std::string(columns < width ? width - columns : 0, ' ') + std::string(text);
}

}  // namespace

// The number must take up the whole text: "60.0" gives 60, while an empty text or one with a
// trailing letter gives 0, so the call still counts but adds no time.
double secondsOf(const CallEntry& call) {
  double seconds = 0;
  const char* end = call.duration.data() + call.duration.size();
  const auto [at, error] = std::from_chars(call.duration.data(), end, seconds);
  return error == std::errc() && at == end ? seconds : 0;
}

// Only faxes are split by success; a voice call that did not end in OK stays in the voice part.
ChartPart chartPartOf(const CallEntry& call) {
  switch (kindOf(call)) {
    case CallKind::kVoice:
      return ChartPart::kVoice;
    case CallKind::kReceivedFax:
      return isFailedFax(call) ? ChartPart::kReceivedFailed : ChartPart::kReceived;
    case CallKind::kSentFax:
      return isFailedFax(call) ? ChartPart::kSentFailed : ChartPart::kSent;
    case CallKind::kOther:
      break;
  }
  return ChartPart::kOther;
}

long calendarMonth(std::string_view month) {
  // std::from_chars reads a minus sign into a signed number, so without this check "-199-03" would
  // pass as the year -199.
  if (month.size() != 7 || month[4] != '-' || month[0] == '-' || month[5] == '-') return -1;
  long year = 0;
  long number = 0;
  const char* text = month.data();
  // Both numbers must use up all their characters: for "19x6-03" the year stops at the x, after
  // two of four.
  if (std::from_chars(text, text + 4, year).ptr != text + 4 ||
      std::from_chars(text + 5, text + 7, number).ptr != text + 7 || number < 1 || number > 12) {
    return -1;
  }
  return year * 12 + number - 1;
}

std::size_t CallSummary::Month::total() const {
  std::size_t sum = 0;
  for (const std::size_t count : calls) sum += count;
  return sum;
}

// Starts a new entry at the back of the list, which is where the calls that follow are counted. A
// document without calls thus keeps its place, and the entries stay in step with the names given
// to summaryText.
void CallTally::addDocument(DocumentKind kind) {
  if (kind == DocumentKind::kUnfinished) ++totals_.unfinishedDocuments;
  totals_.documents.emplace_back();
}

void CallTally::countInDocument(const CallEntry& call) {
  // Calls added before any addDocument still get an entry to be counted in.
  if (totals_.documents.empty()) totals_.documents.emplace_back();
  CallSummary::Document& document = totals_.documents.back();
  // The first call sets firstDate outright, because the empty text it starts with sorts before
  // every date and would never be replaced. lastDate needs no such case. Dates written year first
  // compare as text in order of time.
  if (document.calls++ == 0 || call.date < document.firstDate) document.firstDate = call.date;
  if (call.date > document.lastDate) document.lastDate = call.date;
}

// Leaves the overall dates, kinds, stations and months alone, so a repeat shows only in its
// document's line and in the number of repeats.
void CallTally::addRepeat(const CallEntry& call) {
  countInDocument(call);
  ++totals_.documents.back().repeats;
  ++totals_.repeats;
}

void CallTally::addCall(const CallEntry& call) {
  countInDocument(call);
  const CallKind kind = kindOf(call);
  totals_.all.add(call);
  totals_.byKind[static_cast<std::size_t>(kind)].add(call);
  if (isFailedFax(call)) ++totals_.failedFaxes;
  // The result is copied into the key, so the map does not depend on the call living on.
  byResult_[{kind, std::string(resultOf(call))}].add(call);
  if (!call.remote.empty()) byRemote_[call.remote].add(call);
  if (totals_.firstDate.empty() || call.date < totals_.firstDate) totals_.firstDate = call.date;
  if (call.date > totals_.lastDate) totals_.lastDate = call.date;
  // "1996-03-11" gives "1996-03"; a shorter date is taken whole, and monthsOf sorts out what is no
  // calendar month.
  const std::string month = call.date.substr(0, 7);
  CallSummary::Month& counts = byMonth_[month];
  // A month met for the first time is created by the lookup above with an empty name, so the name
  // is set here.
  counts.month = month;
  ++counts.calls[static_cast<std::size_t>(chartPartOf(call))];
}

void CallTally::addMisfit() { ++totals_.misfits; }

// Works on a copy and leaves the tally as it was, so more calls can be added afterwards and a new
// summary taken.
CallSummary CallTally::summary() const {
  CallSummary summary = totals_;
  for (const auto& [key, tally] : byResult_) {
    summary.byKindAndResult.push_back({key.first, key.second, tally});
  }
  // The map yields results by name, with "BUSY" before "OK"; the sort brings OK to the front of
  // each kind.
  std::sort(summary.byKindAndResult.begin(), summary.byKindAndResult.end(), resultOrder);

  summary.remotes = byRemote_.size();
  const auto mostCalls = [](const CallSummary::Remote& a, const CallSummary::Remote& b) {
    return a.tally.calls != b.tally.calls ? a.tally.calls > b.tally.calls : a.remote < b.remote;
  };
  // The ten with the most calls, kept as the stations go by: the others are never copied.
  for (const auto& [remote, tally] : byRemote_) {
    const CallSummary::Remote candidate{remote, tally};
    std::vector<CallSummary::Remote>& top = summary.topRemotes;
    // The list is kept sorted, so its last entry is the weakest. Once it is full, a station that
    // does not come before that one cannot enter; one that does is inserted in its place and
    // pushes the eleventh out.
    if (top.size() == kTopRemotes && !mostCalls(candidate, top.back())) continue;
    top.insert(std::upper_bound(top.begin(), top.end(), candidate, mostCalls), candidate);
    if (top.size() > kTopRemotes) top.pop_back();
  }

  summary.months = monthsOf(byMonth_);
  return summary;
}

// Looks for no repeats: each call is counted, even one that an earlier document holds too, so the
// repeats of this summary stay 0.
CallSummary summarize(const std::vector<DocumentEntries>& documents) {
  CallTally tally;
  for (const DocumentEntries& document : documents) {
    tally.addDocument(document.kind);
    for (const auto& row : document.rows) {
      if (const CallEntry* call = std::get_if<CallEntry>(&row)) {
        tally.addCall(*call);
      } else {
        tally.addMisfit();
      }
    }
  }
  return tally.summary();
}

// 205 seconds are 3.41 minutes and give "3.4".
std::string minutesText(double seconds) {
  char text[32];
  const auto result =
      std::to_chars(text, text + sizeof text, seconds / 60, std::chars_format::fixed, 1);
  return std::string(text, result.ptr);
}

namespace {

// What one of several documents holds: "52760 calls from 1996-03-11 to 2006-02-20, 52758 of
// them repeats left out".
std::string documentLine(const CallSummary::Document& document) {
  if (document.calls == 0) return "no calls";
  std::string line = plural(document.calls, "call", "calls") +
                     (document.firstDate == document.lastDate
                          ? " on " + document.firstDate
                          : " from " + document.firstDate + " to " + document.lastDate);
  if (document.repeats == document.calls) {
    return line + (document.calls == 1 ? ", a repeat left out" : ", all of them repeats left out");
  }
  if (document.repeats > 0) {
    line += ", " + std::to_string(document.repeats) + " of them " +
            (document.repeats == 1 ? "a repeat" : "repeats") + " left out";
  }
  return line;
}

// How the calls that several documents hold were counted.
std::string copiesLine(const CallSummary& summary, Copies copies) {
  // Comes first because a tally that counts each copy as a call has no repeats, and the line after
  // it would then wrongly say that no document repeats a call.
  if (copies == Copies::kEvery) {
    return "Every copy of a call that several documents hold is counted (--all).\n";
  }
  if (summary.repeats == 0) return "No document repeats a call of the documents before it.\n";
  return plural(summary.repeats, "repeat", "repeats") +
         " of earlier documents' calls left out; --all counts them.\n";
}

}  // namespace

std::string summaryText(const std::vector<std::string>& names, const CallSummary& summary,
                        Copies copies) {
  std::string out;
  // Each document's own calls, where the tally counted them document by document.
  const bool spans = names.size() == summary.documents.size();
  if (names.size() == 1) {
    out += "Summary of " + visibleText(names.front()) + "\n";
  } else {
    out += "Summary of " + plural(names.size(), "document", "documents") + ":\n";
    for (std::size_t i = 0; i < names.size(); ++i) {
      out += "  " + visibleText(names[i]) + "\n";
      // Names and entries are matched by position alone, so the line per document is left out
      // where their numbers differ.
      if (spans) out += "    " + documentLine(summary.documents[i]) + "\n";
    }
  }
  if (summary.all.calls == 0) {
    out += "No calls.\n";
  } else {
    out += plural(summary.all.calls, "call", "calls") + " from " + summary.firstDate + " to " +
           summary.lastDate + ", " + minutesText(summary.all.seconds) + " minutes in all\n";
    const std::size_t faxes =
        summary.byKind[static_cast<std::size_t>(CallKind::kReceivedFax)].calls +
        summary.byKind[static_cast<std::size_t>(CallKind::kSentFax)].calls;
    out += "Failed faxes: " + std::to_string(summary.failedFaxes) + " of " + std::to_string(faxes) +
           "\n";
  }
  // With neither calls nor repeats there is nothing to say about copies.
  if (names.size() > 1 && summary.all.calls + summary.repeats > 0)
    out += copiesLine(summary, copies);
  if (summary.unfinishedDocuments > 0) {
    const bool one = summary.unfinishedDocuments == 1;
    out += plural(summary.unfinishedDocuments, "document was", "documents were") +
           " left by an unfinished vestibar run; " + (one ? "its" : "their") +
           " calls are unsorted.\n";
  }
  if (summary.misfits > 0) {
    // Paragraphs of a finished document, or record lines of an unfinished run's.
    out += plural(summary.misfits, "entry that does not fit the layout is",
                  "entries that do not fit the layout are") +
           " not counted.\n";
  }
  // Only the tables need calls; the notes above on unfinished documents and misfits also appear
  // without any.
  if (summary.all.calls == 0) return out;

  // The width of the heading "Result", widened to the longest result as shown, so it is measured
  // after the conversion to UTF-8.
  std::size_t resultWidth = 6;
  for (const auto& entry : summary.byKindAndResult) {
    resultWidth = std::max(resultWidth, columnsOf(cp437AsUtf8(entry.result)));
  }
  const auto resultRow = [&](std::string_view kind, std::string_view result, const Tally& tally) {
    return leftAligned(kind, 14) + leftAligned(result, resultWidth) +
           rightAligned(std::to_string(tally.calls), 8) +
           rightAligned(minutesText(tally.seconds), 11) + "\n";
  };
  out += '\n';
  out += leftAligned("Kind", 14) + leftAligned("Result", resultWidth) + rightAligned("Calls", 8) +
         rightAligned("Minutes", 11) + "\n";
  for (const auto& entry : summary.byKindAndResult) {
    out += resultRow(kindName(entry.kind), cp437AsUtf8(entry.result), entry.tally);
  }
  // Taken from the overall tally, not from the rows: each row is rounded by itself, so the minutes
  // shown may add up to slightly more or less.
  out += resultRow("all", "", summary.all);

  // Empty when no call names a station, as with voice calls alone.
  if (summary.topRemotes.empty()) return out;
  out += "\nThe remote stations with the most calls (" + std::to_string(summary.topRemotes.size()) +
         " of " + std::to_string(summary.remotes) + ")\n";
  out += leftAligned("Remote station", 29) + rightAligned("Calls", 8) +
         rightAligned("Minutes", 11) + "\n";
  for (const auto& remote : summary.topRemotes) {
    out += leftAligned(cp437AsUtf8(remote.remote), 29) +
           rightAligned(std::to_string(remote.tally.calls), 8) +
           rightAligned(minutesText(remote.tally.seconds), 11) + "\n";
  }
  return out;
}

}  // namespace vestibar
