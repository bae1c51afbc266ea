// The memory of the built vestibar-view: the summary of many large documents holds their counts,
// not their calls; the page says how large it will be where that is more than a browser opens at
// ease; and a limit on memory ends the view with one line on standard error and status 1, never
// an abort.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "binary_harness.h"
#include "view_binary_fixture.h"

namespace vestibar {
namespace {

namespace fs = std::filesystem;

using binary_test::convert;
using binary_test::countOf;
using binary_test::FileSet;
using binary_test::filesIn;
using binary_test::kMakeSampleLogs;
using binary_test::kView;
using binary_test::readFile;
using binary_test::run;
using binary_test::RunOptions;
using binary_test::RunResult;
using binary_test::TempFolder;
using binary_test::writeFile;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

constexpr std::size_t kLargestCalls = 65534;

// The largest document (32767 calls in each log), converted in `folder` and copied there under
// the names D1.DOC, D2.DOC and so on; the names.
std::vector<std::string> largestDocuments(const TempFolder& folder, int copies) {
  const fs::path logs = folder / "logs";
  fs::create_directory(logs);
  EXPECT_EQ(run(logs, kMakeSampleLogs,
                {"--generation", "2.23", "--voice", "32767", "--fax", "32767", "."})
                .exitStatus,
            0);
  const fs::path document = convert(logs);
  std::vector<std::string> names;
  for (int copy = 1; copy <= copies; ++copy) {
    // Piece by piece: "D" + a number sets off a false restrict warning of GCC's optimiser.
    std::string name = std::to_string(copy);
    name.insert(0, 1, 'D').append(".DOC");
    names.push_back(name);
    fs::copy_file(document, folder / names.back());
  }
  fs::remove_all(logs);
  return names;
}

std::vector<std::string> joined(std::vector<std::string> options,
                                const std::vector<std::string>& names) {
  options.insert(options.end(), names.begin(), names.end());
  return options;
}

// Six of the largest documents are summed up in the memory that one takes: the summary keeps
// counts, not calls (it took some 300 bytes a call). The documents are copies of one, which
// --all counts every copy of.
TEST(BinaryViewMemoryTest, SummaryOfManyLargeDocumentsHoldsCountsNotCalls) {
  if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer holds freed memory back";
  TempFolder folder;
  const std::vector<std::string> names = largestDocuments(folder, 6);
  const RunResult one = run(folder.path(), kView, {"--summary", names.front()});
  const RunResult six = run(folder.path(), kView, joined({"--summary", "--all"}, names));
  ASSERT_EQ(one.exitStatus, 0) << one;
  ASSERT_EQ(six.exitStatus, 0) << six;
  EXPECT_TRUE(six.out.starts_with("Summary of 6 documents:\n")) << six;
  EXPECT_NE(six.out.find("\n393204 calls from "), std::string::npos) << "6 times 65534\n" << six;
  EXPECT_LT(six.peakMemoryKilobytes, one.peakMemoryKilobytes + 4 * 1024)
      << "one document took " << one.peakMemoryKilobytes << " KiB";
}

// Six copies of the largest document read as one archive hold the table that knows their 65534
// calls beside what one document's view holds: 16 bytes a slot, 48 a call at most while the table
// grows (2 to 3 MiB were measured, where the calls themselves would take some 20); and the calls
// are counted, listed and exported once.
TEST(BinaryViewMemoryTest, RepeatsOfSeveralDocumentsCostTheTableOfTheirCallsAlone) {
  if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer holds freed memory back";
  TempFolder folder;
  const std::vector<std::string> names = largestDocuments(folder, 6);
  const long table = static_cast<long>(kLargestCalls * 48 / 1024);
  // The page holds its rows beside, in pieces whose memory the allocator gives back as it likes:
  // its peak moves by megabytes from one run to the next, so only the forms that hold nothing
  // but counts are measured.
  for (const char* form : {"--summary", "--csv"}) {
    SCOPED_TRACE(form);
    const RunResult one = run(folder.path(), kView, {form, names.front()});
    const RunResult six = run(folder.path(), kView, joined({form}, names));
    ASSERT_EQ(one.exitStatus, 0) << one;
    ASSERT_EQ(six.exitStatus, 0) << six;
    EXPECT_LT(six.peakMemoryKilobytes, one.peakMemoryKilobytes + table + 2048)
        << "one document took " << one.peakMemoryKilobytes << " KiB, six "
        << six.peakMemoryKilobytes << " KiB";
    if (std::string_view(form) == "--summary") {
      EXPECT_NE(six.out.find("\n65534 calls from "), std::string::npos) << six;
      EXPECT_NE(six.out.find("\n327670 repeats of earlier documents' calls left out; --all counts "
                             "them.\n"),
                std::string::npos)
          << six;
    } else if (std::string_view(form) == "--csv") {
      EXPECT_EQ(countOf(six.out, "\r\n"), countOf(one.out, "\r\n"));
      EXPECT_EQ(
          six.err,
          "vestibar-view: 327670 repeats of earlier documents' calls left out, so that a call "
          "shows as often as the one document that holds it most often holds it; --all "
          "keeps every copy\n");
    }
  }
}

// The megabytes of a page as the warning gives them: one decimal, of 1048576 bytes.
std::string megabytes(std::size_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / (1 << 20));
  return text;
}

// Three of the largest documents, every copy shown (--all), make a page of some 30 MB, more than
// a browser opens within a couple of seconds: the view says how large, and writes it all the
// same.
TEST(BinaryViewMemoryTest, PageLargerThanABrowserOpensAtEaseIsWrittenWithAWarning) {
  TempFolder folder;
  const std::vector<std::string> names = largestDocuments(folder, 3);
  const RunResult page =
      run(folder.path(), kView, joined({"--html", "--all", "-o", "page.html"}, names));
  EXPECT_EQ(page.exitStatus, 0) << page;
  const std::string html = readFile(folder / "page.html");
  EXPECT_GT(html.size(), 25u << 20);
  EXPECT_EQ(page.err, "vestibar-view: page.html: the page will be " + megabytes(html.size()) +
                          " MB: a browser opens a page of more than 25 MB slowly (--xlsx holds "
                          "so many calls better); it is written all the same\n");
  const std::string_view table = std::string_view(html).substr(html.find("id=\"call-head\""));
  EXPECT_EQ(countOf(table, "</tr>\n"), 3 * kLargestCalls);
  // The rows of the table are held as the page's bytes, the calls not beside them (they took
  // some 300 bytes a call more, and the page was made once more as one string).
  if (!kAddressSanitizer) {
    EXPECT_LT(page.peakMemoryKilobytes, static_cast<long>(html.size() / 1024) + 16 * 1024)
        << "for a page of " << html.size() / 1024 << " KiB";
  }

  // Standard output, a file here: the page is named as such.
  RunOptions redirected;
  redirected.arguments =
      joined({"-c", "exec \"$0\" \"$@\" > shown.html", kView, "--html", "--all"}, names);
  const RunResult shown = runIn(folder.path(), "/bin/sh", redirected);
  EXPECT_EQ(shown.exitStatus, 0);
  EXPECT_EQ(readFile(folder / "shown.html"), html);
  EXPECT_EQ(shown.err, "vestibar-view: the page will be " + megabytes(html.size()) +
                           " MB: a browser opens a page of more than 25 MB slowly (--xlsx holds "
                           "so many calls better); it is written all the same\n");
}

// Under a limit on memory (ulimit -v) that the page of six large documents, every copy shown, does
// not fit in, the view ends with one line and status 1, the page that stood under the name of -o
// whole; the summary of the same documents fits.
TEST(BinaryViewMemoryTest, MemoryThatRunsOutEndsTheViewWithOneLineNeverAnAbort) {
  if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer needs an address space of its own";
  TempFolder folder;
  const std::vector<std::string> names = largestDocuments(folder, 6);
  writeFile(folder / "page.html", "the old page");
  const FileSet before = filesIn(folder.path());
  RunOptions limited;
  limited.memoryLimit = 48u << 20;
  limited.arguments = joined({"--html", "--all", "-o", "page.html"}, names);
  const RunResult page = runIn(folder.path(), kView, limited);
  EXPECT_EQ(page.signal, 0) << page;
  EXPECT_EQ(page.exitStatus, 1) << page;
  EXPECT_EQ(page.err, "vestibar-view: not enough memory\n");
  EXPECT_EQ(filesIn(folder.path()), before);

  limited.arguments = joined({"--summary", "--all"}, names);
  const RunResult summary = runIn(folder.path(), kView, limited);
  EXPECT_EQ(summary.exitStatus, 0) << summary;
  EXPECT_EQ(summary.err, "");
}

}  // namespace
}  // namespace vestibar
