#include "host/standard_streams.h"

namespace vestibar {

// POSIX streams carry bytes as they are already.
void useBinaryStandardStreams() {}

void showUtf8OnConsole() {}

}  // namespace vestibar
