#pragma once

#include <memory>

#include "host/console/console.h"
#include "host/console/keyboard.h"
#include "run/file_table.h"
#include "run/log_files.h"
#include "run/run_mark.h"

namespace vestibar {

// What every step of a run works with: the folder's files by slot, the logs as the run opened
// them (once it has looked at the folder), its mark, the screen and the keyboard.
struct RunContext {
  RunContext(FileTable& table, RunMark& runMark, Console& screen, Keyboard& keys)
      : files(table), mark(runMark), console(screen), keyboard(keys) {}

  FileTable& files;
  RunMark& mark;
  Console& console;
  Keyboard& keyboard;
  std::unique_ptr<LogFiles> logs;
};

}  // namespace vestibar
