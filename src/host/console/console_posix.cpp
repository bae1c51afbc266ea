#include "host/console/console_posix.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "host/console/terminal_guard_posix.h"
#include "host/console/text_console.h"

namespace vestibar {
namespace {

void ignoreBrokenPipe() {
  struct sigaction ignore;
  std::memset(&ignore, 0, sizeof ignore);
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
}

// Writes as much as the descriptor takes and gives up silently on the first failure.
class DescriptorOutput : public ConsoleOutput {
 public:
  explicit DescriptorOutput(int descriptor) : descriptor_(descriptor) { ignoreBrokenPipe(); }

  void write(std::string_view bytes) noexcept override {
    const char* data = bytes.data();
    std::size_t size = bytes.size();
    while (size > 0) {
      const ssize_t count = ::write(descriptor_, data, size);
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0) return;
      data += count;
      size -= static_cast<std::size_t>(count);
    }
  }

 protected:
  int descriptor_;
};

// A terminal's attributes are written back however the program ends; the console itself writes
// them back when it goes, before this output does.
class TerminalOutput final : public DescriptorOutput {
 public:
  explicit TerminalOutput(int descriptor) : DescriptorOutput(descriptor) {
    TerminalGuard::acquire();
    TerminalGuard::watchScreen(descriptor);
  }
  ~TerminalOutput() override {
    TerminalGuard::stopWatchingScreen(descriptor_);
    TerminalGuard::release();
  }
  TerminalOutput(const TerminalOutput&) = delete;
  TerminalOutput& operator=(const TerminalOutput&) = delete;
};

}  // namespace

std::unique_ptr<Console> makeTerminalConsole(int descriptor) {
  return makeSequenceConsole(std::make_unique<TerminalOutput>(descriptor));
}

std::unique_ptr<Console> makePlainConsole(int descriptor) {
  return makePlainConsole(std::make_unique<DescriptorOutput>(descriptor));
}

std::unique_ptr<Console> makeStandardConsole() {
  if (isatty(STDOUT_FILENO) == 1) return makeTerminalConsole(STDOUT_FILENO);
  return makePlainConsole(STDOUT_FILENO);
}

}  // namespace vestibar
