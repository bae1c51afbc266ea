#include <windows.h>

#include <atomic>
#include <chrono>

#include "host/console/console_windows.h"
#include "host/console/keyboard.h"

namespace vestibar {
namespace {

// Set by the handler, which the system calls on a thread of its own; the event ends a wait.
std::atomic<bool> gBreakRequested{false};
HANDLE gBreakEvent = nullptr;

BOOL WINAPI recordBreak(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  gBreakRequested = true;
  SetEvent(gBreakEvent);
  return TRUE;
}

using Deadline = std::chrono::steady_clock::time_point;

DWORD millisecondsUntil(Deadline deadline) {
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<DWORD>(left.count()) : 0;
}

class StandardKeyboard final : public Keyboard {
 public:
  explicit StandardKeyboard(HANDLE input) : input_(input) {
    if (gBreakEvent == nullptr) gBreakEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ResetEvent(gBreakEvent);
    gBreakRequested = false;
    installed_ = SetConsoleCtrlHandler(recordBreak, TRUE) != 0;
  }

  ~StandardKeyboard() override {
    if (installed_) SetConsoleCtrlHandler(recordBreak, FALSE);
  }

  StandardKeyboard(const StandardKeyboard&) = delete;
  StandardKeyboard& operator=(const StandardKeyboard&) = delete;

  bool breakRequested() override { return gBreakRequested; }

  // A key press at a console ends the pause, and so does a byte of input from a pipe or a file;
  // anything else (NUL, no input at all) only waits.
  void pauseOneSecond() override {
    const Deadline deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    const bool hasInput = input_ != nullptr && input_ != INVALID_HANDLE_VALUE;
    DWORD mode = 0;
    if (hasInput && GetConsoleMode(input_, &mode)) {
      waitForKey(deadline);
    } else if (hasInput && GetFileType(input_) == FILE_TYPE_PIPE) {
      waitForByteOfPipe(deadline);
    } else if (!hasInput || GetFileType(input_) != FILE_TYPE_DISK || !readByte()) {
      waitForBreak(deadline);
    }
  }

 private:
  bool readByte() {
    char byte;
    DWORD count = 0;
    return ReadFile(input_, &byte, 1, &count, nullptr) && count == 1;
  }

  static void waitForBreak(Deadline deadline) {
    while (!gBreakRequested) {
      const DWORD timeout = millisecondsUntil(deadline);
      if (timeout == 0) return;
      WaitForSingleObject(gBreakEvent, timeout);
    }
  }

  // The console's input is signalled while it holds events; those that are no key press (a key
  // let go, the mouse, the window's size) are taken and passed over.
  void waitForKey(Deadline deadline) {
    const HANDLE handles[2] = {input_, gBreakEvent};
    while (!gBreakRequested) {
      const DWORD timeout = millisecondsUntil(deadline);
      if (timeout == 0) return;
      const DWORD ready = WaitForMultipleObjects(2, handles, FALSE, timeout);
      if (ready != WAIT_OBJECT_0) continue;
      INPUT_RECORD event;
      DWORD count = 0;
      if (!ReadConsoleInputW(input_, &event, 1, &count)) return waitForBreak(deadline);
      if (count == 1 && event.EventType == KEY_EVENT && event.Event.KeyEvent.bKeyDown) return;
    }
  }

  // A pipe cannot be waited for, so it is looked at every 10 ms; a pipe whose writer has gone
  // (or any failure) ends the watching, not the wait.
  void waitForByteOfPipe(Deadline deadline) {
    while (!gBreakRequested) {
      DWORD available = 0;
      if (!PeekNamedPipe(input_, nullptr, 0, nullptr, &available, nullptr)) {
        return waitForBreak(deadline);
      }
      if (available > 0 && readByte()) return;
      const DWORD timeout = millisecondsUntil(deadline);
      if (timeout == 0) return;
      WaitForSingleObject(gBreakEvent, timeout < 10 ? timeout : 10);
    }
  }

  HANDLE input_;
  bool installed_ = false;
};

}  // namespace

std::unique_ptr<Keyboard> makeKeyboard(void* handle) {
  return std::make_unique<StandardKeyboard>(handle);
}

std::unique_ptr<Keyboard> makeStandardKeyboard() {
  return makeKeyboard(GetStdHandle(STD_INPUT_HANDLE));
}

}  // namespace vestibar
