#pragma once

#include <termios.h>

namespace vestibar {

// What the terminal gets back when the program ends, however it ends: its attributes (reset and
// cursor shown, written to the screen's descriptor) and the line settings of the keyboard as they
// were before a pause. While a user holds the guard, this happens at exit and on SIGTERM, SIGHUP,
// SIGQUIT, SIGABRT or an unhandled SIGINT, each then re-raised with its default action; a signal
// the caller ignores (nohup) or handles (the keyboard break) stays as it was.
class TerminalGuard {
 public:
  static void acquire();
  static void release();

  // The screen whose attributes are written back, until it is no longer watched.
  static void watchScreen(int descriptor);
  static void stopWatchingScreen(int descriptor);
  // The keyboard whose settings are put back, and those settings; -1 for none.
  static void watchKeyboard(int descriptor, const struct termios& settings);
  // Puts back what is watched now and stops watching it.
  static void restoreKeyboard();
  static void restoreScreen();
};

}  // namespace vestibar
