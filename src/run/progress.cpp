/*
 * Writes progress messages through the given console, starting wherever the cursor stands, so a
 * caller that wants the status row calls toStatusRow first.
 */
#include "run/progress.h"

#include <string>

namespace vestibar {

void checkForBreak(Keyboard& keyboard) {
  if (keyboard.breakRequested()) throw KeyboardBreak{};
}

void toStatusRow(Console& console) { console.moveCursor(statusRow, 1); }

void writeStatusLine(Console& console, std::string_view text) {
  console.write(text);
  console.endLine();
}

void eraseStatusRow(Console& console) {
  toStatusRow(console);
  console.clearLine(79);
}

void reportProcessing(Console& console, std::string_view fileName) {
  writeStatusLine(console, "Processing " + std::string(fileName) + "...");
}

void reportMissingLog(Console& console, Keyboard& keyboard, std::string_view fileName) {
  writeStatusLine(console, "Can't find " + std::string(fileName) + "...");
  console.bell();
  keyboard.pauseOneSecond();
  // Checked after the pause, so a break requested by then throws before the caller can settle the
  // missing file.
  checkForBreak(keyboard);
}

}  // namespace vestibar
