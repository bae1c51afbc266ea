/*
 * Checks the POSIX consoles and keyboard through real descriptors: pipes, a temporary file and
 * raised signals. Cases that may end the process run in a forked child, and the parent judges them
 * by the wait status and by the bytes left in the file, which both processes share. The keyboard
 * tests run in the test process itself, so they also check that input and the SIGINT handler are
 * left as expected.
 */
#include "host/console/console_posix.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace vestibar {
namespace {

// An unnamed temporary file the console under test writes to.
class CapturedOutput {
 public:
  CapturedOutput() : file_(std::tmpfile()) {}
  ~CapturedOutput() {
    if (file_ != nullptr) std::fclose(file_);
  }
  int descriptor() const { return fileno(file_); }
  std::string bytes() const {
    std::string bytes;
    char piece[4096];
    off_t offset = 0;
    for (;;) {
      // Reading at an explicit offset starts at byte 0 wherever the child's writes left the shared
      // file position. End of file and a read error both end the loop.
      const ssize_t count = pread(descriptor(), piece, sizeof piece, offset);
      if (count <= 0) return bytes;
      bytes.append(piece, static_cast<std::size_t>(count));
      offset += count;
    }
  }

 private:
  std::FILE* file_;
};

// Kept reachable, so that a child that leaves by exit() has no leak to report.
Console* volatile gKeptConsole = nullptr;

// Runs `body` in a child process, which ends with status 0 unless `body` ends it otherwise, and
// gives the child's wait status.
int statusOfChild(const std::function<void()>& body) {
  const pid_t child = fork();
  if (child == 0) {
    body();
    // Skips the exit handlers and stdio buffers inherited from the test process, which exit()
    // would run and flush a second time.
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return status;
}

TEST(ConsoleTest, ClosedPipeDoesNotEndTheProgram) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  // With no read end open in either process, writes fail with EPIPE instead of filling the pipe's
  // buffer.
  close(ends[0]);
  const int status = statusOfChild([&] {
    auto plain = makePlainConsole(ends[1]);
    plain->write("Ready.");
    plain->endLine();
    plain->bell();
    auto terminal = makeTerminalConsole(ends[1]);
    terminal->setColours(7, 0);
    terminal->write("Ready.");
  });
  close(ends[1]);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
}

TEST(TerminalConsoleTest, RestoresTheTerminalHoweverTheProgramEnds) {
  struct Case {
    std::string name;
    void (*end)();
    bool bySignal;
    int code;
  };
  const std::vector<Case> cases = {
      {"SIGTERM", [] { raise(SIGTERM); }, true, SIGTERM},
      {"SIGHUP", [] { raise(SIGHUP); }, true, SIGHUP},
      {"SIGINT without a keyboard", [] { raise(SIGINT); }, true, SIGINT},
      {"exit", [] { std::exit(3); }, false, 3},
  };
  for (const Case& c : cases) {
    CapturedOutput output;
    const int status = statusOfChild([&] {
      auto console = makeTerminalConsole(output.descriptor());
      console->setColours(23, 0);
      console->write("x");
      gKeptConsole = console.release();
      c.end();
    });
    // A child ended by a signal must still report that signal, so restoring the terminal may not
    // turn it into a normal exit.
    if (c.bySignal) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.code) << c.name;
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.code) << c.name;
    }
    // Colour 23 is 16 + 7: blink (5) and light grey (37), on black (40). The reset and the shown
    // cursor must follow exactly once.
    EXPECT_EQ(output.bytes(), "\x1b[0;5;37;40mx\x1b[0m\x1b[?25h") << c.name;
  }
}

bool readable(int descriptor) {
  struct pollfd input = {descriptor, POLLIN, 0};
  return poll(&input, 1, 0) == 1 && (input.revents & POLLIN) != 0;
}

TEST(StandardKeyboardTest, ByteOfInputEndsThePauseAndIsConsumed) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  ASSERT_EQ(write(ends[1], "ky", 2), 2);
  auto keyboard = makeKeyboard(ends[0]);
  keyboard->pauseOneSecond();
  char left = 0;
  // Polls first, so that a pause that took both bytes fails here instead of blocking the read.
  ASSERT_TRUE(readable(ends[0]));
  ASSERT_EQ(read(ends[0], &left, 1), 1);
  EXPECT_EQ(left, 'y');
  ASSERT_EQ(write(ends[1], "k", 1), 1);
  keyboard->pauseOneSecond();
  EXPECT_FALSE(readable(ends[0]));
  EXPECT_FALSE(keyboard->breakRequested());
  close(ends[0]);
  close(ends[1]);
}

TEST(StandardKeyboardTest, CtrlCIsRecordedAndTheOldHandlerComesBack) {
  struct sigaction before;
  ASSERT_EQ(sigaction(SIGINT, nullptr, &before), 0);
  {
    // Descriptor -1 gives no input, so only the signal can set the break.
    auto keyboard = makeKeyboard(-1);
    EXPECT_FALSE(keyboard->breakRequested());
    raise(SIGINT);
    EXPECT_TRUE(keyboard->breakRequested());
    // A pause with the break already asked for does not wait.
    keyboard->pauseOneSecond();
    EXPECT_TRUE(keyboard->breakRequested());
  }
  struct sigaction after;
  ASSERT_EQ(sigaction(SIGINT, nullptr, &after), 0);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

}  // namespace
}  // namespace vestibar
