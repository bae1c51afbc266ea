#pragma once

// Test support on POSIX systems: the reader at the other end of a named pipe that a test writes.

#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

namespace vestibar::testing {

// Drains a named pipe in a child process, as a reader at its other end does, into a file of
// its own. A reader that no writer comes to is ended when the test is done with it.
class PipeReader {
 public:
  PipeReader(const std::filesystem::path& pipe, const std::filesystem::path& into) : into_(into) {
    child_ = ::fork();
    if (child_ != 0) return;
    const int input = ::open(pipe.c_str(), O_RDONLY);
    const int output = ::open(into.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    char buffer[65536];
    for (ssize_t count; (count = ::read(input, buffer, sizeof buffer)) > 0;) {
      if (::write(output, buffer, static_cast<std::size_t>(count)) != count) ::_exit(1);
    }
    ::_exit(input < 0 || output < 0 ? 1 : 0);
  }

  // What the reader read, once the writer has closed the pipe; none where it was still waiting
  // after a few seconds.
  std::optional<std::string> received() {
    int status = 0;
    for (int wait = 0; wait < 500; ++wait) {
      if (::waitpid(child_, &status, WNOHANG) == child_) {
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
        std::ifstream in(into_, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(child_, SIGKILL);
    ::waitpid(child_, &status, 0);
    return std::nullopt;
  }

 private:
  std::filesystem::path into_;
  pid_t child_ = -1;
};

}  // namespace vestibar::testing
