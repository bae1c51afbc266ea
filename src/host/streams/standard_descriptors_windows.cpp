#include "host/streams/standard_descriptors.h"

namespace vestibar {

// The program opens its files as handles, never as C runtime descriptors, so a missing standard
// handle cannot be taken by one of them; the console and the keyboard treat a missing handle as
// no console and no input.
void openClosedStandardDescriptors() {}

}  // namespace vestibar
