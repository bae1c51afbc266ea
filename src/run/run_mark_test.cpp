#include "run/run_mark.h"

#include <gtest/gtest.h>

#include <string>

#include "run/run_fixture.h"

namespace vestibar {
namespace {

using testing::TempFolder;

const std::string kFirstLine =
    "VESTIBAR.RUN: a vestibar run began to change these files and did not finish\r\n";

// What an earlier run's mark says of VESTIBAR.DOC as it stands, read from `mark`.
RunMark::Left documentAsMarked(const TempFolder& folder, const std::string& mark) {
  folder.write("VESTIBAR.RUN", mark);
  const FileTable files(folder.path());
  const RunMark earlier(files);
  return earlier.leftover(Slot::kDocument, factsOf(folder / "VESTIBAR.DOC"));
}

// A line names a file only when it is whole: the last line of a mark that a failed write cut
// short, before its line end, names nothing, and so does a first line cut short.
TEST(RunMarkTest, OnlyWholeLinesNameFiles) {
  TempFolder folder;
  folder.write("VESTIBAR.DOC", "lines");
  const std::string named = "VESTIBAR.DOC " + factsOf(folder / "VESTIBAR.DOC").identity;
  EXPECT_EQ(documentAsMarked(folder, kFirstLine + named + "\r\n"), RunMark::Left::kThisFile);
  EXPECT_EQ(documentAsMarked(folder, kFirstLine + named), RunMark::Left::kNotNamed);
  EXPECT_EQ(documentAsMarked(folder, kFirstLine.substr(0, 20)), RunMark::Left::kNotNamed);
  EXPECT_EQ(documentAsMarked(folder, ""), RunMark::Left::kNotNamed);
}

// A new mark keeps what the earlier one said only of the files that stand as that run left them:
// a file changed or gone since is not named again.
TEST(RunMarkTest, NewMarkCarriesOverOnlyWhatStillStandsAsItWasLeft) {
  TempFolder folder;
  folder.write("VESTIBAR.DOC", "record lines");
  folder.write("KESTAL.LOG", "a working copy");
  const FileFacts document = factsOf(folder / "VESTIBAR.DOC");
  const FileFacts copy = factsOf(folder / "KESTAL.LOG");
  folder.write("VESTIBAR.RUN", kFirstLine + "VESTIBAR.DOC " + document.identity + "\r\n" +
                                   "KESTAL.LOG " + copy.identity + " complete " + copy.changed +
                                   "\r\n" + "VORN.LOG 1.2:3\r\n");
  testing::writeBytes(folder / "KESTAL.LOG", "written over since");
  const FileTable files(folder.path());
  RunMark mark(files);
  mark.begin(0);
  EXPECT_EQ(folder.read("VESTIBAR.RUN"), kFirstLine + "VESTIBAR.DOC " + document.identity + "\r\n");
  mark.remove();
  EXPECT_FALSE(folder.has("VESTIBAR.RUN"));
}

}  // namespace
}  // namespace vestibar
