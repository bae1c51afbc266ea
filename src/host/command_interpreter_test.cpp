#include "host/command_interpreter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "host/fatal_error.h"
#include "host/streams.h"
#include "host/test_folder.h"

namespace vestibar {
namespace {

using testing::failureOf;
using testing::readBytes;
using testing::TempFolder;
using testing::writeBytes;

std::string sorted(std::string_view text) {
  StringSink sink;
  sortLines(text, sink);
  return sink.bytes();
}

// The bytes of a literal, NULs included.
template <std::size_t N>
std::string bytes(const char (&text)[N]) {
  return std::string(text, N - 1);
}

const std::string kLogBytes = bytes("\x10\x00\x1A\r\n\r\x0B\xFF\x00\x1A");

TEST(CopyCommandTest, CopiesEveryByteOverTheOldDestination) {
  TempFolder folder;
  const std::string bytes = kLogBytes + std::string(300000, '\xC4') + kLogBytes;
  writeBytes(folder / "VESTIBAR.DOC", bytes);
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
  EXPECT_FALSE(std::filesystem::exists(folder / "KESTAL.LOG"));
}

TEST(RunCommandTest, TakesBlanksAndLetterCaseAsTheCommandInterpreterDoes) {
  TempFolder folder;
  writeBytes(folder / "A.LOG", "b\ra\r");
  runCommand("  copy   A.LOG  B.LOG >  nul ", folder.path());
  EXPECT_EQ(readBytes(folder / "B.LOG"), "b\ra\r");
  runCommand("Sort\t<\tA.LOG > C.LOG", folder.path());
  EXPECT_EQ(readBytes(folder / "C.LOG"), "a\r\nb\r\n");
}

TEST(RunCommandTest, LineOverTheLongestIsAFailure) {
  TempFolder folder;
  const std::string head = "COPY ";
  const std::string tail = " VESTIBAR.SIK > NUL";
  const std::string longest =
      head + std::string(kMaxCommandLine - head.size() - tail.size(), 'D') + tail;
  ASSERT_EQ(longest.size(), 124u);
  EXPECT_EQ(failureOf([&] { runCommand(longest, folder.path()); }), "no failure");
  const std::string longer =
      head + std::string(longest.size() - head.size() - tail.size() + 1, 'D') + tail;
  EXPECT_EQ(failureOf([&] { runCommand(longer, folder.path()); }),
            "command line longer than 124 characters: " + longer);
}

TEST(RunCommandTest, AnyOtherCommandOrFormIsAFailure) {
  TempFolder folder;
  writeBytes(folder / "A", "x\r");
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

  runCommand("SORT < VESTIBAR.DOC > VESTIBAR.DOC", folder.path());
  EXPECT_EQ(readBytes(folder / "VESTIBAR.DOC"), readBytes(folder / "VESTIBAR.TMP"));
}

TEST(SortCommandTest, MissingInputIsAFailure) {
  TempFolder folder;
  EXPECT_EQ(failureOf([&] { runCommand("SORT < VESTIBAR.DOC > VESTIBAR.TMP", folder.path()); }),
            "VESTIBAR.DOC: cannot open for reading: No such file or directory");
  EXPECT_FALSE(std::filesystem::exists(folder / "VESTIBAR.TMP"));
}

TEST(SortLinesTest, SplitsAndOrdersLines) {
  struct Case {
    std::string name;
    std::string input;
    std::string output;
  };
  const std::vector<Case> cases = {
      {"empty input has no lines", "", ""},
      {"CR LF line ends", "b\r\na\r\n", "a\r\nb\r\n"},
      {"CR alone ends a line", "b\ra\r", "a\r\nb\r\n"},
      {"last line without a line end", "b\r\na", "a\r\nb\r\n"},
      {"lone CR is an empty line", "\r", "\r\n"},
      {"empty lines", "b\r\n\r\n\r", "\r\n\r\nb\r\n"},
      {"LF alone stays in the line", "x\ny\rx\r", "x\r\nx\ny\r\n"},
      {"LF alone as the whole text", "\n", "\n\r\n"},
      {"only the first LF goes with the CR", "a\r\n\nb\r\n", "\nb\r\na\r\n"},
      {"CR LF CR", "b\r\n\ra", "\r\na\r\nb\r\n"},
      {"unsigned bytes: NUL first, 0xFF after z", bytes("\xFF\rz\r\0\rA\r\x80\r"),
       bytes("\0\r\nA\r\nz\r\n\x80\r\n\xFF\r\n")},
      {"a prefix sorts first", bytes("abcd\rab\rabc\r\rab\0\r"),
       bytes("\r\nab\r\nab\0\r\nabc\r\nabcd\r\n")},
      {"NUL and 0x1A are ordinary bytes",
       bytes("b\x1A"
             "c\r\0a\rb\r"),
       bytes("\0a\r\nb\r\nb\x1A"
             "c\r\n")},
      {"equal lines stay", "a\rb\ra\rb\ra", "a\r\na\r\na\r\nb\r\nb\r\n"},
      {"lines differing past sixteen bytes",
       "0123456789abcdefghZ\r0123456789abcdefghA\r0123456789abcdefgh\r",
       "0123456789abcdefgh\r\n0123456789abcdefghA\r\n0123456789abcdefghZ\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sorted(c.input), c.output) << c.name;
  }
}

// The order checked against a plain stable sort of the same lines, on lines built to tie often:
// few distinct bytes, shared prefixes of every length around the eight-byte steps, prefixes of
// one another, and groups large enough for every sorting path.
TEST(SortLinesTest, AgreesWithAPlainSortOnManyLines) {
  std::mt19937 random(1996);
  const std::string alphabet = bytes(
      "\0\x01"
      "a\xFF\x7F\x80\x1A");
  const auto randomText = [&](std::size_t size) {
    std::string text;
    for (std::size_t i = 0; i < size; ++i) text += alphabet[random() % alphabet.size()];
    return text;
  };
  const auto unsignedBefore = [](const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
      return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
  };
  struct Shape {
    std::size_t lines;
    int prefixes;
    std::size_t shortestPrefix;
    std::size_t longestPrefix;
    bool lineMayEndWithItsPrefix;
  };
  // Few lines; many lines on a dozen prefixes; many lines on two long prefixes, which stay
  // together for several steps and then part, at the prefix's end or behind it; many short lines.
  const std::vector<Shape> shapes = {{20, 12, 0, 40, true},    {300, 12, 0, 40, true},
                                     {5000, 12, 0, 40, true},  {3000, 2, 40, 70, true},
                                     {3000, 2, 40, 70, false}, {2000, 3, 0, 6, true}};
  for (const Shape& shape : shapes) {
    const std::size_t count = shape.lines;
    std::vector<std::string> prefixes;
    for (int i = 0; i < shape.prefixes; ++i) {
      prefixes.push_back(randomText(shape.shortestPrefix +
                                    random() % (shape.longestPrefix - shape.shortestPrefix)));
    }
    std::vector<std::string> lines;
    std::string input;
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t suffix = shape.lineMayEndWithItsPrefix ? random() % 12 : 1 + random() % 12;
      lines.push_back(prefixes[random() % prefixes.size()] + randomText(suffix));
      input += lines.back();
      // The last line may go without its line end unless it is empty, which would end the text.
      if (i + 1 < count || lines.back().empty() || random() % 2 == 0) {
        input += random() % 2 == 0 ? "\r\n" : "\r";
      }
    }
    std::stable_sort(lines.begin(), lines.end(), unsignedBefore);
    std::string output;
    for (const std::string& line : lines) output += line + "\r\n";
    EXPECT_EQ(sorted(input), output) << count << " lines";
  }
}

}  // namespace
}  // namespace vestibar
