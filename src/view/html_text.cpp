/*
 * Turns raw text into HTML that can be put into a page. Both appenders first get UTF-8, by
 * converting code page 437 or by replacing stray bytes, and then share one escaping loop. The
 * element helper escapes nothing, so its callers must pass it finished HTML.
 */
#include "view/html_text.h"

#include "view/cp437.h"

namespace vestibar {

void appendHtmlEscaped(std::string& out, std::string_view utf8Text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : utf8Text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        // The unsigned byte matters: bytes from 0x80 up belong to multi-byte characters and must
        // pass unchanged. Escape, 0x1B, becomes &#x1B;.
        if ((byte < 0x20 && c != '\t' && c != '\n') || byte == 0x7F) {
          out += "&#x";
          out += kHex[byte >> 4];
          out += kHex[byte & 0xF];
          out += ';';
        } else {
          out += c;
        }
    }
  }
}

std::string wellFormedUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    // The smallest code point that needs this length; a lower one is an overlong form, as E0 80 AF
    // would be.
    char32_t least = 0;
    if (lead < 0x80) {
      length = 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      least = 0x10000;
    }
    bool fits = length > 0 && i + length <= text.size();
    // Keeps the lead byte's payload bits: for length 3 the mask is 0x0F, so 0xE2 gives 2.
    char32_t character = length <= 1 ? lead : lead & (0x3Fu >> (length - 1));
    for (std::size_t k = 1; fits && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      fits = (next & 0xC0) == 0x80;
      character = character << 6 | (next & 0x3F);
    }
    fits = fits && character >= least && character <= 0x10FFFF &&
           !(character >= 0xD800 && character <= 0xDFFF);
    if (fits) {
      out.append(text.substr(i, length));
      i += length;
    } else {
      // Skips one byte only, so a valid character right after a broken one is not swallowed.
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out;
}

void appendCp437Html(std::string& out, std::string_view cp437Text) {
  appendHtmlEscaped(out, cp437AsUtf8(cp437Text));
}

void appendUtf8Html(std::string& out, std::string_view text) {
  appendHtmlEscaped(out, wellFormedUtf8(text));
}

std::string tag(std::string_view name, std::string_view html, std::string_view className) {
  std::string element;
  element.reserve(2 * name.size() + html.size() + className.size() + 13);
  element += '<';
  element += name;
  if (!className.empty()) {
    element += " class=\"";
    element += className;
    element += '"';
  }
  element += '>';
  element += html;
  element += "</";
  element += name;
  element += '>';
  return element;
}

}  // namespace vestibar
