#include "host/console/text_console.h"

#include <string>
#include <utility>

namespace vestibar {
namespace {

// Every operation goes to the output at once, so nothing waits in a buffer during a pause.
class SequenceConsole final : public Console {
 public:
  explicit SequenceConsole(std::unique_ptr<ConsoleOutput> output) : output_(std::move(output)) {}
  ~SequenceConsole() override { restore(); }
  SequenceConsole(const SequenceConsole&) = delete;
  SequenceConsole& operator=(const SequenceConsole&) = delete;

  void clearScreen() override { output_->write("\x1b[2J\x1b[H"); }

  void moveCursor(int row, int column) override {
    const std::string sequence = "\x1b[" + std::to_string(row < 1 ? 1 : row) + ";" +
                                 std::to_string(column < 1 ? 1 : column) + "H";
    output_->write(sequence);
  }

  void setColours(int foreground, int background) override {
    output_->write(terminalColours(foreground, background));
  }

  void write(std::string_view text) override { output_->write(text); }
  void endLine() override { output_->write("\r\n"); }
  void bell() override { output_->write("\a"); }

  void clearLine(int blanks) override {
    if (blanks > 0) output_->write(std::string(static_cast<std::size_t>(blanks), ' '));
    endLine();
  }

  void restore() override { output_->write(kResetAttributes); }

 private:
  std::unique_ptr<ConsoleOutput> output_;
};

// The transcript is a text file: when the console goes, a last line that is still open (the bell
// after "Ready." or after the help text) gets its line end.
class PlainConsole final : public Console {
 public:
  explicit PlainConsole(std::unique_ptr<ConsoleOutput> output) : output_(std::move(output)) {}
  ~PlainConsole() override {
    if (lineOpen_) output_->write("\n");
  }
  PlainConsole(const PlainConsole&) = delete;
  PlainConsole& operator=(const PlainConsole&) = delete;

  void clearScreen() override {}
  void moveCursor(int, int) override {}
  void setColours(int, int) override {}
  void clearLine(int) override {}
  void restore() override {}

  void write(std::string_view text) override {
    if (text.empty()) return;
    output_->write(text);
    lineOpen_ = text.back() != '\n';
  }

  void endLine() override {
    output_->write("\n");
    lineOpen_ = false;
  }

  void bell() override {
    output_->write("\a");
    lineOpen_ = true;
  }

 private:
  std::unique_ptr<ConsoleOutput> output_;
  bool lineOpen_ = false;
};

}  // namespace

std::string terminalColours(int foreground, int background) {
  // The screen numbers run black, blue, green, cyan, red, magenta, brown, light grey; the
  // terminal's colour numbers run black, red, green, yellow, blue, magenta, cyan, white.
  static constexpr int kTerminalColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  const unsigned front = static_cast<unsigned>(foreground) & 31u;
  const unsigned back = static_cast<unsigned>(background) & 15u;
  std::string sequence = "\x1b[0;";
  if ((front & 16u) != 0) sequence += "5;";
  sequence += std::to_string(((front & 8u) != 0 ? 90 : 30) + kTerminalColour[front & 7u]);
  sequence += ';';
  sequence += std::to_string(((back & 8u) != 0 ? 100 : 40) + kTerminalColour[back & 7u]);
  sequence += 'm';
  return sequence;
}

std::unique_ptr<Console> makeSequenceConsole(std::unique_ptr<ConsoleOutput> output) {
  return std::make_unique<SequenceConsole>(std::move(output));
}

std::unique_ptr<Console> makePlainConsole(std::unique_ptr<ConsoleOutput> output) {
  return std::make_unique<PlainConsole>(std::move(output));
}

}  // namespace vestibar
