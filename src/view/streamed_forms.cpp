/*
 * Turns paragraphs and calls into UTF-8 text lines or CSV rows, appended to the caller's string.
 * Code page 437 is converted before a field is quoted; a document's name is quoted as given.
 * Header and rows keep equal field counts only if both are made with the document column or both
 * without it.
 */
#include "view/streamed_forms.h"

#include <algorithm>

#include "text/program_templates.h"
#include "view/call_fields.h"
#include "view/cp437.h"
#include "view/plain_text.h"

namespace vestibar {

void appendParagraphText(std::string& out, std::string_view paragraph, LineWidths widths) {
  const std::string text = paragraphUtf8(paragraph);
  for (std::size_t start = 0;;) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    std::string_view line = std::string_view(text).substr(start, end - start);
    // On a line of blanks alone, npos + 1 wraps to 0, which leaves the line empty.
    if (widths == LineWidths::kTrimmed) line = line.substr(0, line.find_last_not_of(' ') + 1);
    out += line;
    out += '\n';
    // Tested after the line is written, so an empty paragraph still gives one "\n".
    if (end == text.size()) return;
    start = end + 1;
  }
}

std::string csvField(std::string_view utf8Text) {
  if (utf8Text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(utf8Text);
  std::string field = "\"";
  for (const char c : utf8Text) {
    if (c == '"') field += '"';
    field += c;
  }
  field += '"';
  return field;
}

namespace {

// The end of a row: the document's field where there is one, and CR LF.
void endCsvRow(std::string& out, const std::string* document) {
  if (document != nullptr) {
    out += ',';
    out += csvField(*document);
  }
  out += kLineEnd;
}

}  // namespace

std::string csvFieldNames(bool documentColumn) {
  std::string names;
  for (const CallField& field : kCallFields) {
    if (!names.empty()) names += ',';
    names += field.name;
  }
  if (documentColumn) names += ',' + std::string(kDocumentField.name);
  return names;
}

std::string csvHeaderRow(bool documentColumn) {
  return csvFieldNames(documentColumn) + std::string(kLineEnd);
}

void appendCsvRow(std::string& out, const CallEntry& call, const std::string* document) {
  for (const CallField& field : kCallFields) {
    // Told by address, since `out` may already hold earlier rows and a field may be empty.
    if (&field != &kCallFields.front()) out += ',';
    out += csvField(cp437AsUtf8(field.text(call)));
  }
  endCsvRow(out, document);
}

void appendCsvTextRow(std::string& out, std::string_view paragraph, const std::string* document) {
  out += csvField(paragraphUtf8(paragraph));
  // With seven call fields, six commas; endCsvRow adds the one before the document.
  out.append(kCallFields.size() - 1, ',');
  endCsvRow(out, document);
}

}  // namespace vestibar
