/*
 * Checks that readsATerminal goes by what descriptor 0 is at the moment of the call. A
 * pseudo-terminal, a pipe and the null device take that place in turn, and each time the test asks
 * about std::cin without reading from it.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <vector>

#include "host/streams/standard_streams.h"

namespace vestibar {
namespace {

// Puts `descriptor` on standard input while it lives, and the old standard input back after.
class StandardInputFrom {
 public:
  explicit StandardInputFrom(int descriptor) : saved_(dup(STDIN_FILENO)) {
    dup2(descriptor, STDIN_FILENO);
  }
  ~StandardInputFrom() {
    // This closes only the copy on descriptor 0; the case's own descriptor stays open for whoever
    // opened it.
    dup2(saved_, STDIN_FILENO);
    close(saved_);
  }
  StandardInputFrom(const StandardInputFrom&) = delete;
  StandardInputFrom& operator=(const StandardInputFrom&) = delete;

 private:
  int saved_;
};

// A new pseudo-terminal of the test's own: the side a program reads, opened once the other side
// stands.
class PseudoTerminal {
 public:
  PseudoTerminal() : master_(posix_openpt(O_RDWR | O_NOCTTY)) {
    // The other side opens only after grantpt and unlockpt; if a step fails, slave_ stays negative
    // and the test stops at its first assertion.
    if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0) {
      slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    }
  }
  ~PseudoTerminal() {
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;
  int slave() const { return slave_; }

 private:
  int master_;
  int slave_ = -1;
};

TEST(StandardStreamsPosixTest, StandardInputReadsATerminalOnlyWhereItIsOne) {
  PseudoTerminal terminal;
  ASSERT_GE(terminal.slave(), 0) << "cannot open a pseudo-terminal";
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  const int nullDevice = open("/dev/null", O_RDONLY);
  ASSERT_GE(nullDevice, 0);
  struct Case {
    const char* name;
    int descriptor;
    bool terminal;
  };
  const std::vector<Case> cases = {
      {"a pseudo-terminal", terminal.slave(), true},
      {"a pipe", pipeEnds[0], false},
      {"the null device", nullDevice, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Destroyed at the end of each pass, so the next case starts from the original standard input.
    const StandardInputFrom input(c.descriptor);
    EXPECT_EQ(readsATerminal(std::cin), c.terminal);
  }
  close(nullDevice);
  close(pipeEnds[0]);
  close(pipeEnds[1]);
}

}  // namespace
}  // namespace vestibar
