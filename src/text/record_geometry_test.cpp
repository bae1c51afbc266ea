#include "text/record_geometry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/program_templates.h"

namespace vestibar {
namespace {

TEST(RecordGeometryTest, TheProgramsTemplatesGiveTheDocumentsColumns) {
  const RecordGeometry& geometry = recordGeometry();
  EXPECT_EQ(geometry.recordPartWidth, 80u);
  EXPECT_EQ(geometry.lineWidth, 133u);
  EXPECT_EQ(geometry.fields.fileNames.column, 80u);
  EXPECT_EQ(geometry.fileNamesColumn, 27u);
  EXPECT_EQ(geometry.fileNamesShown, 50u);
  EXPECT_EQ(geometry.markColumnInLine(), 130u);
  EXPECT_EQ(geometry.secondLineWidth(), 80u);
  EXPECT_EQ(geometry.paragraphSize(), 163u);
  const RecordFields& at = geometry.fields;
  const std::vector<std::size_t> columns = {at.year.column,     at.monthDay.column,
                                            at.start.column,    at.duration.column,
                                            at.remote.column,   at.status.column};
  EXPECT_EQ(columns, (std::vector<std::size_t>{0, 5, 11, 20, 27, 63}));
}

// The paragraph of a line: its first 80 columns, 0x0B, 27 blanks and the next 50 columns, then
// blanks where the 3 columns after those are blanks, "..." otherwise (also where the line is too
// short to have them).
TEST(RecordGeometryTest, ParagraphsOfLinesOfEveryLength) {
  const std::string part(80, 'r');
  const std::string names(50, 'n');
  const std::string blanks27(27, ' ');
  struct Case {
    const char* name;
    std::string line;
    std::string paragraph;
  };
  const std::vector<Case> cases = {
      {"a whole line", part + names + "   ", part + "\x0B" + blanks27 + names + "   "},
      {"file names that go on", part + names + "  x", part + "\x0B" + blanks27 + names + "..."},
      {"columns beyond the line's", part + names + "   " + "zz",
       part + "\x0B" + blanks27 + names + "   "},
      {"a line that ends in its file names", part + "nn",
       part + "\x0B" + blanks27 + "nn" + std::string(48, ' ') + "..."},
      {"a line shorter than its record part", "short",
       "short\x0B" + blanks27 + std::string(50, ' ') + "..."},
      {"an empty line", "", "\x0B" + blanks27 + std::string(50, ' ') + "..."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(recordGeometry().paragraphOf(c.line, false), c.paragraph) << c.name;
    EXPECT_EQ(recordGeometry().paragraphOf(c.line, true), c.paragraph + "\r\n") << c.name;
  }
}

// Moving a column is one edit of a template: the file names shown in 40 columns from column 21
// move the paragraph's second line, and the mark follows them.
TEST(RecordGeometryTest, AnotherFileNamesLineMovesTheParagraphWithIt) {
  const std::string narrower = std::string(20, ' ') + "\\" + std::string(38, ' ') + "\\";
  const auto geometry = geometryOf(recordTemplate, recordTailTemplate, narrower);
  ASSERT_TRUE(geometry);
  EXPECT_EQ(geometry->fileNamesColumn, 20u);
  EXPECT_EQ(geometry->fileNamesShown, 40u);
  EXPECT_EQ(geometry->markColumnInLine(), 120u);
  const std::string line = std::string(80, 'r') + std::string(40, 'n') + "   " + "more";
  EXPECT_EQ(geometry->paragraphOf(line, false),
            std::string(80, 'r') + "\x0B" + std::string(20, ' ') + std::string(40, 'n') + "   ");
  EXPECT_FALSE(geometryOf(recordTemplate, recordTailTemplate, "no field here"));
  EXPECT_FALSE(geometryOf("\\  \\ ####.#", recordTailTemplate, fileNamesTemplate));
}

}  // namespace
}  // namespace vestibar
