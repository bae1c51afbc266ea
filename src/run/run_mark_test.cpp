#include "run/run_mark.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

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

std::string completeLine(const char* name, const FileFacts& facts) {
  return std::string(name) + " " + facts.identity.text() + " complete " + facts.changed + " " +
         std::to_string(facts.size) + "\r\n";
}

// A line names a file only when it is whole and of a form the mark's lines have: the last line
// of a mark that a failed write cut short, before its line end, names nothing, and so do a first
// line cut short and a line of another form.
TEST(RunMarkTest, OnlyWholeLinesOfTheMarksFormsNameFiles) {
  TempFolder folder;
  folder.write("VESTIBAR.DOC", "lines");
  const FileFacts document = factsOf(folder / "VESTIBAR.DOC");
  const std::string named = "VESTIBAR.DOC " + document.identity.text();
  EXPECT_EQ(documentAsMarked(folder, kFirstLine + named + "\r\n"), RunMark::Left::kThisFile);
  EXPECT_EQ(documentAsMarked(folder, kFirstLine + named), RunMark::Left::kNotNamed);
  EXPECT_EQ(documentAsMarked(folder, kFirstLine.substr(0, 20)), RunMark::Left::kNotNamed);
  EXPECT_EQ(documentAsMarked(folder, ""), RunMark::Left::kNotNamed);
  EXPECT_EQ(documentAsMarked(folder, kFirstLine + named + " complete " + document.changed + "\r\n"),
            RunMark::Left::kNotNamed)
      << "a complete note without the size";
  EXPECT_EQ(documentAsMarked(folder, kFirstLine + named + " from VORNIN.LOG x\r\n"),
            RunMark::Left::kNotNamed);
  EXPECT_EQ(documentAsMarked(folder, kFirstLine + named + " \r\n"), RunMark::Left::kNotNamed)
      << "a blank at the line's end";
}

// A run after an unfinished one names its own files beside those the earlier mark named: each
// file a line names is one a run made.
TEST(RunMarkTest, ANameStandsForEveryFileItsLinesName) {
  TempFolder folder;
  // All three stand at once, so that no file number is given again (Windows gives a deleted
  // file's number to the next file made).
  folder.write("VESTIBAR.DOC", "the first run's lines");
  folder.write("second", "the second run's lines");
  folder.write("third", "a file of the user's");
  const FileFacts first = factsOf(folder / "VESTIBAR.DOC");
  const FileFacts second = factsOf(folder / "second");
  const std::string mark = kFirstLine + "VESTIBAR.DOC " + first.identity.text() + "\r\n" +
                           "VESTIBAR.DOC " + second.identity.text() + "\r\n";
  EXPECT_EQ(documentAsMarked(folder, mark), RunMark::Left::kThisFile);
  std::filesystem::rename(folder / "second", folder / "VESTIBAR.DOC");
  EXPECT_EQ(documentAsMarked(folder, mark), RunMark::Left::kThisFile);
  std::filesystem::rename(folder / "third", folder / "VESTIBAR.DOC");
  EXPECT_EQ(documentAsMarked(folder, mark), RunMark::Left::kAnotherFile);
}

// Noted complete, a file is the run's as it was left: of that size, changed at that time. Written
// over in place (as cp does), it is the same file changed since.
TEST(RunMarkTest, ACompleteFileIsKnownByItsSizeAndChangeTimeToo) {
  TempFolder folder;
  folder.write("KESTAL.LOG", "a working copy");
  const FileFacts copy = factsOf(folder / "KESTAL.LOG");
  folder.write("VORNVM.LOG", "the voice-mail log");
  folder.write("VESTIBAR.RUN", kFirstLine + "KESTAL.LOG " + copy.identity.text() + "\r\n" +
                                   "KESTAL.LOG " + copy.identity.text() + " from VORNVM.LOG 14\r\n" +
                                   completeLine("KESTAL.LOG", copy));
  const FileTable files(folder.path());
  {
    const RunMark mark(files);
    EXPECT_EQ(mark.leftover(Slot::kVoiceLog, copy), RunMark::Left::kThisFile);
    const RunMark::Made* made = mark.madeFile(Slot::kVoiceLog, copy);
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(made->sources.size(), 1u);
    EXPECT_EQ(made->sources.front().log, "VORNVM.LOG");
    EXPECT_EQ(made->sources.front().size, 14);
    ASSERT_TRUE(made->completed);
    EXPECT_TRUE(isAsLeft(*made->completed, copy));
  }
  testing::writeBytes(folder / "KESTAL.LOG", "a log copied in");
  const FileFacts written = factsOf(folder / "KESTAL.LOG");
  ASSERT_EQ(written.identity, copy.identity) << "written over in place";
  const RunMark mark(files);
  EXPECT_EQ(mark.leftover(Slot::kVoiceLog, written), RunMark::Left::kChangedSince);
  EXPECT_NE(mark.madeFile(Slot::kVoiceLog, written), nullptr);
}

// A new mark keeps every line of the earlier one whose file still stands where that run made it,
// changed since or not, so that nothing it covered goes unnamed before it is gone; a file gone
// since is not named again.
TEST(RunMarkTest, NewMarkCarriesOverEveryFileThatStillStands) {
  TempFolder folder;
  folder.write("VESTIBAR.DOC", "record lines");
  folder.write("KESTAL.LOG", "a working copy");
  const FileFacts document = factsOf(folder / "VESTIBAR.DOC");
  const FileFacts copy = factsOf(folder / "KESTAL.LOG");
  const std::string copyLines = "KESTAL.LOG " + copy.identity.text() + "\r\n" + "KESTAL.LOG " +
                                copy.identity.text() + " from VORNVM.LOG 14\r\n" +
                                completeLine("KESTAL.LOG", copy);
  const std::string documentLine = "VESTIBAR.DOC " + document.identity.text() + "\r\n";
  folder.write("VESTIBAR.RUN", kFirstLine + documentLine + copyLines + "VORN.LOG 1.2:3\r\n");
  testing::writeBytes(folder / "KESTAL.LOG", "written over since");
  const FileTable files(folder.path());
  RunMark mark(files);
  mark.begin(0);
  EXPECT_EQ(folder.read("VESTIBAR.RUN"), kFirstLine + copyLines + documentLine);
  EXPECT_FALSE(folder.has("VESTIBAR.TMP")) << "the new mark took the earlier one's place";
  mark.remove();
  EXPECT_FALSE(folder.has("VESTIBAR.RUN"));
}

// What a run left of a mark it was making (under the name of its scratch file) is known by its
// first bytes.
TEST(RunMarkTest, TheBeginningOfAMarkIsKnownAsOne) {
  EXPECT_TRUE(RunMark::beginsAMark(""));
  EXPECT_TRUE(RunMark::beginsAMark(kFirstLine.substr(0, 30)));
  EXPECT_TRUE(RunMark::beginsAMark(kFirstLine + "VESTIBAR.DOC 1"));
  EXPECT_TRUE(RunMark::beginsAMark(std::string(128, '\0'))) << "bytes that a power loss lost";
  EXPECT_TRUE(RunMark::beginsAMark(kFirstLine.substr(0, 12) + std::string(100, '\0')));
  EXPECT_FALSE(RunMark::beginsAMark(std::string(12, '\0') + kFirstLine.substr(12)))
      << "lost bytes come at the end";
  EXPECT_FALSE(RunMark::beginsAMark("2001-01-01\xFF"
                                    "00:00:00"));
  EXPECT_FALSE(RunMark::beginsAMark("vestibar.run: a vestibar run"));
}

}  // namespace
}  // namespace vestibar
