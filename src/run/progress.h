#pragma once

#include <string_view>

#include "host/console/console.h"
#include "host/console/keyboard.h"

namespace vestibar {

// Every progress message stands on this screen row, from column 1.
inline constexpr int statusRow = 3;

// The colours while logs are processed (light grey, blinking, on black) and otherwise.
inline constexpr int kBusyForeground = 23;
inline constexpr int kQuietForeground = 7;
inline constexpr int kBackground = 0;

// Ends the run between two steps once the user has asked for a keyboard break.
class KeyboardBreak {};
void checkForBreak(Keyboard& keyboard);

// Places the cursor at the start of the status row.
void toStatusRow(Console& console);

// Writes a message and ends the screen line, at the cursor.
void writeStatusLine(Console& console, std::string_view text);

// Clears the status row with 79 blanks (the 80th column is never written, so the screen does
// not scroll) and ends the screen line; a transcript leaves this out.
void eraseStatusRow(Console& console);

// "Processing <name>..." at the cursor.
void reportProcessing(Console& console, std::string_view fileName);

// "Can't find <name>..." at the cursor, the bell, the one-second pause. What becomes of the file,
// which is missing or empty, is the caller's to settle (LogFiles::settleMissing).
void reportMissingLog(Console& console, Keyboard& keyboard, std::string_view fileName);

}  // namespace vestibar
