#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vestibar {

// The plain text that every form of vestibar-view shows, in UTF-8: a paragraph of a document as
// words to read, and a count with its noun.

// A paragraph's text (given without its CR LF): its lines separated by "\n", the byte 0xFF as a
// blank and everything else from code page 437.
std::string paragraphUtf8(std::string_view paragraph);

// A count with its noun, "1 call" or "2 calls".
std::string plural(std::size_t count, std::string_view one, std::string_view many);

}  // namespace vestibar
