#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace vestibar {

inline constexpr std::size_t kResultNameCount = 81;     // result codes 0 to 80
inline constexpr std::size_t kAttributeNameCount = 14;  // attribute indices 0 to 13

// The names that one code set gives to coded record bytes. The texts point into constant data
// of the program, so a CodeTables is cheap to build and to copy.
struct CodeTables {
  // By result code; a code that the set does not name has the empty text.
  std::array<std::string_view, kResultNameCount> resultNames;
  // Line speeds at 0 to 6 (each 5 characters), page formats at 7 to 9, resolutions at 10 to 13.
  std::array<std::string_view, kAttributeNameCount> attributeNames;
};

// The tables of code set 1 (LayoutA) or 2 (LayoutB). Any other set number is a fatal failure.
CodeTables loadCodeTables(int set);

}  // namespace vestibar
