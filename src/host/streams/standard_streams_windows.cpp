#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <iostream>

#include "host/streams/standard_streams.h"

namespace vestibar {
namespace {

UINT gOriginalCodePage = 0;

void restoreCodePage() noexcept {
  if (gOriginalCodePage != 0) SetConsoleOutputCP(gOriginalCodePage);
  gOriginalCodePage = 0;
}

extern "C" void restoreCodePageAtExit() { restoreCodePage(); }

// Gives the code page back and lets the break end the program as it would have.
BOOL WINAPI restoreCodePageOnBreak(DWORD) {
  restoreCodePage();
  return FALSE;
}

}  // namespace

void useBinaryStandardStreams() {
  for (std::FILE* stream : {stdin, stdout, stderr}) _setmode(_fileno(stream), _O_BINARY);
}

void showUtf8OnConsole() {
  DWORD mode = 0;
  if (!GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode)) return;
  const UINT codePage = GetConsoleOutputCP();
  if (codePage == CP_UTF8 || !SetConsoleOutputCP(CP_UTF8)) return;
  gOriginalCodePage = codePage;
  // Where nothing could give the code page back at exit, the console keeps its own.
  if (std::atexit(restoreCodePageAtExit) != 0) {
    restoreCodePage();
    return;
  }
  SetConsoleCtrlHandler(restoreCodePageOnBreak, TRUE);
}

// GetConsoleMode tells a console from everything else, the device NUL included.
bool readsATerminal(const std::istream& stream) {
  DWORD mode = 0;
  return &stream == &std::cin && GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

bool standardOutputIsATerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

}  // namespace vestibar
