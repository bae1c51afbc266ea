#pragma once

#include <string>
#include <string_view>

namespace vestibar {

// The Unicode character of a byte of DOS code page 437, the code page every VESTIBAR.DOC is
// written in. Bytes below 0x80 are ASCII, control bytes included; 0x80 to 0xFF are the code page's
// letters, box drawing and symbols (0xC4 is the rule line's U+2500, 0xFF the no-break space).
char32_t cp437Character(unsigned char byte);

// Appends the UTF-8 form of a Unicode character.
void appendUtf8(std::string& out, char32_t character);

// Appends the UTF-8 form of text in code page 437.
void appendCp437AsUtf8(std::string& out, std::string_view cp437Text);

// The UTF-8 form of text in code page 437.
std::string cp437AsUtf8(std::string_view cp437Text);

}  // namespace vestibar
