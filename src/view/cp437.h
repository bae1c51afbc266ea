#pragma once

#include <string>
#include <string_view>

namespace vestibar {

// The Unicode character of a byte of DOS code page 437, the code page every VESTIBAR.DOC is
// written in, as a DOS screen shows it: the printable bytes below 0x80 are ASCII; the control
// bytes 0x01 to 0x1F and 0x7F are the glyphs the screen shows for them (0x01 U+263A, 0x1B the
// arrow U+2190, 0x7F the house U+2302) and 0x00 a blank, so that no byte becomes a control
// character; 0x80 to 0xFF are the code page's letters, box drawing and symbols (0xC4 is the rule
// line's U+2500, 0xFF the no-break space). The layout's own bytes (0x0B between a paragraph's
// lines, the CR LF at its end) are the reader's to take off before a text is turned into
// characters.
char32_t cp437Character(unsigned char byte);

// Appends the UTF-8 form of a Unicode character.
void appendUtf8(std::string& out, char32_t character);

// Appends the UTF-8 form of text in code page 437.
void appendCp437AsUtf8(std::string& out, std::string_view cp437Text);

// The UTF-8 form of text in code page 437.
std::string cp437AsUtf8(std::string_view cp437Text);

}  // namespace vestibar
