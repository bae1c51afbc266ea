#include "view/document_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/fatal_error.h"
#include "view/document_fixtures.h"

namespace vestibar {
namespace {

using document_fixtures::callParagraph;
using document_fixtures::headerParagraph;
using document_fixtures::recordLine;

struct Line {
  std::string name;
  // Held without a CR LF; tests that build a file from it add one.
  std::string line;
};

// Record lines of every shape a run writes: a duration that fits and a widened one, file names
// that go on beyond the 50 shown and some that do not, an empty remote.
const std::vector<Line> kLines = {
    {"fax", recordLine("1996-03-11", "09:10:00", " 205.0", "+49 30 8812345", "R-OK 14400 A4 1DH",
                       "C:\\VORN\\FAX\\F0000012.FAX")},
    {"widened", recordLine("1996-03-12", "16:40:00", "%10000.0", "B\x9ARO", "R-OK  9600 A4 1DH",
                           "C:\\VORN\\FAX\\F0000013.FAX")},
    {"names go on", recordLine("1996-03-11", "10:02:00", "  42.0", "", "V-OK \xFF \xFF \xFF",
                               std::string(50, 'N') + "MORE")},
    {"names fill the 50",
     recordLine("1996-03-11", "10:02:00", "  42.0", "", "T-BUSY", std::string(50, 'N'))},
    {"widened, names go on",
     recordLine("1996-03-12", "16:40:00", "%15315.0", "", "V-OK", std::string(53, 'F'))},
};

TEST(DocumentReaderTest, RecordLineBecomesTheParagraphOfTheFinishedDocument) {
  for (const Line& line : kLines) {
    SCOPED_TRACE(line.name);
    std::string paragraph = callParagraph(line.line);
    // callParagraph ends with the CR LF that parts it from the next paragraph, while
    // recordLineParagraph gives the text alone, so the last two bytes come off before comparing.
    paragraph.resize(paragraph.size() - 2);
    EXPECT_EQ(recordLineParagraph(line.line), paragraph);
  }
}

// Keeps what readDocument gives, and the reports.
struct Reading {
  DocumentEntries entries;
  std::vector<std::string> reports;
  bool allFit = false;
};

Reading read(const std::string& bytes) {
  std::istringstream input(bytes);
  DocumentCollector collector("VESTIBAR.DOC");
  Reading reading;
  // The callback gets a view, so each report is stored as a string of its own that outlasts the
  // call.
  reading.allFit = readDocument(input, "VESTIBAR.DOC", collector, [&](std::string_view report) {
    reading.reports.emplace_back(report);
  });
  reading.entries = collector.take();
  return reading;
}

bool operator==(const CallEntry& a, const CallEntry& b) {
  return a.date == b.date && a.start == b.start && a.duration == b.duration &&
         a.remote == b.remote && a.status == b.status && a.files == b.files &&
         a.filesCut == b.filesCut && a.paragraph == b.paragraph;
}

TEST(DocumentReaderTest, UnfinishedRunsLinesGiveTheCallsOfTheFinishedDocument) {
  std::string lines;
  std::string document = headerParagraph();
  for (const Line& line : kLines) {
    lines += line.line + "\r\n";
    document += callParagraph(line.line);
  }
  const Reading unfinished = read(lines);
  const Reading finished = read(document);
  EXPECT_TRUE(finished.allFit);
  EXPECT_TRUE(finished.reports.empty());
  EXPECT_EQ(finished.entries.kind, DocumentKind::kFinished);
  // False although each row below is a call: an unfinished run is enough to deny allFit, without a
  // single misfit.
  EXPECT_FALSE(unfinished.allFit);
  EXPECT_EQ(unfinished.entries.kind, DocumentKind::kUnfinished);
  EXPECT_EQ(unfinished.reports,
            std::vector<std::string>{"VESTIBAR.DOC: left by a vestibar run that did not finish: "
                                     "the calls are unsorted and have no header; run vestibar "
                                     "again in its folder"});
  // Fatal checks, as the loop indexes both lists by the places of kLines.
  ASSERT_EQ(finished.entries.rows.size(), kLines.size());
  ASSERT_EQ(unfinished.entries.rows.size(), kLines.size());
  for (std::size_t i = 0; i < kLines.size(); ++i) {
    SCOPED_TRACE(kLines[i].name);
    const auto* fromLine = std::get_if<CallEntry>(&unfinished.entries.rows[i]);
    const auto* fromParagraph = std::get_if<CallEntry>(&finished.entries.rows[i]);
    ASSERT_NE(fromLine, nullptr);
    ASSERT_NE(fromParagraph, nullptr);
    // Written with == because argument-dependent lookup from inside googletest, as EXPECT_EQ
    // needs, does not find an operator in an unnamed namespace.
    EXPECT_TRUE(*fromLine == *fromParagraph) << fromLine->files << " | " << fromParagraph->files;
  }
}

// The collector keeps what a view lays out as the document does: the first header paragraph
// (not a later one of documents joined into one file) and each call's own paragraph.
TEST(DocumentReaderTest, CollectorKeepsTheFirstHeaderAndEachCallsParagraph) {
  const std::string header = headerParagraph();
  std::string laterHeader = header;
  laterHeader.replace(laterHeader.find('\xC4'), 80, std::string(80, '='));
  const Reading reading =
      read(header + callParagraph(kLines[0].line) + laterHeader + callParagraph(kLines[1].line));
  EXPECT_EQ(reading.entries.header, header.substr(0, header.size() - 2));
  ASSERT_EQ(reading.entries.rows.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const std::string paragraph = callParagraph(kLines[i].line);
    EXPECT_EQ(std::get<CallEntry>(reading.entries.rows[i]).paragraph,
              paragraph.substr(0, paragraph.size() - 2));
  }
  EXPECT_EQ(read(kLines[0].line + "\r\n").entries.header, "") << "record lines have no header";
}

// A paragraph or a record line far longer than any is a misfit of its first 65536 bytes, and the
// reading goes on after its CR LF.
TEST(DocumentReaderTest, OverLongParagraphIsAMisfitOfItsFirstBytesAndTheReadingGoesOn) {
  const std::string longRun(100000, 'x');
  const std::string kept(65536, 'x');
  const std::string reason =
      "does not fit the document layout: it is longer than 65536 bytes: only its first 65536 are "
      "kept";
  const std::string lineReason =
      "does not fit the layout of record lines: it is longer than 65536 bytes: only its first "
      "65536 are kept";
  struct Case {
    std::string name;
    std::string bytes;
    std::string report;
    std::size_t calls;
  };
  const std::string call = callParagraph(kLines[0].line);
  const std::string line = kLines[0].line + "\r\n";
  const std::vector<Case> cases = {
      {"between two calls", headerParagraph() + call + longRun + "\r\n" + call,
       "VESTIBAR.DOC, paragraph 3: " + reason, 2},
      {"at the end, without its CR LF", headerParagraph() + call + longRun,
       "VESTIBAR.DOC, paragraph 3: " + reason, 1},
      {"among record lines", line + line.substr(0, 11) + longRun + "\r\n" + line,
       "VESTIBAR.DOC, line 2: " + lineReason, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Reading reading = read(c.bytes);
    EXPECT_FALSE(reading.allFit);
    ASSERT_FALSE(reading.reports.empty());
    // Record lines have the warning of the unfinished run before.
    EXPECT_EQ(reading.reports.back(), c.report);
    std::size_t calls = 0;
    std::vector<std::string> misfits;
    for (const auto& row : reading.entries.rows) {
      if (std::holds_alternative<CallEntry>(row)) ++calls;
      if (const auto* misfit = std::get_if<MisfitEntry>(&row)) misfits.push_back(misfit->paragraph);
    }
    EXPECT_EQ(calls, c.calls);
    ASSERT_EQ(misfits.size(), 1u);
    EXPECT_EQ(misfits[0].size(), kept.size());
  }
}

TEST(DocumentReaderTest, WhatIsNoDocumentReachesNoSink) {
  struct Case {
    std::string name;
    std::string bytes;
    std::string report;
  };
  const std::string noDocument =
      "VESTIBAR.DOC: not a VESTIBAR document: it does not begin with the column header paragraph";
  const std::vector<Case> cases = {
      {"empty", "", "VESTIBAR.DOC: the file is empty"},
      {"the end-of-file mark alone", "\x1A", "VESTIBAR.DOC: the file is empty"},
      {"a date without its 0xFF", "1996-03-11 09:10:00\r\n", noDocument},
      {"a paragraph that begins as a record line",
       callParagraph(kLines[0].line) + headerParagraph(),
       "VESTIBAR.DOC: not a VESTIBAR document: it begins with the paragraph of a call: the column "
       "header paragraph before it is missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::istringstream input(c.bytes);
    DocumentCollector collector("VESTIBAR.DOC");
    std::vector<std::string> reports;
    EXPECT_FALSE(readDocument(input, "VESTIBAR.DOC", collector,
                              [&](std::string_view report) { reports.emplace_back(report); }));
    EXPECT_FALSE(collector.began());
    EXPECT_EQ(reports, std::vector<std::string>{c.report});
  }
}

// A stream that serves its bytes, then fails to read, as a disk's read error would.
class FailingAfter final : public std::streambuf {
 public:
  explicit FailingAfter(std::string bytes) : bytes_(std::move(bytes)) {}

 protected:
  int_type underflow() override {
    if (served_) throw std::runtime_error("read error");
    served_ = true;
    setg(bytes_.data(), bytes_.data(), bytes_.data() + bytes_.size());
    return traits_type::to_int_type(bytes_[0]);
  }

 private:
  std::string bytes_;
  bool served_ = false;
};

// What a sink is given and what is reported, in the order it comes.
class Events final : public DocumentSink {
 public:
  void begin(DocumentKind) override { events.emplace_back("begin"); }
  void header(std::string_view) override { events.emplace_back("header"); }
  void call(std::string_view, const CallEntry&) override { events.emplace_back("call"); }
  void misfit(std::string_view, std::string_view, std::size_t) override {
    events.emplace_back("misfit");
  }
  void flush() override { events.emplace_back("flush"); }

  std::vector<std::string> events;
};

// A read that fails ends the document where it stands: the calls of the reads before it reach
// the sink, which passes them on, and then the failure is reported, naming the file; the
// document is not one whose paragraphs all fit.
TEST(DocumentReaderTest, ReadThatFailsIsReportedAfterWhatWasReadBefore) {
  const std::string call = callParagraph(kLines[0].line);
  std::string bytes = headerParagraph();
  // More than the reader's first read of 64 KiB, which gives the whole paragraphs in it.
  while (bytes.size() < 70000) bytes += call;
  const std::size_t wholeInFirstRead = (65536 - headerParagraph().size()) / call.size();
  FailingAfter buffer(bytes);
  std::istream input(&buffer);
  Events sink;
  const bool allFit = readDocument(input, "old/VESTIBAR.DOC", sink, [&](std::string_view report) {
    sink.events.push_back("report " + std::string(report));
  });
  EXPECT_FALSE(allFit);
  ASSERT_GE(sink.events.size(), 3u);
  EXPECT_EQ(std::count(sink.events.begin(), sink.events.end(), "call"),
            static_cast<std::ptrdiff_t>(wholeInFirstRead));
  EXPECT_EQ(sink.events[sink.events.size() - 2], "flush");
  EXPECT_EQ(sink.events.back(), "report old/VESTIBAR.DOC: cannot read: " + errnoText(EIO));
}

}  // namespace
}  // namespace vestibar
