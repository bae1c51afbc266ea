#pragma once

#include "host/system_handle.h"

namespace vestibar {

// The file descriptor that a handle holds; -1 for none.
inline int descriptorOf(const SystemHandle& handle) { return static_cast<int>(handle.value()); }

}  // namespace vestibar
