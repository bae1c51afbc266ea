#pragma once

#include <memory>

#include "host/console/console.h"
#include "host/console/keyboard.h"

namespace vestibar {

// The console and the keyboard of makeStandardConsole and makeStandardKeyboard over any handle,
// so that tests can give them a file or a pipe.

// A Windows console gets control sequences in its virtual-terminal mode, or the Win32 console
// attributes where it has no such mode, and gets its mode and attributes back when the console
// goes or the program exits. Anything else (a file, a pipe, NUL) gets the plain transcript, whose
// bytes are written as they are: no CR is added.
std::unique_ptr<Console> makeConsole(void* handle);

// The keyboard over an input handle. It installs its Ctrl+C and Ctrl+Break handler and takes it
// away when destroyed.
std::unique_ptr<Keyboard> makeKeyboard(void* handle);

}  // namespace vestibar
