#pragma once

#include <optional>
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

// The byte of code page 437 that a Unicode character stands for, as a document converted to UTF-8
// (iconv -f cp437) holds it: U+0000 to U+007F for the bytes below 0x80 as they are, the letters,
// box drawing and symbols of the upper half for theirs, and the glyphs of cp437Character for the
// control bytes they show; none for a character that the code page lacks.
std::optional<unsigned char> cp437ByteOf(char32_t character);

// The code page 437 bytes of UTF-8 text, each character the byte it stands for. Where the text is
// no well-formed UTF-8 or holds a character that code page 437 lacks, `why` says so of the first
// such place ("its byte 12 is no part of a UTF-8 character", "it holds U+20AC, which code page
// 437 lacks"), and that place becomes "?"; `why` stays empty where all is well.
std::string utf8AsCp437(std::string_view utf8Text, std::string& why);

// Whether the text is well-formed UTF-8 that holds a character beyond ASCII, as no document
// written in code page 437 is: its rule of 0xC4 bytes and its 0xFF blanks are no UTF-8.
bool isUtf8BeyondAscii(std::string_view text);

}  // namespace vestibar
