/*
 * Gives the console and keyboard members bodies without effect: output is dropped, row() is empty
 * for any row, and pauseOneSecond() returns at once.
 */
#include "host/test_console.h"

namespace vestibar {

TestConsole::TestConsole() {}
void TestConsole::clearScreen() {}
void TestConsole::moveCursor(int, int) {}
void TestConsole::setColours(int, int) {}
void TestConsole::write(std::string_view) {}
void TestConsole::endLine() {}
void TestConsole::bell() {}
std::string TestConsole::row(int) const { return {}; }
void TestConsole::scrollUp() {}
void TestKeyboard::pauseOneSecond() {}

}  // namespace vestibar
