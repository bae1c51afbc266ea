#pragma once

#include <memory>

namespace vestibar {

// The keyboard and timer: the pause after a missing log, and the keyboard break.
class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Waits one second; a key press (or a keyboard break) ends the wait early.
  virtual void pauseOneSecond() = 0;
  // True once the user has asked for a keyboard break (Ctrl+C).
  virtual bool breakRequested() = 0;
};

// The keyboard of standard input. Installs the Ctrl+C (SIGINT) handler, which only records the
// request; the run looks at it between two steps.
std::unique_ptr<Keyboard> makeStandardKeyboard();

}  // namespace vestibar
