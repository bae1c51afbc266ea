#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/console/console.h"
#include "host/console/console_window.h"
#include "host/console/keyboard.h"

namespace vestibar {

// A virtual 80x25 screen for tests. It applies the console operations to a grid of characters as
// the text screen would (text wraps at column 80; a line end on row 25 scrolls the screen up) and
// records everything it was asked to do, so that tests can check rows, bells, colours and pauses.
class TestConsole final : public Console {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;

  struct Colours {
    int foreground = 7;
    int background = 0;
    bool operator==(const Colours&) const = default;
  };

  TestConsole();

  void clearScreen() override;
  void moveCursor(int row, int column) override;
  void setColours(int foreground, int background) override;
  void write(std::string_view text) override;
  void endLine() override;
  void bell() override;
  void clearLine(int blanks) override;
  void restore() override;

  // The 80 characters of a screen row, blanks where nothing was written.
  std::string row(int row) const;
  int cursorRow() const { return cursorRow_; }
  int cursorColumn() const { return cursorColumn_; }
  Colours colours() const { return colours_; }
  int bells() const { return bells_; }
  // Every text written, with "\n" for each line end: what the plain transcript would hold.
  const std::string& transcript() const { return transcript_; }
  // One entry per operation, in order: "clear", "cursor 3 1", "colours 23 0", "write <text>",
  // "endLine", "bell", "clearLine 79", "restore"; the TestKeyboard adds "pause".
  const std::vector<std::string>& events() const { return events_; }
  void recordEvent(std::string event) { events_.push_back(std::move(event)); }

 private:
  void putOnScreen(std::string_view text);
  // Column 1 of the next row, the screen scrolled up when the cursor was on row 25.
  void endLineOnScreen();
  void scrollUp();

  std::array<std::string, kRows> screen_;
  int cursorRow_ = 1;
  int cursorColumn_ = 1;
  Colours colours_;
  int bells_ = 0;
  std::string transcript_;
  std::vector<std::string> events_;
};

// A keyboard for tests: pauses return at once and are counted (and logged as "pause" in the
// console's events); a keyboard break can be made to arrive during a chosen pause.
class TestKeyboard final : public Keyboard {
 public:
  explicit TestKeyboard(TestConsole* log = nullptr) : log_(log) {}

  void pauseOneSecond() override;
  bool breakRequested() override {
    ++checks_;
    if (checks_ == breakAtCheck_) breakRequested_ = true;
    return breakRequested_;
  }

  int pauses() const { return pauses_; }
  // How often the run has looked for a break so far.
  int checks() const { return checks_; }
  // The break arrives during the pause with this 1-based number.
  void breakDuringPause(int pauseNumber) { breakAtPause_ = pauseNumber; }
  // The break arrives just before the run looks for it for the time with this 1-based number.
  void breakAtCheck(int checkNumber) { breakAtCheck_ = checkNumber; }
  void requestBreak() { breakRequested_ = true; }
  // What another program does while the run waits: called in each pause with its 1-based
  // number.
  void duringPause(std::function<void(int pauseNumber)> action) {
    duringPause_ = std::move(action);
  }

 private:
  TestConsole* log_;
  int pauses_ = 0;
  int breakAtPause_ = 0;
  int checks_ = 0;
  int breakAtCheck_ = 0;
  bool breakRequested_ = false;
  std::function<void(int)> duringPause_;
};

// A console window for tests, shared by as many processes as it is told; a wait for a key returns
// at once and is counted (and logged as "wait for key" in the console's events, and as a line
// "[key]" in `text`, where one is given). Its size is none unless it is given one.
class TestConsoleWindow final : public ConsoleWindow {
 public:
  explicit TestConsoleWindow(unsigned processes, TestConsole* log = nullptr)
      : processes_(processes), log_(log) {}

  unsigned processCount() override { return processes_; }
  void waitForKey() override {
    ++waits_;
    if (log_ != nullptr) log_->recordEvent("wait for key");
    if (keys_ != nullptr) *keys_ << "[key]";
  }
  Size size() override { return size_; }

  int waits() const { return waits_; }
  // The window shows `size`, and each key is marked in `keys`.
  void setSize(Size size, std::ostream* keys = nullptr) {
    size_ = size;
    keys_ = keys;
  }

 private:
  unsigned processes_;
  TestConsole* log_;
  int waits_ = 0;
  Size size_;
  std::ostream* keys_ = nullptr;
};

}  // namespace vestibar
