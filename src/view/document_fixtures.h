#pragma once

// Test support: paragraphs of a VESTIBAR.DOC written byte by byte, as the converter lays them out.

#include <algorithm>
#include <string>
#include <string_view>

#include "view/cp437.h"

namespace vestibar::document_fixtures {

inline std::string padded(std::string_view text, std::size_t width) {
  std::string field(text.substr(0, std::min(width, text.size())));
  field.resize(width, ' ');
  return field;
}

// The 244-byte header paragraph, CR LF included.
inline std::string headerParagraph() {
  return std::string("Date:     \xFF") +
         "Start:   Time:  Faxnumber/Fax-ID:" + std::string(19, ' ') +
         "Note:" + std::string(12, ' ') + '\x0B' + std::string(27, ' ') +
         "Filename/s:" + std::string(42, ' ') + '\x0B' + std::string(80, '\xC4') + "\r\n";
}

// A record line without its line end: date, 0xFF, start, the duration as written (6 characters,
// or 8 when widened, "%10000.0"), the remote text in 27 columns, 9 blanks, the status in 17 and the
// file names in 53.
inline std::string recordLine(std::string_view date, std::string_view start,
                              std::string_view duration, std::string_view remote,
                              std::string_view status, std::string_view fileNames) {
  return std::string(date) + '\xFF' + std::string(start) + ' ' + std::string(duration) + ' ' +
         padded(remote, 27) + std::string(9, ' ') + padded(status, 17) + padded(fileNames, 53);
}

// The paragraph of a record line, CR LF included: the line cut at columns 80, 130 and 133, and
// "..." unless columns 131 to 133 are blanks.
inline std::string callParagraph(std::string_view line) {
  const auto columns = [&](std::size_t from, std::size_t count) {
    return from < line.size() ? line.substr(from, count) : std::string_view();
  };
  const std::string_view mark = columns(130, 3);
  return std::string(columns(0, 80)) + '\x0B' + std::string(27, ' ') + padded(columns(80, 50), 50) +
         (mark == "   " ? "   " : "...") + "\r\n";
}

// A document as archives and copies change it. dos2unix: each CR LF becomes LF.
inline std::string withLineFeeds(std::string bytes) {
  for (std::size_t at = bytes.find("\r\n"); at != std::string::npos; at = bytes.find("\r\n", at)) {
    bytes.erase(at, 1);
  }
  return bytes;
}

// iconv -f cp437 -t utf-8: the bytes below 0x80 as they are, the others as their characters.
inline std::string asUtf8(std::string_view cp437) {
  std::string utf8;
  for (const char c : cp437) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      utf8 += c;
    } else {
      appendUtf8(utf8, cp437Character(byte));
    }
  }
  return utf8;
}

}  // namespace vestibar::document_fixtures
