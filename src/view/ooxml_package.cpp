/*
 * Builds the two XML index parts of an Office Open XML package and packs parts into a zip archive
 * held in memory. Each added part is deflated and appended at once behind its local header, while
 * its directory record gathers in a second string. Finishing appends that directory and the end
 * record, so it comes once, after the last part. Sizes and offsets go through a checked 32-bit
 * writer, since the archive is written without the zip64 extension; a limit passed or a zlib
 * failure ends in a FatalError.
 */
#include "view/ooxml_package.h"

#include <zlib.h>

#include <utility>

#include "host/fatal_error.h"

namespace vestibar {
namespace {

constexpr std::uint16_t kZipVersion = 20;  // 2.0: deflate
constexpr std::uint16_t kDeflated = 8;
constexpr std::uint16_t kDosTime = 0;                        // 00:00:00
// Year since 1980, month and day are packed into one number, here 33. With time and date fixed,
// the clock leaves no trace in the archive.
constexpr std::uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;  // 1980-01-01
constexpr std::uint64_t kLargestZipNumber = 0xFFFFFFFFu;
constexpr std::uint16_t kMostEntries = 0xFFFF;

// Low byte first, as zip stores its numbers: 33 becomes 21 00 in hex.
void put16(std::string& out, std::uint16_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>(value >> 8);
}

}  // namespace

std::string contentTypesPart(const std::vector<PartType>& overrides) {
  std::string xml(kXmlDeclaration);
  xml +=
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" "
      "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>";
  for (const PartType& type : overrides) {
    xml += "<Override PartName=\"" + type.part + "\" ContentType=\"" + type.contentType + "\"/>";
  }
  xml += "</Types>";
  return xml;
}

std::string relationshipsPart(const std::vector<Relationship>& relationships) {
  std::string xml(kXmlDeclaration);
  xml +=
      "<Relationships "
      "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  // Ids follow the order of the vector, from rId1, so reordering it changes the id each target
  // gets.
  int id = 0;
  for (const Relationship& relationship : relationships) {
    xml += "<Relationship Id=\"rId" + std::to_string(++id) + "\" Type=\"" + relationship.type +
           "\" Target=\"" + relationship.target + "\"/>";
  }
  xml += "</Relationships>";
  return xml;
}

void ZipArchive::fail(std::string_view why) const {
  throw FatalError("cannot make " + what_ + ": " + std::string(why));
}

// Takes 64 bits so that a size or offset too large is refused here, not silently cut. 0x04034B50
// comes out as 50 4B 03 04.
void ZipArchive::put32(std::string& out, std::uint64_t value) const {
  if (value > kLargestZipNumber) fail("it would hold 4 GiB or more");
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((value >> shift) & 0xFF);
}

// Raw deflate, as a zip entry holds it: no zlib header or trailer (window bits -15).
std::string ZipArchive::deflated(std::string_view bytes) const {
  z_stream stream{};
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) !=
      Z_OK) {
    fail("zlib cannot start to deflate");
  }
  // Room for the worst case, so that a single deflate call with Z_FINISH can complete the stream.
  std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  // Released before the result is checked, because fail throws and would leak zlib's state.
  deflateEnd(&stream);
  if (result != Z_STREAM_END) fail("zlib cannot deflate a part");
  return out;
}

void ZipArchive::add(std::string_view name, std::string_view bytes) {
  // Checked before deflating: zlib's lengths are cast to 32 bits below and in deflated.
  if (bytes.size() > kLargestZipNumber) fail("a part would hold 4 GiB or more");
  if (entries_ == kMostEntries) fail("it would hold more than 65535 parts");
  const std::string packed = deflated(bytes);
  const auto crc =
      crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
  std::string fields;  // what the local header and the directory both say of the entry
  put16(fields, kZipVersion);
  put16(fields, 0);  // no flags
  put16(fields, kDeflated);
  put16(fields, kDosTime);
  put16(fields, kDosDate);
  put32(fields, crc);
  put32(fields, packed.size());
  put32(fields, bytes.size());
  put16(fields, static_cast<std::uint16_t>(name.size()));
  put16(fields, 0);  // no extra field

  // Taken before the local header is appended, since the directory must point at the header's
  // first byte.
  const std::size_t offset = out_.size();
  put32(out_, 0x04034B50);
  out_ += fields;
  out_ += name;
  out_ += packed;

  put32(directory_, 0x02014B50);
  put16(directory_, kZipVersion);  // made by: MS-DOS, zip 2.0
  directory_ += fields;
  put16(directory_, 0);  // no comment
  put16(directory_, 0);  // disk 0
  put16(directory_, 0);  // internal attributes
  put32(directory_, 0);  // external attributes
  put32(directory_, offset);
  directory_ += name;
  ++entries_;
}

std::string ZipArchive::finish() && {
  // Where the directory will start, so it is read before the directory is appended.
  const std::size_t directoryOffset = out_.size();
  out_ += directory_;
  put32(out_, 0x06054B50);
  put16(out_, 0);  // this disk
  put16(out_, 0);  // the directory's disk
  put16(out_, entries_);
  put16(out_, entries_);
  put32(out_, directory_.size());
  put32(out_, directoryOffset);
  put16(out_, 0);  // no comment
  return std::move(out_);
}

}  // namespace vestibar
