#include "host/console/test_console.h"

#include <algorithm>

namespace vestibar {

TestConsole::TestConsole() { screen_.fill(std::string(kColumns, ' ')); }

void TestConsole::clearScreen() {
  screen_.fill(std::string(kColumns, ' '));
  cursorRow_ = 1;
  cursorColumn_ = 1;
  recordEvent("clear");
}

void TestConsole::moveCursor(int row, int column) {
  cursorRow_ = std::clamp(row, 1, kRows);
  cursorColumn_ = std::clamp(column, 1, kColumns);
  recordEvent("cursor " + std::to_string(row) + " " + std::to_string(column));
}

void TestConsole::setColours(int foreground, int background) {
  colours_ = {foreground, background};
  recordEvent("colours " + std::to_string(foreground) + " " + std::to_string(background));
}

void TestConsole::write(std::string_view text) {
  putOnScreen(text);
  transcript_ += text;
  recordEvent("write " + std::string(text));
}

void TestConsole::endLine() {
  endLineOnScreen();
  transcript_ += '\n';
  recordEvent("endLine");
}

void TestConsole::bell() {
  ++bells_;
  recordEvent("bell");
}

// The blanks and the line end reach the screen alone, not the transcript.
void TestConsole::clearLine(int blanks) {
  putOnScreen(std::string(static_cast<std::size_t>(std::max(blanks, 0)), ' '));
  endLineOnScreen();
  recordEvent("clearLine " + std::to_string(blanks));
}

void TestConsole::restore() {
  colours_ = Colours{};
  recordEvent("restore");
}

std::string TestConsole::row(int row) const {
  if (row < 1 || row > kRows) return {};
  return screen_[row - 1];
}

// Like the text screen, a character written into column 80 moves the cursor on to column 1 of
// the next row at once, scrolling the screen when that was row 25.
void TestConsole::putOnScreen(std::string_view text) {
  for (const char c : text) {
    screen_[cursorRow_ - 1][cursorColumn_ - 1] = c;
    if (cursorColumn_ < kColumns) {
      ++cursorColumn_;
    } else {
      endLineOnScreen();
    }
  }
}

void TestConsole::endLineOnScreen() {
  cursorColumn_ = 1;
  if (cursorRow_ < kRows) {
    ++cursorRow_;
  } else {
    scrollUp();
  }
}

void TestConsole::scrollUp() {
  std::rotate(screen_.begin(), screen_.begin() + 1, screen_.end());
  screen_.back().assign(kColumns, ' ');
}

void TestKeyboard::pauseOneSecond() {
  ++pauses_;
  if (log_ != nullptr) log_->recordEvent("pause");
  if (pauses_ == breakAtPause_) breakRequested_ = true;
  if (duringPause_) duringPause_(pauses_);
}

}  // namespace vestibar
