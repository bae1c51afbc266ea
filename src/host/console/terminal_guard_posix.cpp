#include "host/console/terminal_guard_posix.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "host/console/text_console.h"

namespace vestibar {
namespace {

// Everything here is read by a signal handler, so it is plain data and restoreTerminal() only
// makes async-signal-safe calls.
volatile std::sig_atomic_t gScreenDescriptor = -1;
volatile std::sig_atomic_t gKeyboardDescriptor = -1;
struct termios gKeyboardSettings;

void writeAll(int descriptor, const char* data, std::size_t size) noexcept {
  while (size > 0) {
    const ssize_t count = ::write(descriptor, data, size);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return;
    data += count;
    size -= static_cast<std::size_t>(count);
  }
}

void restoreKeyboardNow() noexcept {
  const int descriptor = gKeyboardDescriptor;
  gKeyboardDescriptor = -1;
  // On the way out, from a signal handler too: there is nothing left to do where it fails.
  if (descriptor >= 0) static_cast<void>(tcsetattr(descriptor, TCSANOW, &gKeyboardSettings));
}

void restoreScreenNow() noexcept {
  const int descriptor = gScreenDescriptor;
  gScreenDescriptor = -1;
  if (descriptor >= 0) writeAll(descriptor, kResetAttributes.data(), kResetAttributes.size());
}

void restoreTerminal() noexcept {
  restoreKeyboardNow();
  restoreScreenNow();
}

extern "C" void restoreTerminalAtExit() { restoreTerminal(); }

// Installed with SA_RESETHAND and SA_NODEFER: the action is back to the default on entry, so the
// signal raised again ends the program as it would have without this handler.
extern "C" void restoreTerminalAndRaise(int signalNumber) {
  const int savedErrno = errno;
  restoreTerminal();
  // Where the signal cannot be raised again, the handler returns, and the run goes on.
  static_cast<void>(raise(signalNumber));
  errno = savedErrno;
}

constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGINT};
constexpr int kEndingSignalCount = sizeof kEndingSignals / sizeof kEndingSignals[0];

int gUsers = 0;
struct sigaction gPrevious[kEndingSignalCount];
bool gInstalled[kEndingSignalCount] = {};

}  // namespace

void TerminalGuard::acquire() {
  static bool atExitRegistered = false;
  // Where it cannot be registered, the end of a pause and the signal handlers still restore it.
  if (!atExitRegistered) atExitRegistered = std::atexit(restoreTerminalAtExit) == 0;
  if (gUsers++ > 0) return;
  for (int i = 0; i < kEndingSignalCount; ++i) {
    gInstalled[i] = false;
    if (sigaction(kEndingSignals[i], nullptr, &gPrevious[i]) != 0) continue;
    if ((gPrevious[i].sa_flags & SA_SIGINFO) != 0 || gPrevious[i].sa_handler != SIG_DFL) continue;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = restoreTerminalAndRaise;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    gInstalled[i] = sigaction(kEndingSignals[i], &action, nullptr) == 0;
  }
}

void TerminalGuard::release() {
  if (gUsers == 0 || --gUsers > 0) return;
  for (int i = 0; i < kEndingSignalCount; ++i) {
    if (gInstalled[i]) sigaction(kEndingSignals[i], &gPrevious[i], nullptr);
    gInstalled[i] = false;
  }
}

void TerminalGuard::watchScreen(int descriptor) { gScreenDescriptor = descriptor; }

void TerminalGuard::stopWatchingScreen(int descriptor) {
  if (gScreenDescriptor == descriptor) gScreenDescriptor = -1;
}

void TerminalGuard::watchKeyboard(int descriptor, const struct termios& settings) {
  gKeyboardDescriptor = -1;
  gKeyboardSettings = settings;
  gKeyboardDescriptor = descriptor;
}

void TerminalGuard::restoreKeyboard() { restoreKeyboardNow(); }
void TerminalGuard::restoreScreen() { restoreScreenNow(); }

}  // namespace vestibar
