/*
 * Runs COPY and SORT command lines on real files in a temporary folder of each test's own and
 * compares the bytes left there. Failing lines go through failureOf, which gives the failure's
 * message, or "no failure" where the command went through, so the expected texts pin the wording.
 * Several tests also check that a refused command left no output behind.
 */
#include "host/command_interpreter.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "host/fatal_error.h"
#include "host/files.h"
#include "host/test_folder.h"

namespace vestibar {
namespace {

using testing::failureOf;
using testing::readBytes;
using testing::TempFolder;
using testing::writeBytes;

// The bytes of a literal, NULs included.
template <std::size_t N>
std::string bytes(const char (&text)[N]) {
  // N counts the literal's closing NUL, so one is taken off. The explicit length keeps what
  // follows an inner NUL, where a string made from the pointer alone would end.
  return std::string(text, N - 1);
}

// Ten bytes that a copy through C strings or text mode could cut short or change: NULs, 0x1A, a
// lone CR and 0xFF among them.
const std::string kLogBytes = bytes("\x10\x00\x1A\r\n\r\x0B\xFF\x00\x1A");

TEST(CopyCommandTest, CopiesEveryByteOverTheOldDestination) {
  TempFolder folder;
  const std::string bytes = kLogBytes + std::string(300000, '\xC4') + kLogBytes;
  writeBytes(folder / "VESTIBAR.DOC", bytes);
  // Longer than the 300,020 bytes copied over it, so a copy that failed to shorten the old file
  // would leave some of its o's at the end.
  writeBytes(folder / "VESTIBAR.SIK", std::string(400000, 'o'));

  runCommand("COPY VESTIBAR.DOC VESTIBAR.SIK > NUL", folder.path());
  EXPECT_EQ(readBytes(folder / "VESTIBAR.SIK"), bytes);
  EXPECT_EQ(readBytes(folder / "VESTIBAR.DOC"), bytes);

  runCommand("COPY VORNVM.LOG KESTAL.LOG > NUL", folder.path());  // both missing
  EXPECT_FALSE(std::filesystem::exists(folder / "KESTAL.LOG"));
}

TEST(CopyCommandTest, MissingSourceLeavesTheDestinationAsItWas) {
  TempFolder folder;
  writeBytes(folder / "KESTAL.LOG", kLogBytes);
  runCommand("COPY VORNVM.LOG KESTAL.LOG > NUL", folder.path());
  EXPECT_EQ(readBytes(folder / "KESTAL.LOG"), kLogBytes);
}

TEST(CopyCommandTest, CopyOntoItselfKeepsTheBytes) {
  TempFolder folder;
  writeBytes(folder / "VORNVM.LOG", kLogBytes);
  runCommand("COPY VORNVM.LOG VORNVM.LOG > NUL", folder.path());
  EXPECT_EQ(readBytes(folder / "VORNVM.LOG"), kLogBytes);
}

TEST(CopyCommandTest, SourceThatCannotBeCopiedIsAFailure) {
  TempFolder folder;
  writeBytes(folder / "VESTIBAR.DOC", kLogBytes);
  std::filesystem::create_directory(folder / "VESTIBAR.SIK");
  std::filesystem::create_directory(folder / "VORNVM.LOG");
  EXPECT_EQ(failureOf([&] { runCommand("COPY VESTIBAR.DOC VESTIBAR.SIK > NUL", folder.path()); }),
            "VESTIBAR.SIK: cannot create: Is a directory");
  EXPECT_EQ(failureOf([&] { runCommand("COPY VORNVM.LOG KESTAL.LOG > NUL", folder.path()); }),
            "VORNVM.LOG: cannot open for reading: Is a directory");
  // The source must fail to open before anything is made under the destination's name.
  EXPECT_FALSE(std::filesystem::exists(folder / "KESTAL.LOG"));
}

TEST(RunCommandTest, TakesBlanksAndLetterCaseAsTheCommandInterpreterDoes) {
  TempFolder folder;
  writeBytes(folder / "A.LOG", "b\ra\r");
  runCommand("  copy   A.LOG  B.LOG >  nul ", folder.path());
  EXPECT_EQ(readBytes(folder / "B.LOG"), "b\ra\r");
  // Tabs part words as blanks do. The lone CRs of A.LOG end its lines for the sort, which writes
  // CR LF after each; the copy above keeps them as they are.
  runCommand("Sort\t<\tA.LOG > C.LOG", folder.path());
  EXPECT_EQ(readBytes(folder / "C.LOG"), "a\r\nb\r\n");
}

TEST(RunCommandTest, LineOverTheLongestIsAFailure) {
  TempFolder folder;
  const std::string head = "COPY ";
  const std::string tail = " VESTIBAR.SIK > NUL";
  // The head takes 5 characters and the tail 19, which leaves a name of 100 D's to reach 124.
  const std::string longest =
      head + std::string(kMaxCommandLine - head.size() - tail.size(), 'D') + tail;
  ASSERT_EQ(longest.size(), 124u);
  // No file has that long name, and a missing source is no failure, so only the length of the line
  // is tested here.
  EXPECT_EQ(failureOf([&] { runCommand(longest, folder.path()); }), "no failure");
  // One D more, 101 in all, makes 125 characters. The length is checked before the line is split
  // into words.
  const std::string longer =
      head + std::string(longest.size() - head.size() - tail.size() + 1, 'D') + tail;
  EXPECT_EQ(failureOf([&] { runCommand(longer, folder.path()); }),
            "command line longer than 124 characters: " + longer);
}

TEST(RunCommandTest, AnyOtherCommandOrFormIsAFailure) {
  TempFolder folder;
  writeBytes(folder / "A", "x\r");
  // Each line misses one of the two five-word forms: too few or too many words, another command,
  // or a sign out of place. ">NUL" without a blank is a single word, so that line has four; "COPY
  // A B > A" has five, but its last is not NUL.
  const std::vector<std::string> lines = {
      "",
      "DEL A",
      "COPY A B",
      "COPY A B > A",
      "COPY A B >NUL",
      "COPY A B > NUL C",
      "XCOPY A B > NUL",
      "SORT A > B",
      "SORT < A",
      "SORT < A > B C",
      "SORT > B < A",
      "SORT /R < A > B",
  };
  for (const std::string& line : lines) {
    EXPECT_EQ(failureOf([&] { runCommand(line, folder.path()); }), "unknown command line: " + line)
        << line;
  }
  EXPECT_FALSE(std::filesystem::exists(folder / "B"));
}

TEST(RunCommandTest, FileNamesOutsideTheFolderAreAFailure) {
  TempFolder folder;
  std::filesystem::create_directory(folder / "SUB");
  writeBytes(folder / "SUB" / "A", "x\r");
  writeBytes(folder / "A", "x\r");
  struct Case {
    std::string line;
    std::string name;
  };
  // A and SUB/A both exist, so a failure here comes from the name and not from a missing file. An
  // absolute name matters most: joining it to the folder's path would drop the folder altogether.
  const std::vector<Case> cases = {
      {"COPY SUB/A B > NUL", "SUB/A"}, {"COPY A SUB/B > NUL", "SUB/B"},
      {"COPY ../A B > NUL", "../A"},   {"COPY /etc/passwd B > NUL", "/etc/passwd"},
      {"SORT < . > B", "."},           {"SORT < A > ..", ".."},
      {"SORT < A > SUB/B", "SUB/B"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(failureOf([&] { runCommand(c.line, folder.path()); }),
              c.name + ": not a plain file name in the command line: " + c.line)
        << c.line;
  }
  EXPECT_FALSE(std::filesystem::exists(folder / "B"));
  EXPECT_FALSE(std::filesystem::exists(folder / "SUB" / "B"));
}

TEST(SortCommandTest, SortsTheInputIntoTheOutputAndLeavesTheInput) {
  TempFolder folder;
  // The literals break off after \xFF because a hex escape takes in every hex digit that follows:
  // \xFF09 would be read as one number, too large for a char.
  const std::string input =
      "1995-03-14\xFF"
      "09:05:00 b\r\n1995-03-14\xFF"
      "09:04:00 a\r\n";
  writeBytes(folder / "VESTIBAR.DOC", input);
  writeBytes(folder / "VESTIBAR.TMP", std::string(5000, 'o'));
  runCommand("SORT < VESTIBAR.DOC > VESTIBAR.TMP", folder.path());
  EXPECT_EQ(readBytes(folder / "VESTIBAR.TMP"),
            "1995-03-14\xFF"
            "09:04:00 a\r\n1995-03-14\xFF"
            "09:05:00 b\r\n");
  EXPECT_EQ(readBytes(folder / "VESTIBAR.DOC"), input);

  // Input and output are now one file, which creating the output empties. The lines survive only
  // because sortFile reads them all into memory first.
  runCommand("SORT < VESTIBAR.DOC > VESTIBAR.DOC", folder.path());
  EXPECT_EQ(readBytes(folder / "VESTIBAR.DOC"), readBytes(folder / "VESTIBAR.TMP"));
}

// A file the caller made is read only while it is the very file it made; the command tells the
// caller which file it made as its output.
TEST(SortCommandTest, ReadsAFileTheCallerMadeOnlyWhileItIsThatFile) {
  TempFolder folder;
  writeBytes(folder / "VESTIBAR.DOC", "b\r\na\r\n");
  // The identity is taken while the file is in place, as a caller does for a file it has just
  // made.
  MadeFiles made{{"VESTIBAR.DOC", factsOf(folder / "VESTIBAR.DOC").identity}};
  runCommand("SORT < VESTIBAR.DOC > VESTIBAR.TMP", folder.path(), made);
  EXPECT_EQ(readBytes(folder / "VESTIBAR.TMP"), "a\r\nb\r\n");
  EXPECT_EQ(made.at("VESTIBAR.TMP"), factsOf(folder / "VESTIBAR.TMP").identity);

  // Another program puts a file of its own under the name, as a rename does.
  writeBytes(folder / "OTHER", "lines of another file\r\n");
  // The name stays the same but now leads to a different file, so the identity kept in made no
  // longer fits.
  std::filesystem::rename(folder / "OTHER", folder / "VESTIBAR.DOC");
  // Takes away the first sort's output, so that its absence at the end shows the refusal came
  // before the output was created.
  std::filesystem::remove(folder / "VESTIBAR.TMP");
  // rfind from position 0 gives 0 only where the message begins with this text; what follows it is
  // left open.
  EXPECT_EQ(
      failureOf([&] {
        runCommand("SORT < VESTIBAR.DOC > VESTIBAR.TMP", folder.path(), made);
      }).rfind("VESTIBAR.DOC: another file was put under this name while the run was going on", 0),
      0u);
  EXPECT_FALSE(std::filesystem::exists(folder / "VESTIBAR.TMP"));
}

TEST(SortCommandTest, MissingInputIsAFailure) {
  TempFolder folder;
  EXPECT_EQ(failureOf([&] { runCommand("SORT < VESTIBAR.DOC > VESTIBAR.TMP", folder.path()); }),
            "VESTIBAR.DOC: cannot open for reading: No such file or directory");
  // The input is opened before the output is created, so a missing input leaves no empty file.
  EXPECT_FALSE(std::filesystem::exists(folder / "VESTIBAR.TMP"));
}

}  // namespace
}  // namespace vestibar
