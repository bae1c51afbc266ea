#pragma once

// The package that every Office Open XML file is, written once for vestibar-view's writers of
// the Windows build's workbook (--xlsx) and of the Word document (--docx): XML parts in a zip
// container, [Content_Types].xml naming the type of each part, and the relationships that lead
// from the package, and from a part, to the parts it uses. zlib deflates each part and gives its
// CRC-32.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vestibar {

// The first line of every XML part.
inline constexpr std::string_view kXmlDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
// The namespace of the relationships between the parts of an office document, which begins the
// type of most of them ("/officeDocument", "/styles" follow it).
inline constexpr std::string_view kOfficeRelationships =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// A part and its content type, for [Content_Types].xml: "/xl/workbook.xml" and
// "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml".
struct PartType {
  std::string part;
  std::string contentType;
};

// [Content_Types].xml: the relationships and plain XML by their extensions, then each part of
// `overrides` in turn.
std::string contentTypesPart(const std::vector<PartType>& overrides);

// A relationship: its whole type, kOfficeRelationships + "/styles" for one, and the part it
// leads to, named from the folder of the part whose relationships these are.
struct Relationship {
  std::string type;
  std::string target;
};

// A relationships part (_rels/.rels, or xl/_rels/workbook.xml.rels for xl/workbook.xml). The n-th
// relationship, counted from 1, has the Id "rId<n>", by which the part names its target.
std::string relationshipsPart(const std::vector<Relationship>& relationships);

// The zip container: each entry deflated, with its CRC-32, and the central directory at the end.
// Every entry carries the same time, the first a zip can hold (1980-01-01 00:00), so that the
// same parts give the same bytes.
class ZipArchive {
 public:
  // `what` names the file in a failure: "the workbook" gives "cannot make the workbook: ...".
  explicit ZipArchive(std::string_view what) : what_(what) {}

  // The entry `name` ("xl/workbook.xml", without a leading slash) holding `bytes`. A part of
  // 4 GiB or more, or more entries than a zip without its 64-bit extension holds, is a FatalError.
  void add(std::string_view name, std::string_view bytes);

  // The bytes of the whole zip file.
  std::string finish() &&;

 private:
  [[noreturn]] void fail(std::string_view why) const;
  void put32(std::string& out, std::uint64_t value) const;
  std::string deflated(std::string_view bytes) const;

  std::string what_;
  std::string out_;
  std::string directory_;
  std::uint16_t entries_ = 0;
};

}  // namespace vestibar
