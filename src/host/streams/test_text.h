#pragma once

// Test support for texts, free of GoogleTest so that the fuzz targets can use it too.

#include <cstddef>
#include <string_view>

namespace vestibar::testing {

// How often `part`, which is not empty, stands in `text`, counted from the start without
// overlaps.
inline std::size_t countOf(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos;
       at = text.find(part, at + part.size())) {
    ++count;
  }
  return count;
}

}  // namespace vestibar::testing
