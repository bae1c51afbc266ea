#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "host/streams/streams.h"

namespace vestibar {

// The longest text the sort takes: it keeps where a line starts and its length in 32 bits.
inline constexpr std::size_t kLongestSortedText = std::numeric_limits<std::uint32_t>::max();

// The sort of SORT: the lines of `text` (each ended by a carriage return, which takes a line feed
// directly after it along; a last line may lack its end) in ascending unsigned byte order, a line
// that is the beginning of another first and equal lines in their input order, each followed by
// CR LF, written to `sink`. A text of 4 GiB or more is a fatal failure.
void sortLines(std::string_view text, ByteSink& sink);

}  // namespace vestibar
