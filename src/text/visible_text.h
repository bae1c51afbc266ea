#pragma once

#include <string>
#include <string_view>

namespace vestibar {

// The text as a report may show it on a terminal: every control character (the bytes 0x00 to
// 0x1F and 0x7F, and the C1 controls U+0080 to U+009F) and every byte that is no part of valid
// UTF-8 is written as a C escape, as `ls -b` shows such names ("\033", "\n", "\t"), so that a
// name of a file or folder can neither move the cursor, set a window's title nor begin a line
// of its own. Everything else, backslashes included, stays as it is.
std::string visibleText(std::string_view text);

}  // namespace vestibar
