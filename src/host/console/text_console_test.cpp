/*
 * Runs the sequence and plain consoles over an output that collects bytes in a string, and
 * compares the whole byte stream with the expected one. The same scripted calls go to both kinds,
 * which shows what each writes and what it leaves out. The bytes are read after the console is
 * destroyed, because its destructor may still write. The colour conversion is also checked by
 * itself, over a table of number pairs.
 */
#include "host/console/text_console.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vestibar {
namespace {

// Keeps what a console writes in a string that outlives the console.
class StringOutput final : public ConsoleOutput {
 public:
  // Only a reference is held, so the string must be declared before the console and outlive it.
  explicit StringOutput(std::string& bytes) : bytes_(bytes) {}
  void write(std::string_view bytes) noexcept override { bytes_ += bytes; }

 private:
  std::string& bytes_;
};

using MakeConsole = std::unique_ptr<Console> (*)(std::unique_ptr<ConsoleOutput>);

// What a console writes from its making to its end, while `show` uses it.
std::string bytesOf(MakeConsole make, void (*show)(Console&)) {
  std::string bytes;
  {
    // The inner block ends the console before the bytes are returned; without it the closing line
    // end or attribute reset would be missing from the result.
    auto console = make(std::make_unique<StringOutput>(bytes));
    show(*console);
  }
  return bytes;
}

const std::string kClearing(79, ' ');

// What the conversion run does on the screen while it reports a missing log.
void showMissingLog(Console& console) {
  console.clearScreen();
  console.write("VESTIBAR.EXE v 2.00");
  console.endLine();
  console.endLine();
  console.moveCursor(3, 1);
  console.setColours(23, 0);
  console.write("Can't find VORN.LOG...");
  console.endLine();
  console.bell();
  console.moveCursor(3, 1);
  console.clearLine(79);
  console.moveCursor(3, 1);
  console.write("Processing KESTAL.LOG...");
  console.endLine();
  console.moveCursor(3, 1);
  console.clearLine(79);
  console.setColours(7, 0);
  // These two bytes are not valid UTF-8 and must come through unchanged. No line end follows, so
  // the plain console has an open line to finish.
  console.write("\xC4\xFF");
}

// A transcript holds the messages and the bell, one message a line: no cleared lines.
TEST(PlainConsoleTest, WritesTheMessagesLineEndsAndBellAlone) {
  EXPECT_EQ(bytesOf(makePlainConsole, showMissingLog),
            "VESTIBAR.EXE v 2.00\n\nCan't find VORN.LOG...\n\aProcessing KESTAL.LOG...\n"
            "\xC4\xFF\n");
}

TEST(PlainConsoleTest, EndsWithALineEndAddingNoneWhereTheLastLineIsEnded) {
  struct Case {
    std::string name;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*show)(Console&);
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"bell after the last line",
       [](Console& c) {
         c.write("Ready.");
         c.endLine();
         // The bell opens the line again although "Ready." was ended, so the destructor adds a
         // second line end after it.
         c.bell();
       },
       "Ready.\n\a\n"},
      {"last line ended",
       [](Console& c) {
         c.write("Ready.");
         c.endLine();
       },
       "Ready.\n"},
      {"text that ends its own line", [](Console& c) { c.write("Ready.\n"); }, "Ready.\n"},
      {"empty write after a line end",
       [](Console& c) {
         c.endLine();
         // An empty write must leave the line state as it is: the line stays ended and no second
         // line end appears.
         c.write("");
       },
       "\n"},
      {"a cleared line after an ended one",
       [](Console& c) {
         c.write("Ready.");
         c.endLine();
         c.clearLine(79);
       },
       "Ready.\n"},
      {"nothing written", [](Console&) {}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(bytesOf(makePlainConsole, c.show), c.bytes) << c.name;
}

TEST(SequenceConsoleTest, WritesControlSequencesAndRestoresTheAttributesAtTheEnd) {
  // Colour 23 is 16 + 7, which gives the blink code 5 and the foreground 37; background 0 gives
  // 40. The last reset comes from the destructor.
  EXPECT_EQ(bytesOf(makeSequenceConsole, showMissingLog),
            "\x1b[2J\x1b[H"
            "VESTIBAR.EXE v 2.00\r\n\r\n"
            "\x1b[3;1H\x1b[0;5;37;40mCan't find VORN.LOG...\r\n\a"
            "\x1b[3;1H" +
                kClearing +
                "\r\n"
                "\x1b[3;1HProcessing KESTAL.LOG...\r\n"
                "\x1b[3;1H" +
                kClearing +
                "\r\n"
                "\x1b[0;37;40m\xC4\xFF"
                "\x1b[0m\x1b[?25h");
}

// A report written after restore() shows in the terminal's own colours; colours set after it
// take effect again.
TEST(ConsoleTest, RestoreResetsTheAttributesOnATerminalAndWritesNothingToATranscript) {
  const auto show = [](Console& console) {
    console.setColours(23, 0);
    console.write("Sorting VESTIBAR.DOC...");
    // The reset appears twice in the sequence output: once from this call and once from the
    // destructor, after the new colours.
    console.restore();
    console.setColours(7, 0);
  };
  EXPECT_EQ(bytesOf(makeSequenceConsole, show),
            "\x1b[0;5;37;40mSorting VESTIBAR.DOC...\x1b[0m\x1b[?25h\x1b[0;37;40m\x1b[0m\x1b[?25h");
  EXPECT_EQ(bytesOf(makePlainConsole, show), "Sorting VESTIBAR.DOC...\n");
}

TEST(SequenceConsoleTest, ColoursFollowTheScreenNumbers) {
  struct Case {
    int foreground;
    int background;
    std::string sequence;
  };
  // The expected codes follow from the bits. For 20 on 6, 20 is 16 + 4: blink, then red as 31, and
  // brown 6 becomes 43. For 31 on 9, the bright bits move the bases to 90 and 100, giving 97 and
  // 104.
  const std::vector<Case> cases = {
      {7, 0, "\x1b[0;37;40m"},    {23, 0, "\x1b[0;5;37;40m"},  {0, 7, "\x1b[0;30;47m"},
      {1, 0, "\x1b[0;34;40m"},    {2, 0, "\x1b[0;32;40m"},     {3, 0, "\x1b[0;36;40m"},
      {4, 0, "\x1b[0;31;40m"},    {5, 0, "\x1b[0;35;40m"},     {6, 0, "\x1b[0;33;40m"},
      {8, 0, "\x1b[0;90;40m"},    {14, 1, "\x1b[0;93;44m"},    {15, 4, "\x1b[0;97;41m"},
      {20, 6, "\x1b[0;5;31;43m"}, {31, 9, "\x1b[0;5;97;104m"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(terminalColours(c.foreground, c.background), c.sequence)
        << c.foreground << " on " << c.background;
  }
}

}  // namespace
}  // namespace vestibar
