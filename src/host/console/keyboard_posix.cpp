#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>

#include "host/console/console_posix.h"
#include "host/console/keyboard.h"
#include "host/console/terminal_guard_posix.h"

namespace vestibar {
namespace {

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
    TerminalGuard::acquire();
    TerminalGuard::watchKeyboard(descriptor_, settings);
    struct termios single = settings;
    single.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    single.c_cc[VMIN] = 0;
    single.c_cc[VTIME] = 1;
    if (tcsetattr(descriptor_, TCSANOW, &single) != 0) {
      // The terminal keeps its line settings: a key would show and wait for Enter, so the pause
      // waits for its end alone, as where the settings cannot be read.
      TerminalGuard::restoreKeyboard();
      TerminalGuard::release();
      waitForInput(deadline, -1, 0);
      return;
    }
    // One key may arrive as several bytes (the arrow keys do); they all go.
    waitForInput(deadline, descriptor_, 64);
    TerminalGuard::restoreKeyboard();
    TerminalGuard::release();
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

std::unique_ptr<Keyboard> makeKeyboard(int descriptor) {
  return std::make_unique<StandardKeyboard>(descriptor);
}

std::unique_ptr<Keyboard> makeStandardKeyboard() { return makeKeyboard(STDIN_FILENO); }

}  // namespace vestibar
