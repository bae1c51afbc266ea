#pragma once

#include <string>
#include <string_view>

#include "view/document_layout.h"

namespace vestibar {

// The text and the CSV form of vestibar-view, in UTF-8.

// How the text form ends its lines: without the blanks that fill each line of the document to
// its width, as a reader, a search or a diff wants them; or at the document's own widths, every
// blank kept.
enum class LineWidths { kTrimmed, kDocument };

// A paragraph (given without its CR LF) as text: each of its lines on a line of its own, ended by
// "\n", with the byte 0xFF as a blank and everything else from code page 437.
void appendParagraphText(std::string& out, std::string_view paragraph, LineWidths widths);

// The names of the CSV form's fields, separated by commas: the call's fields (call_fields.h),
// and where `documentColumn` is set (several documents, whose rows name each its document)
// "document".
std::string csvFieldNames(bool documentColumn);
// The first row of the CSV form: the names of its fields, and CR LF.
std::string csvHeaderRow(bool documentColumn);

// One field of a CSV row: the text as it stands, or within double quotes, each quote doubled, when
// it holds a comma, a quote or a line end.
std::string csvField(std::string_view utf8Text);

// A call as one CSV row, its fields in their order, ended by CR LF. Where `document` is given
// (several documents), the row ends with it, the name of the document that holds the call.
void appendCsvRow(std::string& out, const CallEntry& call, const std::string* document = nullptr);

// A paragraph that is no call as one CSV row: its whole text, lines ended by "\n", in the first
// field, and the other fields empty. Nothing in it is taken for a field it may not be. `document`
// as for appendCsvRow.
void appendCsvTextRow(std::string& out, std::string_view paragraph,
                      const std::string* document = nullptr);

}  // namespace vestibar
