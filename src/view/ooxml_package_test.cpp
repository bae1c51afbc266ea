/*
 * Packs parts into a zip and unpacks them again with zipEntries, so names, bytes and time stamps
 * are checked as a reader of the file would find them. The two XML parts are compared as whole
 * strings instead, which pins their order and every attribute. finish() takes an rvalue, so a
 * named archive is moved into it and not used afterwards.
 */
#include "view/ooxml_package.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/files/test_folder.h"
#include "view/zip_fixture.h"

namespace vestibar {
namespace {

using testing::zipEntries;

TEST(ZipArchiveTest, EntriesComeBackInTheirOrderWithTheFirstTimeAZipHolds) {
  const std::vector<std::pair<std::string, std::string>> parts = {
      {"[Content_Types].xml", "<Types/>"},
      {"empty", ""},
      {"word/document.xml", std::string(100000, 'x') + "<w:p/>"},
      {"every/byte", testing::patternBytes(70000)},
  };
  ZipArchive zip("the test file");
  for (const auto& [name, bytes] : parts) zip.add(name, bytes);
  const std::string bytes = std::move(zip).finish();
  const std::vector<testing::ZipEntry> entries = zipEntries(bytes);
  ASSERT_EQ(entries.size(), parts.size());
  for (std::size_t i = 0; i < parts.size(); ++i) {
    SCOPED_TRACE(parts[i].first);
    EXPECT_EQ(entries[i].name, parts[i].first);
    EXPECT_EQ(entries[i].bytes, parts[i].second);
    EXPECT_EQ(entries[i].dosTime, 0u) << "00:00:00";
    // A DOS date holds the day in bits 0 to 4, the month in bits 5 to 8 and the years since 1980
    // above them, so January 1st 1980 is 32 + 1 = 33.
    EXPECT_EQ(entries[i].dosDate, (1u << 5) | 1u) << "1980-01-01";
  }
  // The parts hold over 170,000 bytes, so storing them would break this bound, while the run of x
  // shrinks to almost nothing even if the 70,000 pattern bytes do not.
  EXPECT_LT(bytes.size(), 75000u) << "the parts are deflated";
  ZipArchive again("the test file");
  for (const auto& [name, part] : parts) again.add(name, part);
  EXPECT_EQ(std::move(again).finish(), bytes) << "the same parts give the same bytes";
}

TEST(ZipArchiveTest, NoZipOfNoEntryIsMoreThanItsEnd) {
  const std::string bytes = ZipArchive("the test file").finish();
  // The end record is 22 bytes: its signature, then counts, sizes, offset and comment length, all
  // zero here.
  EXPECT_EQ(bytes, std::string("PK\x05\x06", 4) + std::string(18, '\0'));
}

TEST(PackagePartsTest, ContentTypesAndRelationshipsNameEachPartInTurn) {
  EXPECT_EQ(contentTypesPart({{"/word/document.xml", "type/a"}, {"/docProps/core.xml", "type/b"}}),
            std::string(kXmlDeclaration) +
                "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                "<Default Extension=\"rels\" "
                "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                "<Override PartName=\"/word/document.xml\" ContentType=\"type/a\"/>"
                "<Override PartName=\"/docProps/core.xml\" ContentType=\"type/b\"/></Types>");
  EXPECT_EQ(relationshipsPart({{"http://a/styles", "styles.xml"}, {"http://b/x", "x/y.xml"}}),
            std::string(kXmlDeclaration) +
                "<Relationships "
                "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                "<Relationship Id=\"rId1\" Type=\"http://a/styles\" Target=\"styles.xml\"/>"
                "<Relationship Id=\"rId2\" Type=\"http://b/x\" Target=\"x/y.xml\"/>"
                "</Relationships>");
}

}  // namespace
}  // namespace vestibar
