/*
 * Turns a paragraph's bytes into UTF-8 one at a time, and joins counts to their nouns.
 */
#include "view/plain_text.h"

#include "text/program_templates.h"
#include "view/cp437.h"
#include "view/document_layout.h"

namespace vestibar {

std::string paragraphUtf8(std::string_view paragraph) {
  std::string text;
  text.reserve(paragraph.size() + paragraph.size() / 4);
  for (const char c : paragraph) {
    if (c == kParagraphLineSeparator) {
      text += '\n';
    } else if (c == kBlankPlace) {
      text += ' ';
    } else {
      // Where char is signed, bytes from 0x80 up are negative, so the cast is needed to give 128
      // to 255.
      appendUtf8(text, cp437Character(static_cast<unsigned char>(c)));
    }
  }
  return text;
}

std::string plural(std::size_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

}  // namespace vestibar
