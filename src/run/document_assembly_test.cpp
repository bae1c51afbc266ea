#include "run/document_assembly.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "run/run_fixture.h"
#include "run/run_mark.h"

namespace vestibar {
namespace {

using testing::TempFolder;

std::string pad(std::string_view text, std::size_t width) {
  std::string padded(text);
  padded.resize(width, ' ');
  return padded;
}

const std::string kHeaderParagraph = std::string("Date:     \xFF" "Start:   Time:  Faxnumber/Fax-ID:                   Note:            ") + "\x0B" + std::string(27, ' ') +
                                     "Filename/s:" + std::string(42, ' ') + "\x0B" +
                                     std::string(80, '\xC4') + "\r\n";

// `first` is not padded, so a short record part is followed at once by 0x0B. The second line fills
// 27 + 50 + 3 = 80 columns only if `mark` has three characters.
std::string paragraph(std::string_view first, std::string_view second, std::string_view mark) {
  return std::string(first) + "\x0B" + std::string(27, ' ') + pad(second, 50) + std::string(mark) +
         "\r\n";
}

class DocumentAssemblyTest : public ::testing::Test {
 protected:
  std::string assemble(std::string_view unsortedLines) {
    FileTable files(folder.path());
    std::filesystem::remove(folder / "VESTIBAR.DOC");
    RunMark mark(files);
    mark.begin(0);
    ConversionResult conversion;
    conversion.document = std::make_unique<OutputFile>(files.path(Slot::kDocument));
    conversion.document->write(unsortedLines);
    conversion.document->flush();
    conversion.documentFacts = conversion.document->facts();
    RunContext run(files, mark, console, keyboard);
    assembleDocument(run, conversion);
    EXPECT_FALSE(folder.has("VESTIBAR.RUN"));
    return folder.read("VESTIBAR.DOC");
  }

  TempFolder folder;
  TestConsole console;
  // Declared after the console whose address it takes, and so destroyed before it.
  TestKeyboard keyboard{&console};
};

TEST_F(DocumentAssemblyTest, HeaderParagraphIs244Bytes) {
  EXPECT_EQ(kHeaderParagraph.size(), 244u);
  EXPECT_EQ(assemble(""), kHeaderParagraph);
  EXPECT_FALSE(folder.has("VESTIBAR.TMP"));
}

TEST_F(DocumentAssemblyTest, CutsEachSortedLineAtColumns80And130And133) {
  // Columns 130 to 132 decide the mark: blank in shortNames, they give three blanks; holding "MOR"
  // in longNames, they give "...".
  const std::string recordPart = pad("1996-05-02", 80);
  const std::string shortNames = pad("C:\\FAX\\F1.FAX", 53);
  const std::string longNames = std::string(50, 'N') + "MORE";
  const std::string widened = pad("1996-05-01", 82) + pad("X.FAX", 53);  // a 135-char line
  const std::string document = assemble(recordPart + shortNames + "\r\n" + recordPart + longNames +
                                        "\r\n" + widened + "\r\n" + "\r\n");

  // The empty line sorts first and, with nothing in columns 130 to 132, gets "...". In the
  // 135-character line the names part still starts at column 80, so it begins with two blanks
  // before X.FAX, and the last two columns are dropped.
  EXPECT_EQ(document, kHeaderParagraph + paragraph("", "", "...") +
                          paragraph(widened.substr(0, 80), widened.substr(80, 50), "   ") +
                          paragraph(recordPart, shortNames.substr(0, 50), "   ") +
                          paragraph(recordPart, std::string(50, 'N'), "..."));
}

TEST_F(DocumentAssemblyTest, ReadsTheSortedLinesAsText) {
  // The input with a NUL is built with an explicit length of 5, as a plain literal would end at
  // that byte.
  const struct {
    const char* name;
    std::string unsorted;
    std::string paragraphs;
  } cases[] = {
      {"0x1A ends the file after the bytes before it", std::string("A1\r\nB2\x1AZZ\r\nC3\r\n"),
       paragraph("A1", "", "...") + paragraph("B2", "", "...")},
      {"NUL bytes are dropped", std::string("A\0B\r\n", 5), paragraph("AB", "", "...")},
      {"a line feed alone stays in the line", "A\nB\r\n", paragraph("A\nB", "", "...")},
      {"a last line without line end", "B\r\nA",
       paragraph("A", "", "...") + paragraph("B", "", "...")},
      // The CR is the file's 65536th byte, the last of its first 64 KiB, and the LF the first
      // byte past them: read in pieces, the two come in different ones.
      {"a line feed after its carriage return across a read", std::string(65535, 'L') + "\r\n",
       paragraph(std::string(80, 'L'), std::string(50, 'L'), "...")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(assemble(c.unsorted), kHeaderParagraph + c.paragraphs);
  }
}

// The assembly deletes its sorted lines and its mark, and nothing else: the logs and the backup
// stay, and the working copies of a version-3 run are gone before it begins.
TEST_F(DocumentAssemblyTest, LeavesEveryFileButItsOwnAsItStands) {
  folder.write("KESTAL.LOG", "voice");
  folder.write("VORN.LOG", "fax");
  folder.write("VESTIBAR.SIK", "backup");
  assemble("");
  EXPECT_EQ(folder.names(),
            (std::set<std::string>{"KESTAL.LOG", "VORN.LOG", "VESTIBAR.SIK", "VESTIBAR.DOC"}));
  EXPECT_EQ(folder.read("VESTIBAR.SIK"), "backup");
}

TEST_F(DocumentAssemblyTest, ShowsSortingThenReady) {
  assemble("");
  // The middle "cursor 3 1" and "clearLine 79" erase the sorting message before "Ready." is
  // written on the same row.
  const std::vector<std::string> expected = {"cursor 3 1",   "write Sorting VESTIBAR.DOC...",
                                             "endLine",      "cursor 3 1",
                                             "clearLine 79", "colours 7 0",
                                             "cursor 3 1",   "write Ready.",
                                             "endLine",      "bell"};
  EXPECT_EQ(console.events(), expected);
}

}  // namespace
}  // namespace vestibar
