#pragma once

// Test support: a zip file read back as the tests of the Office Open XML writers need it, each
// entry checked on the way (its local header against the central directory, its deflated bytes
// inflated by zlib to the size and the CRC-32 that both name), and what XML 1.0 cannot hold.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vestibar::testing {

struct ZipEntry {
  std::string name;
  std::string bytes;
  std::uint16_t dosTime = 0;
  std::uint16_t dosDate = 0;
};

inline std::uint32_t little(std::string_view bytes, std::size_t at, std::size_t size) {
  std::uint32_t value = 0;
  for (std::size_t i = size; i-- > 0;) {
    value = value << 8 | static_cast<unsigned char>(at + i < bytes.size() ? bytes[at + i] : 0);
  }
  return value;
}

inline std::string inflated(std::string_view packed, std::size_t size) {
  std::string out(size, '\0');
  z_stream stream{};
  EXPECT_EQ(inflateInit2(&stream, -15), Z_OK);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  stream.avail_in = static_cast<uInt>(packed.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END);
  EXPECT_EQ(stream.total_out, size);
  EXPECT_EQ(stream.avail_in, 0u) << "deflated bytes beyond the stream's end";
  inflateEnd(&stream);
  return out;
}

// The entries in the order of the central directory, which must be that of the file. A fault
// is a test failure, and reading stops at it.
inline std::vector<ZipEntry> zipEntries(std::string_view zip) {
  std::vector<ZipEntry> entries;
  constexpr std::size_t kEndSize = 22;
  if (zip.size() < kEndSize || little(zip, zip.size() - kEndSize, 4) != 0x06054B50) {
    ADD_FAILURE() << "no end of the central directory where a zip without a comment has it";
    return entries;
  }
  const std::size_t end = zip.size() - kEndSize;
  const std::size_t count = little(zip, end + 10, 2);
  EXPECT_EQ(little(zip, end + 8, 2), count);
  std::size_t at = little(zip, end + 16, 4);
  EXPECT_EQ(at + little(zip, end + 12, 4), end) << "the directory ends where its end begins";
  std::size_t local = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (little(zip, at, 4) != 0x02014B50) {
      ADD_FAILURE() << "entry " << i << ": no directory header";
      return entries;
    }
    const std::size_t nameSize = little(zip, at + 28, 2);
    const std::size_t offset = little(zip, at + 42, 4);
    ZipEntry entry;
    entry.name = std::string(zip.substr(at + 46, nameSize));
    EXPECT_EQ(offset, local) << entry.name << ": the entries follow one another";
    EXPECT_EQ(little(zip, offset, 4), 0x04034B50u) << entry.name;
    EXPECT_EQ(zip.substr(offset + 4, 26), zip.substr(at + 6, 26))
        << entry.name << ": the local header says what the directory says";
    EXPECT_EQ(little(zip, at + 10, 2), 8u) << entry.name << ": deflated";
    entry.dosTime = static_cast<std::uint16_t>(little(zip, at + 12, 2));
    entry.dosDate = static_cast<std::uint16_t>(little(zip, at + 14, 2));
    const std::uint32_t crc = little(zip, at + 16, 4);
    const std::size_t packedSize = little(zip, at + 20, 4);
    const std::size_t size = little(zip, at + 24, 4);
    const std::size_t data = offset + 30 + nameSize + little(zip, offset + 28, 2);
    entry.bytes = inflated(zip.substr(data, packedSize), size);
    EXPECT_EQ(crc32(0, reinterpret_cast<const Bytef*>(entry.bytes.data()),
                    static_cast<uInt>(entry.bytes.size())),
              crc)
        << entry.name;
    local = data + packedSize;
    at += 46 + nameSize + little(zip, at + 30, 2) + little(zip, at + 32, 2);
    entries.push_back(std::move(entry));
  }
  EXPECT_EQ(local, little(zip, end + 16, 4)) << "the directory follows the last entry";
  return entries;
}

// Where the first character of UTF-8 text stands that begins with no lead byte or is cut short,
// or that XML 1.0 cannot hold (a control character other than tab, line feed and carriage
// return, a surrogate, U+FFFE, U+FFFF); npos where there is none.
inline std::size_t firstNonXmlCharacter(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if ((lead >= 0x80 && lead < 0xC2) || lead > 0xF4 || at + length > text.size()) return at;
    char32_t character = length == 1 ? lead : lead & (0x3Fu >> (length - 1));
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[at + k]);
      if ((next & 0xC0) != 0x80) return at;
      character = character << 6 | (next & 0x3F);
    }
    const bool allowed = character == 0x09 || character == 0x0A || character == 0x0D ||
                         (character >= 0x20 && character <= 0xD7FF) ||
                         (character >= 0xE000 && character <= 0xFFFD) ||
                         (character >= 0x10000 && character <= 0x10FFFF);
    if (!allowed) return at;
    at += length;
  }
  return std::string_view::npos;
}

}  // namespace vestibar::testing
