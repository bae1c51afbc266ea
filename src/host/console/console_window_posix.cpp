#include "host/console/console_window.h"

namespace vestibar {
namespace {

// A terminal stays when the program ends, so a POSIX program never holds its window.
class TerminalWindow final : public ConsoleWindow {
 public:
  unsigned processCount() override { return 0; }
  void waitForKey() override {}
};

}  // namespace

std::unique_ptr<ConsoleWindow> makeStandardConsoleWindow() {
  return std::make_unique<TerminalWindow>();
}

}  // namespace vestibar
