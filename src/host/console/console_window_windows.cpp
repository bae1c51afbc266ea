#include <windows.h>

#include "host/console/console_window.h"

namespace vestibar {
namespace {

bool isConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

class StandardConsoleWindow final : public ConsoleWindow {
 public:
  StandardConsoleWindow()
      : input_(GetStdHandle(STD_INPUT_HANDLE)), output_(GetStdHandle(STD_OUTPUT_HANDLE)) {}

  // Redirected input or output counts as no console: a key could not be read there, or the
  // window would not show the program's last words.
  unsigned processCount() override {
    if (!isConsole(input_) || !isConsole(output_)) return 0;
    DWORD processes[2];
    return GetConsoleProcessList(processes, 2);
  }

  // Keys typed before the prompt are dropped, so that the window stays until one is pressed
  // after it; Ctrl+C is read as a key here, not as a break.
  void waitForKey() override {
    DWORD mode = 0;
    if (!GetConsoleMode(input_, &mode)) return;
    SetConsoleMode(input_, mode & ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT));
    FlushConsoleInputBuffer(input_);
    INPUT_RECORD event;
    DWORD count = 0;
    while (ReadConsoleInputW(input_, &event, 1, &count)) {
      if (count == 1 && event.EventType == KEY_EVENT && event.Event.KeyEvent.bKeyDown) break;
    }
    SetConsoleMode(input_, mode);
  }

  Size size() override {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(output_, &info)) return {};
    const auto extent = [](SHORT first, SHORT last) {
      return last >= first ? static_cast<std::size_t>(last - first + 1) : 0;
    };
    return {extent(info.srWindow.Top, info.srWindow.Bottom),
            extent(info.srWindow.Left, info.srWindow.Right)};
  }

 private:
  HANDLE input_;
  HANDLE output_;
};

}  // namespace

std::unique_ptr<ConsoleWindow> makeStandardConsoleWindow() {
  return std::make_unique<StandardConsoleWindow>();
}

}  // namespace vestibar
