/*
 * Drives the virtual screen and keyboard through their public calls and compares the grid, the
 * cursor, the transcript and the event log with results worked out by hand. Each test builds its
 * own objects, so no state passes from one to the next. Rows come back at their full width, so a
 * short expected text is padded before it is compared.
 */
#include "host/console/test_console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vestibar {
namespace {

// The text must not be longer than 80 characters: the subtraction is unsigned, so a longer one
// would ask for a huge number of blanks and throw.
std::string padded(const std::string& text) {
  return text + std::string(TestConsole::kColumns - text.size(), ' ');
}

const std::string kBlankRow(TestConsole::kColumns, ' ');

TEST(TestConsoleTest, StartsBlankWithTheCursorHome) {
  TestConsole console;
  for (int row = 1; row <= TestConsole::kRows; ++row) EXPECT_EQ(console.row(row), kBlankRow);
  EXPECT_EQ(console.cursorRow(), 1);
  EXPECT_EQ(console.cursorColumn(), 1);
  EXPECT_EQ(console.colours(), (TestConsole::Colours{7, 0}));
  // Rows count from 1 to 25; a number just outside gives an empty string instead of reaching past
  // the grid.
  EXPECT_EQ(console.row(0), "");
  EXPECT_EQ(console.row(26), "");
}

TEST(TestConsoleTest, WritesAtTheCursorAndWrapsPastColumn80) {
  TestConsole console;
  console.moveCursor(2, 78);
  // The letters a, b and c take columns 78 to 80. Writing c already moves the cursor to column 1
  // of row 3, so d and e take columns 1 and 2 there.
  console.write("abcde");
  EXPECT_EQ(console.row(2), std::string(77, ' ') + "abc");
  EXPECT_EQ(console.row(3), padded("de"));
  EXPECT_EQ(console.cursorRow(), 3);
  EXPECT_EQ(console.cursorColumn(), 3);
}

TEST(TestConsoleTest, EndLineGoesToColumn1OfTheNextRow) {
  TestConsole console;
  console.write("VESTIBAR.EXE v 2.00");
  console.endLine();
  console.endLine();
  console.write("Processing VORN.LOG...");
  console.endLine();
  EXPECT_EQ(console.row(1), padded("VESTIBAR.EXE v 2.00"));
  EXPECT_EQ(console.row(2), kBlankRow);
  EXPECT_EQ(console.row(3), padded("Processing VORN.LOG..."));
  EXPECT_EQ(console.cursorRow(), 4);
  EXPECT_EQ(console.cursorColumn(), 1);
}

// The run clears its message row with 79 blanks: the cursor then lands on row 4. Eighty blanks
// fill the row, which moves the cursor on by itself, and the line end moves it once more. The
// transcript holds the message alone.
TEST(TestConsoleTest, ClearingRow3With79BlanksLeavesTheNextRow) {
  struct Case {
    int blanks;
    int rowAfter;
  };
  for (const Case c : {Case{79, 4}, Case{80, 5}}) {
    TestConsole console;
    // Row 4 is filled first to show that clearing row 3 leaves it alone, even where 80 blanks
    // carry the cursor through it.
    console.moveCursor(4, 1);
    console.write("row four");
    console.moveCursor(3, 1);
    console.write("Can't find KESTAL.LOG...");
    console.moveCursor(3, 1);
    console.clearLine(c.blanks);
    EXPECT_EQ(console.row(3), kBlankRow) << c.blanks;
    EXPECT_EQ(console.transcript(), "row fourCan't find KESTAL.LOG...") << c.blanks;
    EXPECT_EQ(console.row(4), padded("row four")) << c.blanks;
    EXPECT_EQ(console.cursorRow(), c.rowAfter) << c.blanks;
    EXPECT_EQ(console.cursorColumn(), 1) << c.blanks;
  }
}

TEST(TestConsoleTest, LineEndOrWrapOnRow25ScrollsUp) {
  TestConsole console;
  console.write("banner");
  console.moveCursor(24, 1);
  console.write("row 24");
  console.moveCursor(25, 1);
  console.write("row 25");
  // The scroll moves each row up by one: "row 24" goes to 23, "row 25" to 24, and "banner" drops
  // off the top. The cursor stays on row 25.
  console.endLine();
  EXPECT_EQ(console.row(1), kBlankRow);
  EXPECT_EQ(console.row(23), padded("row 24"));
  EXPECT_EQ(console.row(24), padded("row 25"));
  EXPECT_EQ(console.row(25), kBlankRow);
  EXPECT_EQ(console.cursorRow(), 25);
  EXPECT_EQ(console.cursorColumn(), 1);

  // The 80th x fills row 25 and scrolls at once, without a line end, so y starts the new bottom
  // row.
  console.write(std::string(80, 'x') + "y");
  EXPECT_EQ(console.row(24), std::string(80, 'x'));
  EXPECT_EQ(console.row(25), padded("y"));
  EXPECT_EQ(console.row(22), padded("row 24"));
  EXPECT_EQ(console.cursorRow(), 25);
  EXPECT_EQ(console.cursorColumn(), 2);
}

TEST(TestConsoleTest, ClearScreenBlanksEverythingAndHomesTheCursor) {
  TestConsole console;
  console.moveCursor(10, 40);
  console.write("text");
  console.clearScreen();
  for (int row = 1; row <= TestConsole::kRows; ++row) EXPECT_EQ(console.row(row), kBlankRow);
  EXPECT_EQ(console.cursorRow(), 1);
  EXPECT_EQ(console.cursorColumn(), 1);
}

TEST(TestConsoleTest, RecordsColoursBellsEventsAndTheTranscript) {
  TestConsole console;
  console.clearScreen();
  console.write("VESTIBAR.EXE v 2.00");
  console.endLine();
  console.moveCursor(3, 1);
  console.setColours(23, 0);
  console.write("Can't find VORN.LOG...");
  console.endLine();
  console.bell();
  console.setColours(7, 0);
  console.write("Ready.");
  console.bell();

  EXPECT_EQ(console.colours(), (TestConsole::Colours{7, 0}));
  EXPECT_EQ(console.bells(), 2);
  EXPECT_EQ(console.transcript(), "VESTIBAR.EXE v 2.00\nCan't find VORN.LOG...\nReady.");
  // colours() keeps just the last pair, so the earlier 23 0 can be checked in the events alone.
  const std::vector<std::string> events = {
      "clear",        "write VESTIBAR.EXE v 2.00",
      "endLine",      "cursor 3 1",
      "colours 23 0", "write Can't find VORN.LOG...",
      "endLine",      "bell",
      "colours 7 0",  "write Ready.",
      "bell",
  };
  EXPECT_EQ(console.events(), events);
}

TEST(TestKeyboardTest, CountsPausesAndBreaksDuringTheChosenOne) {
  TestConsole console;
  TestKeyboard keyboard(&console);
  // The flag set in pause 2 is not cleared by looking at it, so the check after pause 3 still sees
  // the break.
  keyboard.breakDuringPause(2);
  keyboard.pauseOneSecond();
  EXPECT_FALSE(keyboard.breakRequested());
  keyboard.pauseOneSecond();
  EXPECT_TRUE(keyboard.breakRequested());
  keyboard.pauseOneSecond();
  EXPECT_TRUE(keyboard.breakRequested());
  EXPECT_EQ(keyboard.pauses(), 3);
  EXPECT_EQ(console.events(), (std::vector<std::string>{"pause", "pause", "pause"}));
}

TEST(TestKeyboardTest, WithoutAChosenPauseNoBreakArrives) {
  TestKeyboard keyboard;
  // The pause count is raised before it is compared, so it runs from 1 to 5 and does not meet the
  // default of 0, which stands for no chosen pause.
  for (int i = 0; i < 5; ++i) keyboard.pauseOneSecond();
  EXPECT_EQ(keyboard.pauses(), 5);
  EXPECT_FALSE(keyboard.breakRequested());
  keyboard.requestBreak();
  EXPECT_TRUE(keyboard.breakRequested());
}

}  // namespace
}  // namespace vestibar
