#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "view/document_reader.h"

namespace vestibar {

// vestibar-view --docx: documents as a Word document (Office Open XML, .docx), the same calls laid
// out the same way as in VESTIBAR.DOC, for the word processors of today, which open the .DOC
// itself badly (its code page, its 0x0B line breaks, their proportional fonts and narrow pages).
//
//   - Each document is a section of its own. Its page header, on every page, names the document
//     and the span of its calls above its header paragraph (an unfinished run's record lines,
//     which have none, say so instead); the footer says "Page N of M".
//   - Of several documents each section holds the calls that the documents before it do not hold
//     as often (call_repeats.h), and its title says how many repeats it left out. Each section
//     shows its own document's first header paragraph, whatever the documents before it show:
//     its calls keep the columns of their own document, which an older document may have other
//     than a newer one, and its header is the one that names those columns.
//   - One paragraph per call, its two lines joined by a line break and kept together on a page;
//     a paragraph that does not fit the layout likewise, its lines as they stand.
//   - Courier New, which the file names as a modern, fixed-pitch family so that a word processor
//     without it takes another monospace font, at 9 points on every run (a reader may ignore the
//     size where only a style gives it), on A4 in portrait with 15 mm at either side: the 80
//     columns take 152 mm of the 180 (186 on Letter), room for a substitute's wider letters.
//   - The text as the text view shows it: code page 437 as Unicode, 0xFF as a blank, the blanks
//     at the ends of lines left out. A character that XML cannot hold, or that is a control
//     character, becomes U+FFFD, so that every column keeps its place.
//
// The properties give the title (the documents' names and the span of their calls) and
// `created`, in seconds since 1970-01-01 00:00 UTC, as the time the document was made and last
// changed; `version` is the application's. The same documents, version and time give the same
// bytes. More than a zip holds (4 GiB) is a FatalError.
std::string wordDocument(const std::vector<DocumentEntries>& documents, std::string_view version,
                         std::int64_t created);

// The time that SOURCE_DATE_EPOCH gives: seconds since 1970-01-01 00:00 UTC in decimal digits,
// up to the end of the year 9999; none where the value is anything else.
std::optional<std::int64_t> sourceDateEpoch(std::string_view value);

}  // namespace vestibar
