#include <unistd.h>

#include <iostream>

#include "host/streams/standard_streams.h"

namespace vestibar {

// POSIX streams carry bytes as they are already.
void useBinaryStandardStreams() {}

void showUtf8OnConsole() {}

bool readsATerminal(const std::istream& stream) {
  return &stream == &std::cin && isatty(STDIN_FILENO) == 1;
}

bool standardOutputIsATerminal() { return isatty(STDOUT_FILENO) == 1; }

}  // namespace vestibar
