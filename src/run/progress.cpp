#include "run/progress.h"

#include <string>

#include "host/files.h"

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

void reportMissingLog(Console& console, Keyboard& keyboard, const std::filesystem::path& path) {
  writeStatusLine(console, "Can't find " + path.filename().string() + "...");
  console.bell();
  keyboard.pauseOneSecond();
  checkForBreak(keyboard);
  removeFile(path);
}

}  // namespace vestibar
