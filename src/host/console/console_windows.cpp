#include "host/console/console_windows.h"

#include <windows.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "host/console/text_console.h"

namespace vestibar {
namespace {

// The console's mode and attributes as the program found them, given back at exit however the
// run ends; the console object gives them back itself when it goes.
HANDLE gConsole = nullptr;
DWORD gOriginalMode = 0;
WORD gOriginalAttributes = 0;

void restoreConsole() noexcept {
  const HANDLE console = std::exchange(gConsole, nullptr);
  if (console == nullptr) return;
  SetConsoleMode(console, gOriginalMode);
  SetConsoleTextAttribute(console, gOriginalAttributes);
}

extern "C" void restoreConsoleAtExit() { restoreConsole(); }

void watchConsole(HANDLE console, DWORD mode, WORD attributes) {
  static bool atExitRegistered = false;
  if (!atExitRegistered) atExitRegistered = std::atexit(restoreConsoleAtExit) == 0;
  gOriginalMode = mode;
  gOriginalAttributes = attributes;
  gConsole = console;
}

// WriteFile writes the bytes as they are, and a failed write gives the console up silently.
class HandleOutput : public ConsoleOutput {
 public:
  explicit HandleOutput(HANDLE handle) : handle_(handle) {}

  void write(std::string_view bytes) noexcept override {
    const char* data = bytes.data();
    std::size_t size = bytes.size();
    while (size > 0) {
      const DWORD piece = size > 65536 ? 65536 : static_cast<DWORD>(size);
      DWORD written = 0;
      if (!WriteFile(handle_, data, piece, &written, nullptr) || written == 0) return;
      data += written;
      size -= written;
    }
  }

 private:
  HANDLE handle_;
};

// A console in its virtual-terminal mode, which the program switched on.
class TerminalOutput final : public HandleOutput {
 public:
  TerminalOutput(HANDLE console, DWORD mode, WORD attributes) : HandleOutput(console) {
    watchConsole(console, mode, attributes);
  }
  ~TerminalOutput() override { restoreConsole(); }
  TerminalOutput(const TerminalOutput&) = delete;
  TerminalOutput& operator=(const TerminalOutput&) = delete;
};

// A console without a virtual-terminal mode, through the Win32 console attributes. Their colour
// numbers are those of the text screen; the bit that blinks there brightens the background here,
// so there is no blinking.
class AttributeConsole final : public Console {
 public:
  AttributeConsole(HANDLE console, DWORD mode, WORD attributes)
      : console_(console), attributes_(attributes) {
    watchConsole(console, mode, attributes);
  }
  ~AttributeConsole() override { restoreConsole(); }
  AttributeConsole(const AttributeConsole&) = delete;
  AttributeConsole& operator=(const AttributeConsole&) = delete;

  void clearScreen() override {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(console_, &info)) return;
    const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
    DWORD done = 0;
    FillConsoleOutputCharacterA(console_, ' ', cells, COORD{0, 0}, &done);
    FillConsoleOutputAttribute(console_, info.wAttributes, cells, COORD{0, 0}, &done);
    SetConsoleCursorPosition(console_, COORD{0, 0});
  }

  void moveCursor(int row, int column) override {
    const auto coordinate = [](int value) { return static_cast<SHORT>(value < 1 ? 0 : value - 1); };
    SetConsoleCursorPosition(console_, COORD{coordinate(column), coordinate(row)});
  }

  void setColours(int foreground, int background) override {
    const unsigned front = static_cast<unsigned>(foreground) & 15u;
    const unsigned back = static_cast<unsigned>(background) & 15u;
    SetConsoleTextAttribute(console_, static_cast<WORD>(front | (back << 4)));
  }

  void write(std::string_view text) override { writeText(text); }
  void endLine() override { writeText("\r\n"); }
  void bell() override { writeText("\a"); }

  void clearLine(int blanks) override {
    if (blanks > 0) writeText(std::string(static_cast<std::size_t>(blanks), ' '));
    endLine();
  }

  void restore() override { SetConsoleTextAttribute(console_, attributes_); }

 private:
  void writeText(std::string_view text) {
    while (!text.empty()) {
      const DWORD piece = text.size() > 4096 ? 4096 : static_cast<DWORD>(text.size());
      DWORD written = 0;
      if (!WriteConsoleA(console_, text.data(), piece, &written, nullptr) || written == 0) return;
      text.remove_prefix(written);
    }
  }

  HANDLE console_;
  WORD attributes_;
};

}  // namespace

// GetConsoleMode tells a console from everything else; _isatty would take NUL for one.
std::unique_ptr<Console> makeConsole(void* handle) {
  DWORD mode = 0;
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) {
    return makePlainConsole(std::make_unique<HandleOutput>(handle));
  }
  CONSOLE_SCREEN_BUFFER_INFO info;
  const WORD attributes = GetConsoleScreenBufferInfo(handle, &info) ? info.wAttributes : WORD{7};
  if (SetConsoleMode(handle, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
    return makeSequenceConsole(std::make_unique<TerminalOutput>(handle, mode, attributes));
  }
  return std::make_unique<AttributeConsole>(handle, mode, attributes);
}

std::unique_ptr<Console> makeStandardConsole() {
  return makeConsole(GetStdHandle(STD_OUTPUT_HANDLE));
}

}  // namespace vestibar
