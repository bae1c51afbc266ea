#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "text/format_using.h"

namespace vestibar {

// The end of each line the program writes for DOS: of a record line, of a document paragraph, of
// the lines of VESTIBAR.RUN and of the rows of vestibar-view's CSV.
inline constexpr std::string_view kLineEnd = "\r\n";

// What a document paragraph holds besides its fields: the byte that separates its lines, and in
// its last three columns the mark "..." where the file names go on beyond those shown, blanks
// where they do not.
inline constexpr char kParagraphLineSeparator = '\x0B';
inline constexpr std::string_view kMoreFileNamesMark = "...";
inline constexpr std::string_view kNoMoreFileNamesMark = "   ";

// The rule that closes the header paragraph: 80 bytes 0xC4, a horizontal line in code page 437.
inline constexpr std::size_t kRuleLineWidth = 80;
inline const std::string ruleLine(kRuleLineWidth, '\xC4');

// Columns 1 to 80 of a record line: year, "-", month-day, the byte 0xFF, start time, a blank,
// the duration in seconds, a blank, the remote text, 9 blanks and the status text.
inline constexpr LineTemplate recordTemplate =
    "\\  \\_-\\   \\\xFF\\      \\ ####.# \\                         \\         "
    "\\               \\";

// Columns 81 to 133 of a record line: the file-names text.
inline constexpr LineTemplate recordTailTemplate =
    "\\                                                   \\";

// The second line of a document paragraph: 27 blanks, then the file-names text in 50 columns.
inline constexpr LineTemplate fileNamesTemplate =
    "                           \\                                                \\";

}  // namespace vestibar
