#include "view/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "view/document_fixtures.h"

namespace vestibar {
namespace {

TEST(Cp437Test, BytesBecomeTheirCharactersInUtf8) {
  struct Case {
    unsigned char byte;
    std::string utf8;
  };
  const std::vector<Case> cases = {
      {0x41, "A"},
      {0x20, " "},
      {0x7E, "~"},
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

// Each control byte is the glyph a DOS screen shows for it, 0x00 a blank: a document's text holds
// no control character, so an ESC of a remote station's identifier cannot reach a terminal.
TEST(Cp437Test, ControlBytesBecomeTheGlyphsOfTheDosScreen) {
  struct Case {
    unsigned char byte;
    std::string utf8;
  };
  const std::vector<Case> cases = {
      {0x00, " "},
      {0x01, "\xE2\x98\xBA"},  // ☺
      {0x02, "\xE2\x98\xBB"},  // ☻
      {0x03, "\xE2\x99\xA5"},  // ♥
      {0x04, "\xE2\x99\xA6"},  // ♦
      {0x05, "\xE2\x99\xA3"},  // ♣
      {0x06, "\xE2\x99\xA0"},  // ♠
      {0x07, "\xE2\x80\xA2"},  // •, the bell
      {0x08, "\xE2\x97\x98"},  // ◘
      {0x09, "\xE2\x97\x8B"},  // ○, the tab
      {0x0A, "\xE2\x97\x99"},  // ◙, the line feed
      {0x0B, "\xE2\x99\x82"},  // ♂
      {0x0C, "\xE2\x99\x80"},  // ♀
      {0x0D, "\xE2\x99\xAA"},  // ♪, the carriage return
      {0x0E, "\xE2\x99\xAB"},  // ♫
      {0x0F, "\xE2\x98\xBC"},  // ☼
      {0x10, "\xE2\x96\xBA"},  // ►
      {0x11, "\xE2\x97\x84"},  // ◄
      {0x12, "\xE2\x86\x95"},  // ↕
      {0x13, "\xE2\x80\xBC"},  // ‼
      {0x14, "\xC2\xB6"},      // ¶
      {0x15, "\xC2\xA7"},      // §
      {0x16, "\xE2\x96\xAC"},  // ▬
      {0x17, "\xE2\x86\xA8"},  // ↨
      {0x18, "\xE2\x86\x91"},  // ↑
      {0x19, "\xE2\x86\x93"},  // ↓
      {0x1A, "\xE2\x86\x92"},  // →
      {0x1B, "\xE2\x86\x90"},  // ←, the escape
      {0x1C, "\xE2\x88\x9F"},  // ∟
      {0x1D, "\xE2\x86\x94"},  // ↔
      {0x1E, "\xE2\x96\xB2"},  // ▲
      {0x1F, "\xE2\x96\xBC"},  // ▼
      {0x7F, "\xE2\x8C\x82"},  // ⌂, the delete
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cp437AsUtf8(std::string(1, static_cast<char>(c.byte))), c.utf8)
        << "byte 0x" << std::hex << int{c.byte};
  }
}

// No byte at all becomes a control character, of C0 or of C1.
TEST(Cp437Test, NoByteIsAControlCharacter) {
  for (int byte = 0x00; byte <= 0xFF; ++byte) {
    const char32_t character = cp437Character(static_cast<unsigned char>(byte));
    EXPECT_TRUE(character >= 0x20 && !(character >= 0x7F && character <= 0x9F))
        << "byte 0x" << std::hex << byte << " is U+" << static_cast<unsigned>(character);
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
  EXPECT_EQ(cp437AsUtf8("\x1B]0;X\x07"), "\xE2\x86\x90]0;X\xE2\x80\xA2");
  EXPECT_EQ(cp437AsUtf8(""), "");
}

// Every byte comes back from the UTF-8 that iconv makes of it, and from the glyph this program
// shows for it, as the text view writes a document.
TEST(Cp437Test, Utf8ComesBackAsTheBytesItStandsFor) {
  for (unsigned byte = 0; byte <= 0xFF; ++byte) {
    SCOPED_TRACE(byte);
    const std::string cp437(1, static_cast<char>(byte));
    std::string why;
    EXPECT_EQ(utf8AsCp437(document_fixtures::asUtf8(cp437), why), cp437);
    EXPECT_EQ(why, "");
    // The glyph of 0x00 is the blank, which is 0x20 itself.
    if (byte != 0) {
      EXPECT_EQ(utf8AsCp437(cp437AsUtf8(cp437), why), cp437);
    }
  }
  std::string why;
  EXPECT_EQ(utf8AsCp437("Gr\xC3\xBC\xC3\x9F \xE2\x94\x80", why), "Gr\x81\xE1 \xC4");
  EXPECT_TRUE(isUtf8BeyondAscii("Gr\xC3\xBC\xC3\x9F"));
  EXPECT_FALSE(isUtf8BeyondAscii("Gruss"));
  EXPECT_FALSE(isUtf8BeyondAscii("Gr\x81\xE1")) << "code page 437 is no UTF-8";
}

// What is no UTF-8, or no character of code page 437, is said of its first place, which becomes
// "?" as every later one does.
TEST(Cp437Test, WhatUtf8CannotGiveIsSaid) {
  struct Case {
    std::string utf8;
    std::string cp437;
    std::string why;
  };
  const std::vector<Case> cases = {
      {"5 \xE2\x82\xAC", "5 ?", "it holds U+20AC, which code page 437 lacks"},
      {"a\x81"
       "b",
       "a?b", "its byte 2 is no part of a UTF-8 character"},
      {"\xC3", "?", "its byte 1 is no part of a UTF-8 character"},
      {"\xE2\x94", "??", "its byte 1 is no part of a UTF-8 character"},
      {"\xC0\x80", "??", "its byte 1 is no part of a UTF-8 character"},       // overlong
      {"\xED\xA0\x80", "???", "its byte 1 is no part of a UTF-8 character"},  // a surrogate
      {"\xF0\x9F\x98\x80 \xE2\x82\xAC", "? ?", "it holds U+1F600, which code page 437 lacks"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    std::string why;
    EXPECT_EQ(utf8AsCp437(c.utf8, why), c.cp437);
    EXPECT_EQ(why, c.why);
    EXPECT_EQ(isUtf8BeyondAscii(c.utf8), !c.why.starts_with("its byte"));
  }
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
