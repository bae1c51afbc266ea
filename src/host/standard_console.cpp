#include "host/standard_console.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace vestibar {
namespace {

// Writes as much as the console takes. A console that fails (a closed pipe, a full disk under a
// redirected transcript) is given up on silently: the run goes on without its screen.
void writeToConsole(int descriptor, const char* data, std::size_t size) noexcept {
  while (size > 0) {
    const ssize_t count = ::write(descriptor, data, size);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return;
    data += count;
    size -= static_cast<std::size_t>(count);
  }
}

void writeToConsole(int descriptor, std::string_view text) noexcept {
  writeToConsole(descriptor, text.data(), text.size());
}

void ignoreBrokenPipe() {
  struct sigaction ignore;
  std::memset(&ignore, 0, sizeof ignore);
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
}

// What the terminal gets back when the program ends, however it ends: the attributes reset and
// the cursor shown on the screen, the line settings of the keyboard as they were before a pause.
// Everything here is read by a signal handler, so it is plain data and restoreTerminal() only
// makes async-signal-safe calls.
constexpr char kResetAttributes[] = "\x1b[0m\x1b[?25h";
volatile std::sig_atomic_t gScreenDescriptor = -1;
volatile std::sig_atomic_t gRestoreScreen = 0;
volatile std::sig_atomic_t gKeyboardDescriptor = -1;
volatile std::sig_atomic_t gRestoreKeyboard = 0;
struct termios gKeyboardSettings;

void restoreTerminal() noexcept {
  if (gRestoreKeyboard != 0) {
    gRestoreKeyboard = 0;
    tcsetattr(gKeyboardDescriptor, TCSANOW, &gKeyboardSettings);
  }
  if (gRestoreScreen != 0) {
    gRestoreScreen = 0;
    writeToConsole(gScreenDescriptor, kResetAttributes, sizeof kResetAttributes - 1);
  }
}

extern "C" void restoreTerminalAtExit() { restoreTerminal(); }

// Installed with SA_RESETHAND and SA_NODEFER: the action is back to the default on entry, so the
// signal raised again ends the program as it would have without this handler.
extern "C" void restoreTerminalAndRaise(int signalNumber) {
  const int savedErrno = errno;
  restoreTerminal();
  raise(signalNumber);
  errno = savedErrno;
}

constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGINT};
constexpr int kEndingSignalCount = sizeof kEndingSignals / sizeof kEndingSignals[0];

// The handlers that restore the terminal are installed while a terminal console or a keyboard in
// a pause needs them, and only for signals whose action is the default one: a signal the caller
// ignores (nohup) or handles (the keyboard break) stays as it was.
class EndOfProgramGuard {
 public:
  static void acquire() {
    static bool atExitRegistered = false;
    if (!atExitRegistered) {
      atExitRegistered = true;
      std::atexit(restoreTerminalAtExit);
    }
    if (users_++ > 0) return;
    for (int i = 0; i < kEndingSignalCount; ++i) {
      installed_[i] = false;
      if (sigaction(kEndingSignals[i], nullptr, &previous_[i]) != 0) continue;
      if ((previous_[i].sa_flags & SA_SIGINFO) != 0 || previous_[i].sa_handler != SIG_DFL) continue;
      struct sigaction action;
      std::memset(&action, 0, sizeof action);
      action.sa_handler = restoreTerminalAndRaise;
      sigemptyset(&action.sa_mask);
      action.sa_flags = SA_RESETHAND | SA_NODEFER;
      installed_[i] = sigaction(kEndingSignals[i], &action, nullptr) == 0;
    }
  }

  static void release() {
    if (users_ == 0 || --users_ > 0) return;
    for (int i = 0; i < kEndingSignalCount; ++i) {
      if (installed_[i]) sigaction(kEndingSignals[i], &previous_[i], nullptr);
      installed_[i] = false;
    }
  }

 private:
  static inline int users_ = 0;
  static inline struct sigaction previous_[kEndingSignalCount];
  static inline bool installed_[kEndingSignalCount] = {};
};

// The transcript is a text file: when the console goes, a last line that is still open (the bell
// after "Ready." or after the help text) gets its line end.
class PlainConsole final : public Console {
 public:
  explicit PlainConsole(int descriptor) : descriptor_(descriptor) { ignoreBrokenPipe(); }

  ~PlainConsole() override {
    if (lineOpen_) writeToConsole(descriptor_, "\n");
  }

  PlainConsole(const PlainConsole&) = delete;
  PlainConsole& operator=(const PlainConsole&) = delete;

  void clearScreen() override {}
  void moveCursor(int, int) override {}
  void setColours(int, int) override {}

  void write(std::string_view text) override {
    if (text.empty()) return;
    writeToConsole(descriptor_, text);
    lineOpen_ = text.back() != '\n';
  }

  void endLine() override {
    writeToConsole(descriptor_, "\n");
    lineOpen_ = false;
  }

  void bell() override {
    writeToConsole(descriptor_, "\a");
    lineOpen_ = true;
  }

 private:
  int descriptor_;
  bool lineOpen_ = false;
};

// Every operation goes to the terminal at once, so nothing waits in a buffer during a pause.
class TerminalConsole final : public Console {
 public:
  explicit TerminalConsole(int descriptor) : descriptor_(descriptor) {
    ignoreBrokenPipe();
    EndOfProgramGuard::acquire();
    gScreenDescriptor = descriptor;
    gRestoreScreen = 1;
  }

  ~TerminalConsole() override {
    if (gScreenDescriptor == descriptor_) restoreTerminal();
    EndOfProgramGuard::release();
  }

  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  void clearScreen() override { writeToConsole(descriptor_, "\x1b[2J\x1b[H"); }

  void moveCursor(int row, int column) override {
    const std::string sequence = "\x1b[" + std::to_string(row < 1 ? 1 : row) + ";" +
                                 std::to_string(column < 1 ? 1 : column) + "H";
    writeToConsole(descriptor_, sequence);
  }

  void setColours(int foreground, int background) override {
    writeToConsole(descriptor_, terminalColours(foreground, background));
  }

  void write(std::string_view text) override { writeToConsole(descriptor_, text); }
  void endLine() override { writeToConsole(descriptor_, "\r\n"); }
  void bell() override { writeToConsole(descriptor_, "\a"); }

 private:
  int descriptor_;
};

volatile std::sig_atomic_t gBreakRequested = 0;

extern "C" void recordBreak(int) { gBreakRequested = 1; }

class StandardKeyboard final : public Keyboard {
 public:
  explicit StandardKeyboard(int descriptor) : descriptor_(descriptor) {
    gBreakRequested = 0;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = recordBreak;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a break during the pause interrupts its wait.
    action.sa_flags = 0;
    installed_ = sigaction(SIGINT, &action, &previous_) == 0;
  }

  ~StandardKeyboard() override {
    if (installed_) sigaction(SIGINT, &previous_, nullptr);
  }

  StandardKeyboard(const StandardKeyboard&) = delete;
  StandardKeyboard& operator=(const StandardKeyboard&) = delete;

  bool breakRequested() override { return gBreakRequested != 0; }

  void pauseOneSecond() override {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    if (isatty(descriptor_) != 1) {
      waitForInput(deadline, descriptor_, 1);
    } else if (tcgetpgrp(descriptor_) != getpgrp()) {
      // A program in the background may neither set nor read the terminal: it only waits.
      waitForInput(deadline, -1, 0);
    } else {
      pauseAtTerminal(deadline);
    }
  }

 private:
  using Deadline = std::chrono::steady_clock::time_point;

  static int millisecondsUntil(Deadline deadline) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
  }

  // Key presses reach the program one by one and unseen only with the line settings off; they
  // are put back before the pause ends, and by the guard if the program ends during it.
  void pauseAtTerminal(Deadline deadline) {
    struct termios settings;
    if (tcgetattr(descriptor_, &settings) != 0) {
      waitForInput(deadline, -1, 0);
      return;
    }
    EndOfProgramGuard::acquire();
    gKeyboardSettings = settings;
    gKeyboardDescriptor = descriptor_;
    gRestoreKeyboard = 1;
    struct termios single = settings;
    single.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    single.c_cc[VMIN] = 0;
    single.c_cc[VTIME] = 1;
    tcsetattr(descriptor_, TCSANOW, &single);
    // One key may arrive as several bytes (the arrow keys do); they all go.
    waitForInput(deadline, descriptor_, 64);
    if (gRestoreKeyboard != 0) {
      gRestoreKeyboard = 0;
      tcsetattr(descriptor_, TCSANOW, &settings);
    }
    EndOfProgramGuard::release();
  }

  // Waits until the deadline, input on `descriptor` (up to `consumed` bytes of it are read) or a
  // keyboard break. The end of the input does not end the wait, nor does an input that cannot be
  // read; a descriptor below 0 is no input at all.
  static void waitForInput(Deadline deadline, int descriptor, std::size_t consumed) {
    bool watchInput = descriptor >= 0;
    while (gBreakRequested == 0) {
      const int timeout = millisecondsUntil(deadline);
      if (timeout == 0) return;
      struct pollfd input = {descriptor, POLLIN, 0};
      const int ready = watchInput ? poll(&input, 1, timeout) : poll(nullptr, 0, timeout);
      if (ready < 0) {
        if (errno == EINTR) continue;
        watchInput = false;
        continue;
      }
      if (ready == 0) continue;
      if ((input.revents & POLLIN) == 0) {
        watchInput = false;
        continue;
      }
      char keys[64];
      const ssize_t count = ::read(descriptor, keys, std::min(consumed, sizeof keys));
      if (count > 0) return;
      if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      watchInput = false;
    }
  }

  int descriptor_;
  struct sigaction previous_;
  bool installed_ = false;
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

std::unique_ptr<Console> makeTerminalConsole(int descriptor) {
  return std::make_unique<TerminalConsole>(descriptor);
}

std::unique_ptr<Console> makePlainConsole(int descriptor) {
  return std::make_unique<PlainConsole>(descriptor);
}

std::unique_ptr<Keyboard> makeKeyboard(int descriptor) {
  return std::make_unique<StandardKeyboard>(descriptor);
}

std::unique_ptr<Console> makeStandardConsole() {
  if (isatty(STDOUT_FILENO) == 1) return makeTerminalConsole(STDOUT_FILENO);
  return makePlainConsole(STDOUT_FILENO);
}

std::unique_ptr<Keyboard> makeStandardKeyboard() { return makeKeyboard(STDIN_FILENO); }

}  // namespace vestibar
