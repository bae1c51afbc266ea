#pragma once

#include <iosfwd>

namespace vestibar {

// Makes standard input, output and error carry bytes as they are, so that a redirected transcript,
// document or CSV file holds the same bytes on every system. (The Windows C runtime would add a
// CR before every line end and end its input at a byte 0x1A.)
void useBinaryStandardStreams();

// Lets a console show the UTF-8 text written to standard output; the console gets its own output
// code page back when the program ends, by exit or by Ctrl+C. Terminals elsewhere take UTF-8 as
// their locale says, so nothing changes there.
void showUtf8OnConsole();

// Whether `stream` reads a terminal (on Windows a console), where a person would type what it
// gives: only the process's standard input, std::cin, can; any other stream is none.
bool readsATerminal(const std::istream& stream);

// Whether standard output is a terminal (on Windows a console), where a person reads what the
// program writes as it scrolls by.
bool standardOutputIsATerminal();

}  // namespace vestibar
