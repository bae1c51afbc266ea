#pragma once

#include <string_view>

namespace vestibar {

// The version of every program of the project; the build and the package take it from here.
inline constexpr std::string_view programVersion = "2.00";

}  // namespace vestibar
