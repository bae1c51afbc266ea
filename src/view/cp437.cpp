#include "view/cp437.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>
#include <vector>

namespace vestibar {
namespace {

// The glyphs that a DOS screen shows for the control bytes 0x00 to 0x1F, eight a row: 0x00 as a
// blank, then the smiling faces, the card suits, the bullets, the notes, the arrows and the
// triangles. A document's text shows them as a DOS screen did, so that no byte of it reaches a
// terminal as a control character.
constexpr std::array<char16_t, 32> kControlGlyphs = {
    // 0x00: the blank, faces, card suits, the bullet
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  //
    // 0x08: inverse bullet, circles, the signs of male and female, notes, the sun
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  //
    // 0x10: pointers, arrows, the double exclamation mark, pilcrow and section signs
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  //
    // 0x18: arrows, the right angle, triangles
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  //
};
// The glyph of 0x7F, the house.
constexpr char16_t kDeleteGlyph = 0x2302;

// The upper half of code page 437, 0x80 to 0xFF, sixteen bytes a row.
constexpr std::array<char16_t, 128> kUpperHalf = {
    // 0x80: accented capitals and small letters
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  //
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  //
    // 0x90: more letters and the currency signs
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  //
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  //
    // 0xA0: Spanish letters, ordinals, fractions, guillemets
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  //
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  //
    // 0xB0: shades and box drawing
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  //
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  //
    // 0xC0: box drawing; 0xC4 is the horizontal line of the document's rule
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  //
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  //
    // 0xD0: box drawing and blocks
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  //
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  //
    // 0xE0: Greek letters and mathematical signs
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  //
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  //
    // 0xF0: mathematical signs; 0xFF is the no-break space
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  //
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  //
};

// The length of the well-formed UTF-8 character that begins at `at`, and the character; 0 where
// none begins there (a stray byte, a cut or overlong sequence, a surrogate, a code point past
// U+10FFFF).
std::size_t utf8CharacterAt(std::string_view text, std::size_t at, char32_t& character) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) {
    character = lead;
    return 1;
  }
  const std::size_t length = lead < 0xC2   ? 0
                             : lead < 0xE0 ? 2
                             : lead < 0xF0 ? 3
                             : lead < 0xF5 ? 4
                                           : 0;
  if (length == 0 || at + length > text.size()) return 0;
  character = lead & (0x3Fu >> (length - 1));
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    character = character << 6 | (byte(i) & 0x3Fu);
  }
  constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (character < kLeast[length] || character > 0x10FFFF ||
      (character >= 0xD800 && character <= 0xDFFF)) {
    return 0;
  }
  return length;
}

// Each character beyond ASCII that code page 437 has, with its byte, in the order of the
// characters: the upper half and the glyphs of the control bytes.
const std::vector<std::pair<char32_t, unsigned char>>& bytesOfCharacters() {
  static const std::vector<std::pair<char32_t, unsigned char>> table = [] {
    std::vector<std::pair<char32_t, unsigned char>> bytes;
    for (unsigned byte = 0; byte <= 0xFF; ++byte) {
      const char32_t character = cp437Character(static_cast<unsigned char>(byte));
      if (character >= 0x80) bytes.emplace_back(character, static_cast<unsigned char>(byte));
    }
    std::sort(bytes.begin(), bytes.end());
    return bytes;
  }();
  return table;
}

}  // namespace

char32_t cp437Character(unsigned char byte) {
  if (byte < kControlGlyphs.size()) return kControlGlyphs[byte];
  if (byte == 0x7F) return kDeleteGlyph;
  return byte < 0x80 ? char32_t{byte} : char32_t{kUpperHalf[byte - 0x80u]};
}

void appendUtf8(std::string& out, char32_t character) {
  const auto byte = [](char32_t bits) { return static_cast<char>(bits); };
  if (character < 0x80) {
    out += byte(character);
  } else if (character < 0x800) {
    out += byte(0xC0 | (character >> 6));
    out += byte(0x80 | (character & 0x3F));
  } else if (character < 0x10000) {
    out += byte(0xE0 | (character >> 12));
    out += byte(0x80 | ((character >> 6) & 0x3F));
    out += byte(0x80 | (character & 0x3F));
  } else {
    out += byte(0xF0 | (character >> 18));
    out += byte(0x80 | ((character >> 12) & 0x3F));
    out += byte(0x80 | ((character >> 6) & 0x3F));
    out += byte(0x80 | (character & 0x3F));
  }
}

void appendCp437AsUtf8(std::string& out, std::string_view cp437Text) {
  for (const char c : cp437Text) appendUtf8(out, cp437Character(static_cast<unsigned char>(c)));
}

std::string cp437AsUtf8(std::string_view cp437Text) {
  std::string text;
  appendCp437AsUtf8(text, cp437Text);
  return text;
}

std::optional<unsigned char> cp437ByteOf(char32_t character) {
  if (character < 0x80) return static_cast<unsigned char>(character);
  const auto& bytes = bytesOfCharacters();
  const auto found = std::lower_bound(bytes.begin(), bytes.end(),
                                      std::pair<char32_t, unsigned char>{character, 0});
  if (found == bytes.end() || found->first != character) return std::nullopt;
  return found->second;
}

std::string utf8AsCp437(std::string_view utf8Text, std::string& why) {
  std::string bytes;
  bytes.reserve(utf8Text.size());
  for (std::size_t at = 0; at < utf8Text.size();) {
    char32_t character = 0;
    const std::size_t length = utf8CharacterAt(utf8Text, at, character);
    const std::optional<unsigned char> byte =
        length > 0 ? cp437ByteOf(character) : std::optional<unsigned char>();
    if (byte) {
      bytes += static_cast<char>(*byte);
    } else {
      bytes += '?';
      if (why.empty() && length == 0) {
        why = "its byte " + std::to_string(at + 1) + " is no part of a UTF-8 character";
      } else if (why.empty()) {
        char name[16];
        // At most "U+10FFFF": it always fits.
        static_cast<void>(
            std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(character)));
        why = "it holds " + std::string(name) + ", which code page 437 lacks";
      }
    }
    at += length > 0 ? length : 1;
  }
  return bytes;
}

bool isUtf8BeyondAscii(std::string_view text) {
  bool beyond = false;
  for (std::size_t at = 0; at < text.size();) {
    char32_t character = 0;
    const std::size_t length = utf8CharacterAt(text, at, character);
    if (length == 0) return false;
    beyond = beyond || length > 1;
    at += length;
  }
  return beyond;
}

}  // namespace vestibar
