#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "view/call_kind.h"
#include "view/document_layout.h"
#include "view/document_reader.h"

namespace vestibar {

// What the calls of documents add up to, for the summary and the page.

// The duration in seconds; 0 where it is no number.
double secondsOf(const CallEntry& call);

// The parts of a month's bar in the chart, bottom to top: the kinds, with the failed faxes of
// each direction apart.
enum class ChartPart { kVoice, kReceived, kReceivedFailed, kSent, kSentFailed, kOther };
inline constexpr std::size_t kChartParts = 6;
ChartPart chartPartOf(const CallEntry& call);

struct Tally {
  std::size_t calls = 0;
  double seconds = 0;

  void add(const CallEntry& call) {
    ++calls;
    seconds += secondsOf(call);
  }
};

struct CallSummary {
  Tally all;
  std::array<Tally, kCallKinds> byKind{};
  std::size_t failedFaxes = 0;
  std::size_t misfits = 0;
  std::size_t unfinishedDocuments = 0;
  std::string firstDate;  // the earliest and latest call dates, "1996-03-11"; empty without calls
  std::string lastDate;

  struct KindResult {
    CallKind kind;
    std::string result;
    Tally tally;
  };
  // Each kind in turn, OK first, then the other results by name.
  std::vector<KindResult> byKindAndResult;

  struct Remote {
    std::string remote;  // in code page 437, as the document shows it
    Tally tally;
  };
  // The ten remote stations with the most calls, most first, equal counts by name; voice calls
  // show none and are not among them.
  std::vector<Remote> topRemotes;
  std::size_t remotes = 0;  // how many different ones there are

  struct Month {
    std::string month;  // "1996-03"
    std::array<std::size_t, kChartParts> calls{};
    std::size_t total() const;
  };
  // Every month from the first call's to the last call's, those without calls included, where
  // the months are months of the calendar and span at most 50 years; otherwise the months that
  // have calls, in order.
  std::vector<Month> months;

  // Each document in the order it was read: the calls it holds, its repeats among them, and the
  // first and the last date of them all.
  struct Document {
    std::size_t calls = 0;
    // The calls that repeat calls of the documents before it (call_repeats.h), left out of
    // every other count.
    std::size_t repeats = 0;
    std::string firstDate;
    std::string lastDate;
  };
  std::vector<Document> documents;
  std::size_t repeats = 0;  // of all documents
};

// How a view of several documents counts a call that several of them hold: as often as the
// document that holds it most often (call_repeats.h), or every copy of it (--all).
enum class Copies { kOnce, kEvery };

inline constexpr std::size_t kTopRemotes = 10;

// A month "1996-03" counted in months from the year 0, or -1 where it is no month of the
// calendar ("1996-13", "19x6-03").
long calendarMonth(std::string_view month);

// What calls add up to, taken one at a time as a document is read: it keeps counts (by kind and
// result, by remote station, by month) and never a call, so that its memory grows with the
// different results, stations and months alone, however many calls there are.
class CallTally {
 public:
  // A document taken for one, before its calls.
  void addDocument(DocumentKind kind);
  void addCall(const CallEntry& call);
  // A call of the document that repeats one of the documents before it: it counts for the
  // document's own calls and dates alone.
  void addRepeat(const CallEntry& call);
  // A paragraph, or a record line, that does not fit the layout.
  void addMisfit();
  // The summary of everything added so far.
  CallSummary summary() const;

 private:
  // The call among the calls and dates of the document being read.
  void countInDocument(const CallEntry& call);

  CallSummary totals_;  // the counts and the dates; summary() makes the lists
  std::map<std::pair<CallKind, std::string>, Tally> byResult_;
  std::map<std::string, Tally> byRemote_;
  std::map<std::string, CallSummary::Month> byMonth_;
};

CallSummary summarize(const std::vector<DocumentEntries>& documents);

// Minutes with one decimal, "12.5", from seconds.
std::string minutesText(double seconds);

// The summary of the documents of these names as text for a terminal, in UTF-8 lines of at most
// 80 columns. Of several documents it gives each one's calls and dates, and how many repeats it
// left out, or that it counts every copy. A name shows its control characters as escapes
// (host/visible_text.h).
std::string summaryText(const std::vector<std::string>& names, const CallSummary& summary,
                        Copies copies = Copies::kOnce);

}  // namespace vestibar
