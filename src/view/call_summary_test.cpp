/*
 * Tests the tally of calls and the text made from it. Helper functions build calls that differ
 * only in the fields a test cares about and wrap them as documents, which most tests pass through
 * summarize(). The test of repeats feeds a CallTally by hand instead, because summarize() counts
 * each call it meets. Later tests compare the printed text literally, so a change of wording,
 * column width or rounding shows up there.
 */
#include "view/call_summary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vestibar {
namespace {

// The start time is the same for each call, so only date, status, duration and station tell them
// apart. By default a call lasts one minute and names no station.
CallEntry call(std::string date, std::string status, std::string duration = "60.0",
               std::string remote = "") {
  CallEntry entry;
  entry.date = std::move(date);
  entry.start = "08:00:00";
  entry.duration = std::move(duration);
  entry.remote = std::move(remote);
  entry.status = std::move(status);
  return entry;
}

// Leaves the kind of the document at its default; a test that needs an unfinished one sets it
// afterwards.
DocumentEntries document(std::vector<CallEntry> calls, std::string name = "VESTIBAR.DOC") {
  DocumentEntries entries;
  entries.name = std::move(name);
  for (CallEntry& entry : calls) entries.rows.emplace_back(std::move(entry));
  return entries;
}

// Keeps the order of the documents, since summaryText pairs names with the counts by position.
std::vector<std::string> namesOf(const std::vector<DocumentEntries>& documents) {
  std::vector<std::string> names;
  for (const DocumentEntries& entries : documents) names.push_back(entries.name);
  return names;
}

// The last cases mark the edges: a status with nothing after "T-" is a fax with an empty result
// and counts as failed, while "X-FAIL" is no fax and so never a failed one.
TEST(CallSummaryTest, KindAndResultComeFromTheStatus) {
  struct Case {
    std::string status;
    CallKind kind;
    std::string result;
    ChartPart part;
    bool failedFax;
  };
  const std::vector<Case> cases = {
      {"V-OK", CallKind::kVoice, "OK", ChartPart::kVoice, false},
      {"V-USRABT", CallKind::kVoice, "USRABT", ChartPart::kVoice, false},
      {"R-OK 14400 A4 1DH", CallKind::kReceivedFax, "OK", ChartPart::kReceived, false},
      {"R-NOCARR", CallKind::kReceivedFax, "NOCARR", ChartPart::kReceivedFailed, true},
      {"T-OK  9600 A4 1DN", CallKind::kSentFax, "OK", ChartPart::kSent, false},
      {"T-BUSY", CallKind::kSentFax, "BUSY", ChartPart::kSentFailed, true},
      {"-OK \xFF \xFF \xFF", CallKind::kOther, "OK", ChartPart::kOther, false},
      {"X-OK", CallKind::kOther, "OK", ChartPart::kOther, false},
      {"X-FAIL", CallKind::kOther, "FAIL", ChartPart::kOther, false},
      {"T-", CallKind::kSentFax, "", ChartPart::kSentFailed, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    const CallEntry entry = call("1996-03-11", c.status);
    EXPECT_EQ(kindOf(entry), c.kind);
    EXPECT_EQ(resultOf(entry), c.result);
    EXPECT_EQ(isFailedFax(entry), c.failedFax);
    // The form that takes kind and result must agree with the one that takes the call.
    EXPECT_EQ(isFailedFax(c.kind, c.result), c.failedFax);
    EXPECT_EQ(chartPartOf(entry), c.part);
  }
}

TEST(CallSummaryTest, CountsAndMinutesByKindAndResult) {
  // The dates are out of order on purpose: the earliest comes fifth, so the first and last date
  // must come from comparing, not from position.
  const CallSummary summary = summarize({document({
      call("1996-03-12", "T-BUSY", "0.0", "0211 334455"),
      call("1996-03-11", "R-OK 14400 A4 1DH", "205.0", "+49 30 8812345"),
      call("1996-03-11", "T-OK  9600 A4 1DN", "70.0", "0211 334455"),
      call("1996-04-02", "V-OK", "42.0"),
      call("1995-12-31", "T-BUSY", "15.0", "0211 334455"),
      call("1996-03-11", "R-COMERR", "48.0"),
  })});
  EXPECT_EQ(summary.all.calls, 6u);
  // 0 + 205 + 70 + 42 + 15 + 48 seconds. The three failed faxes are the two BUSY ones and the
  // COMERR one.
  EXPECT_DOUBLE_EQ(summary.all.seconds, 380);
  EXPECT_EQ(summary.failedFaxes, 3u);
  EXPECT_EQ(summary.firstDate, "1995-12-31");
  EXPECT_EQ(summary.lastDate, "1996-04-02");
  std::vector<std::string> rows;
  for (const auto& entry : summary.byKindAndResult) {
    rows.push_back(std::string(kindName(entry.kind)) + " " + entry.result + " " +
                   std::to_string(entry.tally.calls) + " " + minutesText(entry.tally.seconds));
  }
  // OK leads its kind although "BUSY" and "COMERR" sort before it. The two BUSY calls last 0 and
  // 15 seconds, which is exactly 0.25 minutes; the tie goes to the even digit and prints 0.2.
  EXPECT_EQ(rows, (std::vector<std::string>{"voice OK 1 0.7", "fax received OK 1 3.4",
                                            "fax received COMERR 1 0.8", "fax sent OK 1 1.2",
                                            "fax sent BUSY 2 0.2"}));
}

TEST(CallSummaryTest, TheTenRemoteStationsWithTheMostCalls) {
  std::vector<CallEntry> calls;
  // Station N has N calls; "L" and "M" have 5 each, and the name orders them.
  for (int station = 1; station <= 12; ++station) {
    // Counting from 101 gives all twelve names three digits, so their order as text is also their
    // order by number.
    const std::string name = std::string("S") + std::to_string(100 + station);
    for (int i = 0; i < station; ++i) calls.push_back(call("1996-03-11", "T-OK", "1.0", name));
  }
  // M is added before L, so the expected order of the two cannot come from the order of arrival.
  for (const char* name : {"M", "L"}) {
    for (int i = 0; i < 5; ++i) calls.push_back(call("1996-03-11", "R-OK", "1.0", name));
  }
  calls.push_back(call("1996-03-11", "V-OK"));
  const CallSummary summary = summarize({document(calls)});
  EXPECT_EQ(summary.remotes, 14u) << "voice calls show no remote station";
  std::vector<std::string> top;
  for (const auto& remote : summary.topRemotes) {
    top.push_back(remote.remote + "=" + std::to_string(remote.tally.calls));
  }
  // L, M and S105 all have five calls and stand by name. The tally walks the stations by name, so
  // its first ten are L, M and S101 to S108; S109 to S112 then push out S101 to S104 one by one.
  EXPECT_EQ(top, (std::vector<std::string>{"S112=12", "S111=11", "S110=10", "S109=9", "S108=8",
                                           "S107=7", "S106=6", "L=5", "M=5", "S105=5"}));
}

// Covers both forms of the list: each month of the span with the empty ones filled in, and only
// the months that have calls.
TEST(CallSummaryTest, MonthsRunFromTheFirstCallToTheLast) {
  struct Case {
    std::string name;
    std::vector<std::string> dates;
    std::vector<std::string> months;
    std::vector<std::size_t> totals;
  };
  const std::vector<Case> cases = {
      {"over a year's end, empty months kept",
       {"1996-02-01", "1995-11-30", "1996-02-29", "1995-11-01"},
       {"1995-11", "1995-12", "1996-01", "1996-02"},
       {2, 0, 0, 2}},
      {"from a December",
       {"1996-02-02", "1995-12-24"},
       {"1995-12", "1996-01", "1996-02"},
       {1, 0, 1}},
      {"to a December", {"1996-12-31", "1996-11-01"}, {"1996-11", "1996-12"}, {1, 1}},
      {"one month", {"1996-03-11"}, {"1996-03"}, {1}},
      // A damaged log can give a month 13 or a year 0000: then only the months with calls count.
      {"no month of the calendar", {"1996-13-01", "1996-01-05"}, {"1996-01", "1996-13"}, {1, 1}},
      {"more than fifty years", {"0000-01-01", "1996-01-05"}, {"0000-01", "1996-01"}, {1, 1}},
      {"no calls", {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<CallEntry> calls;
    // Voice calls serve here because only the dates matter; total() adds up all parts of a month.
    for (const std::string& date : c.dates) calls.push_back(call(date, "V-OK"));
    const CallSummary summary = summarize({document(calls)});
    std::vector<std::string> months;
    std::vector<std::size_t> totals;
    for (const auto& month : summary.months) {
      months.push_back(month.month);
      totals.push_back(month.total());
    }
    EXPECT_EQ(months, c.months);
    EXPECT_EQ(totals, c.totals);
  }
}

TEST(CallSummaryTest, MonthsStackFailedFaxesApart) {
  const CallSummary summary = summarize({document({
      call("1996-03-11", "R-OK"),
      call("1996-03-12", "R-NOCARR"),
      call("1996-03-12", "T-BUSY"),
      call("1996-03-13", "T-BUSY"),
      call("1996-03-13", "V-OK"),
  })});
  ASSERT_EQ(summary.months.size(), 1u);
  // In the order of ChartPart: voice, received, received failed, sent, sent failed, other. The two
  // busy faxes land in the fifth place and leave the fourth at 0.
  EXPECT_EQ(summary.months[0].calls, (std::array<std::size_t, kChartParts>{1, 1, 1, 0, 2, 0}));
}

TEST(CallSummaryTest, TextFitsATerminal) {
  // The bytes 9A and 99 are Ü and Ö in code page 437. The literal is broken after \x99 because a
  // hex escape takes in all hex digits that follow, and the D and E of "DER" would be read as part
  // of it. The name of 27 letters nearly fills the station column of 29.
  DocumentEntries entries = document({
      call("1996-03-11", "R-OK 14400 A4 1DH", "205.0", "+49 30 8812345"),
      call("1996-03-11", "V-OK", "42.0"),
      call("1996-03-12", "R-OK  9600 A4 1DH", "10000.0",
           "B\x9ARO SCHR\x99"
           "DER KG"),
      call("1996-03-12", "T-NOANSW", "45.0", std::string(27, 'W')),
  });
  // A misfit adds to neither calls nor minutes; it only brings up the line that says it was not
  // counted.
  entries.rows.emplace_back(MisfitEntry{"x", "it has 1 line, not 2", 5});
  const std::vector<DocumentEntries> documents = {entries};
  // The total is 10292 seconds, or 171.5 minutes, while the rounded rows 0.7, 170.1 and 0.8 would
  // add up to 171.6: the last row is rounded from the seconds. The umlauts take two bytes but one
  // column each, so the numbers behind them stay in line.
  EXPECT_EQ(summaryText(namesOf(documents), summarize(documents)),
            "Summary of VESTIBAR.DOC\n"
            "4 calls from 1996-03-11 to 1996-03-12, 171.5 minutes in all\n"
            "Failed faxes: 1 of 3\n"
            "1 entry that does not fit the layout is not counted.\n"
            "\n"
            "Kind          Result   Calls    Minutes\n"
            "voice         OK           1        0.7\n"
            "fax received  OK           2      170.1\n"
            "fax sent      NOANSW       1        0.8\n"
            "all                        4      171.5\n"
            "\n"
            "The remote stations with the most calls (3 of 3)\n"
            "Remote station                  Calls    Minutes\n"
            "+49 30 8812345                      1        3.4\n"
            "BÜRO SCHRÖDER KG                    1      166.7\n"
            "WWWWWWWWWWWWWWWWWWWWWWWWWWW         1        0.8\n");
}

TEST(CallSummaryTest, TextOfSeveralDocumentsAndOfNoCalls) {
  DocumentEntries unfinished = document({}, "VESTIBAR.DOC");
  unfinished.kind = DocumentKind::kUnfinished;
  const std::vector<DocumentEntries> documents = {document({}, "OLD/VESTIBAR.SIK"), unfinished};
  // Without calls the text has no tables and no line about copies, yet the note on the unfinished
  // document still appears.
  EXPECT_EQ(summaryText(namesOf(documents), summarize(documents)),
            "Summary of 2 documents:\n"
            "  OLD/VESTIBAR.SIK\n"
            "    no calls\n"
            "  VESTIBAR.DOC\n"
            "    no calls\n"
            "No calls.\n"
            "1 document was left by an unfinished vestibar run; its calls are unsorted.\n");
}

// Several documents as one archive: each one's own calls and dates, its repeats of the documents
// before it among them; the counts hold the calls once, and the text says how many repeats it
// left out, or that it counts every copy.
TEST(CallSummaryTest, SeveralDocumentsCountTheirRepeatsApart) {
  // 120, 60 and 6 seconds make the 3.1 minutes expected below; with the repeats added in, the
  // total would be higher.
  const CallEntry march = call("1996-03-11", "R-OK 14400 A4 1DH", "120.0", "+49 30 8812345");
  const CallEntry april = call("1996-04-02", "V-OK", "60.0");
  const CallEntry june = call("1996-06-30", "T-BUSY", "6.0", "0211 334455");
  // The second document has two repeats and one call of its own, the third nothing but a repeat,
  // so that both wordings for repeats are met.
  CallTally tally;
  tally.addDocument(DocumentKind::kFinished);
  tally.addCall(march);
  tally.addCall(april);
  tally.addDocument(DocumentKind::kFinished);
  tally.addRepeat(march);
  tally.addRepeat(april);
  tally.addCall(june);
  tally.addDocument(DocumentKind::kFinished);
  tally.addRepeat(june);
  const CallSummary summary = tally.summary();
  EXPECT_EQ(summary.all.calls, 3u);
  EXPECT_EQ(summary.repeats, 3u);
  ASSERT_EQ(summary.documents.size(), 3u);
  // A document's own count includes its repeats: two repeats and one new call make three.
  EXPECT_EQ(summary.documents[1].calls, 3u);
  EXPECT_EQ(summary.documents[1].repeats, 2u);
  const std::string counts =
      "3 calls from 1996-03-11 to 1996-06-30, 3.1 minutes in all\n"
      "Failed faxes: 1 of 2\n";
  const std::string documents =
      "Summary of 3 documents:\n"
      "  OLD/VESTIBAR.SIK\n"
      "    2 calls from 1996-03-11 to 1996-04-02\n"
      "  VESTIBAR.SIK\n"
      "    3 calls from 1996-03-11 to 1996-06-30, 2 of them repeats left out\n"
      "  VESTIBAR.DOC\n"
      "    1 call on 1996-06-30, a repeat left out\n";
  const std::vector<std::string> names = {"OLD/VESTIBAR.SIK", "VESTIBAR.SIK", "VESTIBAR.DOC"};
  const std::string text = summaryText(names, summary);
  // Compares everything above the tables. The cut falls before the line break that ends the last
  // line, so the expected text ends without one.
  EXPECT_EQ(
      text.substr(0, text.find("\n\nKind")),
      documents + counts + "3 repeats of earlier documents' calls left out; --all counts them.");
  // The row of totals must leave out the repeats as well: 3 calls, not 6.
  EXPECT_NE(text.find("\nall                        3        3.1\n"), std::string::npos) << text;

  // Two documents with different calls, so no repeats are recorded.
  CallTally none;
  for (const CallEntry& entry : {march, april}) {
    none.addDocument(DocumentKind::kFinished);
    none.addCall(entry);
  }
  const std::string apart = summaryText({"A.DOC", "B.DOC"}, none.summary());
  EXPECT_NE(apart.find("\nNo document repeats a call of the documents before it.\n"),
            std::string::npos)
      << apart;
  // The same summary, with 0 repeats, must give another line when each copy is counted: the choice
  // of copies decides the wording, not the number.
  const std::string every = summaryText({"A.DOC", "B.DOC"}, none.summary(), Copies::kEvery);
  EXPECT_NE(every.find("\nEvery copy of a call that several documents hold is counted (--all).\n"),
            std::string::npos)
      << every;
  EXPECT_EQ(summaryText({"A.DOC"}, none.summary()).find("repeat"), std::string::npos)
      << "one document has no repeats to speak of";
}

// The names of the command line show their control characters as escapes, and a remote
// station's control bytes are the glyphs of a DOS screen.
TEST(CallSummaryTest, TextHoldsNoControlCharacter) {
  // The same control byte goes through two conversions: in the name, 1B turns into the octal
  // escape \033, and in the station it turns into the arrow that code page 437 shows for it.
  const std::vector<DocumentEntries> documents = {
      document({call("1996-03-11", "R-OK", "60.0", "\x1B]0;OWNED\x07")}, "\x1B[2KA.DOC")};
  const std::string text = summaryText(namesOf(documents), summarize(documents));
  EXPECT_TRUE(text.starts_with("Summary of \\033[2KA.DOC\n")) << text;
  // The station is ten columns wide as shown, the arrow and the bullet counting one each, so 19
  // spaces fill its field of 29. The count then stands right-aligned in eight columns.
  EXPECT_NE(text.find("\n\xE2\x86\x90]0;OWNED\xE2\x80\xA2" + std::string(19, ' ') + "       1"),
            std::string::npos)
      << text;
  // The summary holds no documents while two names are given, so the numbers differ and the names
  // stand without a line of calls and dates. The line break inside the second name is escaped, or
  // it would split the list.
  EXPECT_EQ(summaryText({"A.DOC", "B\nC.DOC"}, summarize({})),
            "Summary of 2 documents:\n  A.DOC\n  B\\nC.DOC\nNo calls.\n");
}

}  // namespace
}  // namespace vestibar
