/*
 * Checks the conversion from code page 437 to UTF-8 at three levels: single bytes against known
 * characters, the upper half as a whole, and the UTF-8 encoding by itself at the edges of its
 * ranges.
 */
#include "view/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace vestibar {
namespace {

TEST(Cp437Test, BytesBecomeTheirCharactersInUtf8) {
  struct Case {
    unsigned char byte;
    std::string utf8;
  };
  // A zero byte is text like any other, so its expected string is built with a length; a plain
  // literal would end at the zero and be empty.
  const std::vector<Case> cases = {
      {0x41, "A"},
      {0x00, std::string(1, '\0')},
      {0x0B, "\x0B"},
      {0x7F, "\x7F"},
      {0x80, "\xC3\x87"},      // Ç
      {0x81, "\xC3\xBC"},      // ü
      {0x8E, "\xC3\x84"},      // Ä
      {0x99, "\xC3\x96"},      // Ö
      {0x9A, "\xC3\x9C"},      // Ü
      {0x9E, "\xE2\x82\xA7"},  // ₧
      {0xA8, "\xC2\xBF"},      // ¿
      {0xB0, "\xE2\x96\x91"},  // ░
      {0xB3, "\xE2\x94\x82"},  // │
      {0xC4, "\xE2\x94\x80"},  // ─, the rule line
      {0xCD, "\xE2\x95\x90"},  // ═
      {0xDB, "\xE2\x96\x88"},  // █
      {0xE1, "\xC3\x9F"},      // ß
      {0xE6, "\xC2\xB5"},      // µ
      {0xF8, "\xC2\xB0"},      // °
      {0xFE, "\xE2\x96\xA0"},  // ■
      {0xFF, "\xC2\xA0"},      // no-break space
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cp437AsUtf8(std::string(1, static_cast<char>(c.byte))), c.utf8)
        << "byte 0x" << std::hex << int{c.byte};
  }
}

TEST(Cp437Test, UpperHalfIsOneHundredAndTwentyEightDistinctPrintableCharacters) {
  std::set<char32_t> characters;
  // An int counts here because an unsigned char would wrap from 0xFF to 0 and the loop would not
  // end.
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    const char32_t character = cp437Character(static_cast<unsigned char>(byte));
    // U+0080 to U+009F are control characters, so the printable ones beyond ASCII begin at U+00A0.
    EXPECT_GE(character, char32_t{0xA0}) << "byte 0x" << std::hex << byte << " is no control";
    characters.insert(character);
  }
  // The set drops duplicates, so 128 entries mean that no two bytes share a character.
  EXPECT_EQ(characters.size(), 128u);
}

TEST(Cp437Test, TextKeepsItsOrder) {
  EXPECT_EQ(cp437AsUtf8("K\x99HN \xC4-"), "K\xC3\x96HN \xE2\x94\x80-");
  EXPECT_EQ(cp437AsUtf8(""), "");
}

TEST(Utf8Test, EachCharacterTakesTheBytesOfItsRange) {
  struct Case {
    char32_t character;
    std::string utf8;
  };
  // The last character of each length and the first of the next: one byte up to U+007F, two up to
  // U+07FF, three up to U+FFFF, four up to U+10FFFF, the end of Unicode.
  const std::vector<Case> cases = {
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const Case& c : cases) {
    std::string text;
    appendUtf8(text, c.character);
    EXPECT_EQ(text, c.utf8) << "U+" << std::hex << static_cast<unsigned>(c.character);
  }
}

}  // namespace
}  // namespace vestibar
