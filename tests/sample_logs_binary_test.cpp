// Runs the built vestibar-sample-logs: what it says of bad arguments, help and version, and that
// the logs it writes are the counts asked for, the same every time, and convert cleanly.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "binary_harness.h"
#include "logs/layout_a.h"
#include "logs/layout_b.h"
#include "logs/log_encoding.h"

namespace vestibar::binary_test {
namespace {

// Every test runs the sample tool in a fresh temporary folder and judges it by its exit status,
// its two output streams and the files it leaves. The first three tests stay with the tool itself:
// refusals, help and version, and a folder that cannot be made. The last two also run the
// converter on the logs written, and set the paragraphs of its document against the record counts.
// headerCount takes those counts from the log headers and paragraphsOf cuts the document up, so a
// record lost on the way shows as a difference.
std::uint16_t headerCount(std::string_view log, std::size_t countOffset) {
  // The low byte comes first: the bytes 2C 01 give 0x2C + 0x01 * 256 = 300. Without the casts a
  // byte from 0x80 up would turn negative where char is signed and spoil the other half. Nothing
  // is checked here, so the caller makes sure that the log reaches past countOffset + 1.
  return static_cast<std::uint16_t>(static_cast<unsigned char>(log[countOffset]) |
                                    static_cast<unsigned char>(log[countOffset + 1]) << 8);
}

// The record paragraphs of a final document, each without its CR LF.
std::vector<std::string> paragraphsOf(std::string_view document) {
  std::vector<std::string> result;
  // The header is skipped by its length alone, so callers check first that it is there. A document
  // no longer than the header gives no paragraphs.
  std::size_t start = kHeaderParagraph.size();
  while (start < document.size()) {
    const std::size_t end = document.find("\r\n", start);
    // With no CR LF left, end is npos and the length is larger than what remains, so substr takes
    // the rest of the text as the last paragraph.
    result.emplace_back(document.substr(start, end - start));
    // npos + 2 would wrap round to 1 and the loop would never end, hence the case of its own. A
    // document that ends in CR LF leaves start at its size, so no empty paragraph follows the last
    // one.
    start = end == std::string_view::npos ? document.size() : end + 2;
  }
  return result;
}

TEST(BinarySampleLogsTest, BadArgumentsAreNamedBeforeTheUsageAndWriteNothing) {
  struct Case {
    std::vector<std::string> arguments;
    std::string report;
  };
  // The counts lie just outside what is accepted: 32768 is one too many, and 20000 with 20000
  // passes for each option alone but makes 40000 together. 12x shows that a number with anything
  // behind it is refused whole.
  const std::vector<Case> cases = {
      {{}, "--generation is missing"},
      {{"logs"}, "--generation is missing"},
      {{"--generation", "2.24", "logs"}, "--generation is 2.23 or 3.00, not \"2.24\""},
      {{"--generation", "2.23"}, "FOLDER is missing"},
      {{"--generation"}, "--generation needs a value"},
      {{"--generation", "2.23", "logs", "--seed"}, "--seed needs a value"},
      {{"--generation", "2.23", "--fax-in", "3", "logs"},
       "--fax-in and --fax-out belong to generation 3.00; 2.23 has --fax"},
      {{"--generation", "3.00", "--fax", "3", "logs"},
       "--fax belongs to generation 2.23; 3.00 has --fax-in and --fax-out"},
      {{"--generation", "2.23", "--voice", "32768", "logs"},
       "--voice takes a count from 0 to 32767, not \"32768\""},
      {{"--generation", "2.23", "--voice", "-1", "logs"},
       "--voice takes a count from 0 to 32767, not \"-1\""},
      {{"--generation", "2.23", "--voice", "12x", "logs"},
       "--voice takes a count from 0 to 32767, not \"12x\""},
      {{"--generation", "3.00", "--fax-in", "20000", "--fax-out", "20000", "logs"},
       "--fax-in and --fax-out together may give at most 32767 records"},
      {{"--generation", "2.23", "logs", "more"}, "only one FOLDER may be given"},
  };
  // An option the tool does not know is answered as GNU programs answer it, without the usage.
  const std::vector<Case> unknownOptions = {
      {{"--foo"}, "unknown option '--foo'; see vestibar-sample-logs --help"},
      {{"--generation", "2.23", "--colour", "red", "logs"},
       "unknown option '--colour'; see vestibar-sample-logs --help"},
      {{"-x", "--generation", "2.23", "logs"},
       "unknown option '-x'; see vestibar-sample-logs --help"},
      {{"--Version"}, "unknown option '--Version'; see vestibar-sample-logs --help"},
      {{"--hlep\x1B[2J"}, "unknown option '--hlep\\033[2J'; see vestibar-sample-logs --help"},
  };
  for (const Case& c : unknownOptions) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    TempFolder folder;
    const RunResult result = makeSampleLogs(folder.path(), c.arguments);
    EXPECT_EQ(result.exitStatus, 2) << result;
    // The whole of standard error is compared, so a usage after the report would fail here. In the
    // last case the escape byte has to come back as a backslash and the digits 033, not as a raw
    // byte that a terminal would act on.
    EXPECT_EQ(result.err, "vestibar-sample-logs: " + c.report + "\n") << result;
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(fs::is_empty(folder.path()));
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    TempFolder folder;
    const RunResult result = makeSampleLogs(folder.path(), c.arguments);
    EXPECT_EQ(result.exitStatus, 2) << result;
    EXPECT_EQ(firstLine(result.err), "vestibar-sample-logs: " + c.report) << result;
    // The line feed before the word makes sure that the usage starts a line of its own after the
    // report.
    EXPECT_NE(result.err.find("\nusage: vestibar-sample-logs "), std::string::npos) << result;
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(fs::is_empty(folder.path()));
  }
}

// --help (or -h, or /? and /h) and --version answer on standard output, wherever they stand
// among the options, and write no log; the version is that of the other two programs.
TEST(BinarySampleLogsTest, HelpAndVersionAnswerOnStandardOutputAndWriteNothing) {
  TempFolder versions;
  RunOptions askForVersion;
  askForVersion.arguments = {"--version"};
  const std::string vestibarVersion = runIn(versions.path(), kVestibar, askForVersion).out;
  const std::string viewVersion = runIn(versions.path(), kView, askForVersion).out;
  // Takes what follows the last space together with the line feed, as 2.00 and its line end from
  // VESTIBAR 2.00, so the comparison with the tool's output below adds no line feed.
  const std::string number = vestibarVersion.substr(vestibarVersion.rfind(' ') + 1);
  ASSERT_EQ(viewVersion.substr(viewVersion.rfind(' ') + 1), number);

  // Some of these lack --generation or FOLDER, which is an error otherwise; the request for help
  // has to win over it.
  const std::vector<std::vector<std::string>> helpRequests = {
      {"--help"},
      {"-h"},
      {"/?"},
      {"/h"},
      {"/H"},
      {"--generation", "2.23", "--help", "logs"},
      {"--voice", "3", "-h"},
      {"--generation", "3.00", "logs", "/?"}};
  const std::vector<std::vector<std::string>> versionRequests = {
      {"--version"}, {"--generation", "3.00", "logs", "--version"}};
  for (const bool version : {false, true}) {
    for (const auto& arguments : version ? versionRequests : helpRequests) {
      SCOPED_TRACE(::testing::PrintToString(arguments));
      TempFolder folder;
      const RunResult result = makeSampleLogs(folder.path(), arguments);
      EXPECT_EQ(result.exitStatus, 0) << result;
      EXPECT_EQ(result.err, "");
      EXPECT_TRUE(fs::is_empty(folder.path()));
      if (version) {
        EXPECT_EQ(result.out, "vestibar-sample-logs " + number);
        continue;
      }
      // rfind from position 0 can match only at the very start, so this asks whether the text
      // begins with the usage.
      EXPECT_EQ(result.out.rfind("usage: vestibar-sample-logs --generation 2.23|3.00 ", 0), 0u)
          << result;
      for (const char* option : {"--voice N", "--fax N", "--fax-in N", "--fax-out N", "--seed S",
                                 "--help", "--version"}) {
        EXPECT_NE(result.out.find(option), std::string::npos) << option;
      }
      // Within 80 columns.
      for (std::size_t start = 0; start < result.out.size();) {
        const std::size_t end = result.out.find('\n', start);
        const std::string line = result.out.substr(start, end - start);
        EXPECT_LE(line.size(), 80u) << line;
        // The help has to end in a line feed: start then reaches the size and the loop stops.
        start = end + 1;
      }
    }
  }
}

TEST(BinarySampleLogsTest, AFolderThatCannotBeMadeIsReportedByName) {
  TempFolder folder;
  // A plain file holds the name that would have to be a folder, so making plain/logs fails
  // whatever rights the user has.
  writeFile(folder / "plain", "a file, not a folder");
  const RunResult result = makeSampleLogs(folder.path(), {"--generation", "2.23", "plain/logs"});
  // Status 1 sets a failure while working apart from the 2 of bad arguments.
  EXPECT_EQ(result.exitStatus, 1) << result;
  EXPECT_EQ(lineCount(result.err), 1u) << result;
  EXPECT_NE(result.err.find("plain/logs"), std::string::npos) << result;
}

TEST(BinarySampleLogsTest, DefaultSetsConvertToSortedDocumentsOfEveryCall) {
  struct Case {
    const char* generation;
    // The offset goes with each name because the two layouts have their own constant for where the
    // header keeps its count.
    std::vector<std::pair<std::string, std::size_t>> logsAndCountOffsets;
  };
  const std::vector<Case> cases = {
      {"2.23", {{"KESTAL.LOG", layout_a::kCountOffset}, {"VORN.LOG", layout_b::kCountOffset}}},
      {"3.00",
       {{"VORNIN.LOG", layout_b::kCountOffset},
        {"VORNOUT.LOG", layout_b::kCountOffset},
        {"VORNVM.LOG", layout_b::kCountOffset}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.generation);
    TempFolder folder;
    const RunResult made = makeSampleLogs(folder.path(), {"--generation", c.generation, "logs"});
    ASSERT_EQ(made.exitStatus, 0) << made;
    const fs::path logs = folder / "logs";
    std::vector<std::string> expectedNames;
    std::size_t calls = 0;
    for (const auto& [name, countOffset] : c.logsAndCountOffsets) {
      expectedNames.push_back(name);
      const std::string log = readFile(logs / name);
      // An assertion, as headerCount below reads the header bytes unchecked.
      ASSERT_GE(log.size(), 16u) << name;
      EXPECT_GT(headerCount(log, countOffset), 1u) << name << " holds several calls";
      calls += headerCount(log, countOffset);
    }
    // Listed before the converter runs, since that writes its document into the same folder.
    const FileSet written = filesIn(logs);
    EXPECT_EQ(namesOf(written), expectedNames);

    const RunResult run = runIn(logs, kVestibar, {});
    EXPECT_EQ(run.exitStatus, 0) << run;
    EXPECT_EQ(run.out.find("Can't find"), std::string::npos) << run;
    const std::string doc = readFile(logs / "VESTIBAR.DOC");
    ASSERT_EQ(doc.substr(0, kHeaderParagraph.size()), kHeaderParagraph);
    const std::vector<std::string> paragraphs = paragraphsOf(doc);
    EXPECT_EQ(paragraphs.size(), calls);
    // The first 19 characters are the date (10), a space and the start time (8). With the year
    // first and fixed widths, comparing them as text compares them in time; equal starts are
    // allowed.
    for (std::size_t i = 1; i < paragraphs.size(); ++i) {
      EXPECT_LE(paragraphs[i - 1].substr(0, 19), paragraphs[i].substr(0, 19))
          << "paragraph " << i << " is in time order";
    }
    // Some calls failed, some were voice calls, some share their start with another call.
    EXPECT_NE(doc.find("-BUSY"), std::string::npos);
    EXPECT_NE(doc.find("V-OK"), std::string::npos);
    std::size_t sameStart = 0;
    for (std::size_t i = 1; i < paragraphs.size(); ++i) {
      // Neighbours are enough, because sorting puts equal starts side by side. Three calls with
      // one start count as two.
      if (paragraphs[i - 1].substr(0, 19) == paragraphs[i].substr(0, 19)) ++sameStart;
    }
    EXPECT_GT(sameStart, 0u);
  }
}

TEST(BinarySampleLogsTest, CountsGiveThatManyRecordsTheSameEveryTime) {
  TempFolder folder;
  // FOLDER is left out here, so that each run below can add its own.
  const std::vector<std::string> arguments = {"--generation", "3.00", "--voice",   "7",
                                              "--fax-in",     "300",  "--fax-out", "0"};
  auto first = arguments;
  first.push_back("first");
  auto second = arguments;
  second.push_back("second");
  auto reseeded = arguments;
  reseeded.insert(reseeded.end(), {"--seed", "5", "reseeded"});
  for (const auto* run : {&first, &second, &reseeded}) {
    const RunResult made = makeSampleLogs(folder.path(), *run);
    ASSERT_EQ(made.exitStatus, 0) << made;
  }
  const FileSet logs = filesIn(folder / "first");
  // A log is a header of 16 bytes and 245 bytes for each record: 7 records make 1731 bytes, and
  // the 300 below make 73516.
  EXPECT_EQ(logs.at("VORNVM.LOG").size(), 16u + 7 * 245);
  EXPECT_EQ(logs.at("VORNIN.LOG").size(), 16u + 300 * 245);
  // A count of 0 still writes the log, as a header alone.
  EXPECT_EQ(logs.at("VORNOUT.LOG"), encodeLayoutBHeader(0));
  // 300 does not fit in one byte, so this checks the high byte of the count too.
  EXPECT_EQ(headerCount(logs.at("VORNIN.LOG"), layout_b::kCountOffset), 300u);
  EXPECT_EQ(filesIn(folder / "second"), logs) << "the same arguments give the same bytes";
  // Compared on a log with records: one without any has nothing for a seed to change.
  EXPECT_NE(filesIn(folder / "reseeded").at("VORNIN.LOG"), logs.at("VORNIN.LOG"));

  const RunResult run = runIn(folder / "first", kVestibar, {});
  EXPECT_EQ(run.exitStatus, 0) << run;
  const std::vector<std::string> paragraphs = paragraphsOf(readFile(folder / "first/VESTIBAR.DOC"));
  // 7 voice records, 300 from --fax-in and 0 from --fax-out.
  EXPECT_EQ(paragraphs.size(), 307u);
  // Spread over years, so the sort has work to do.
  EXPECT_NE(paragraphs.front().substr(0, 4), paragraphs.back().substr(0, 4));
}

}  // namespace
}  // namespace vestibar::binary_test
