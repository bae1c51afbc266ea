/*
 * Runs a program and, where its window would close with it, waits for a key.
 */
#include "host/console_window.h"

namespace vestibar {

bool isOwnWindow(ConsoleWindow& window) { return window.processCount() == 1; }

int runInWindow(ConsoleWindow& window, std::ostream& text,
                const std::function<int(bool ownWindow)>& program) {
  const bool own = isOwnWindow(window);
  const int status = program(own);
  if (own) {
    // Flushed before the wait, or the prompt might not show yet.
    text << '\n' << kCloseWindowPrompt << std::flush;
    window.waitForKey();
  }
  return status;
}

}  // namespace vestibar
