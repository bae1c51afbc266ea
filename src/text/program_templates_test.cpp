/*
 * Fixes the column layout of the record, tail and file-names templates by running them through
 * formatUsing and comparing whole lines or slices of them. Expected lines are built from field
 * texts and counted blanks, so a template that gains or loses a column fails here. The last test
 * shows that the header text holds no field.
 */
#include "text/program_templates.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/fatal_error.h"
#include "text/format_using.h"

namespace vestibar {
namespace {

std::string format(LineTemplate lineTemplate, std::vector<TemplateValue> values) {
  StringSink sink;
  formatUsing(sink, lineTemplate, values);
  return sink.bytes();
}

std::string blanks(std::size_t count) { return std::string(count, ' '); }

// Only the duration and the remote text vary between the tests; the other four values stay fixed,
// so a shifted column can be traced to one of these two.
std::string recordColumns(float duration, std::string_view remote) {
  return format(recordTemplate,
                {std::string_view("1995"), std::string_view("03-14"), std::string_view("09:05:00"),
                 duration, remote, std::string_view("T-OK")});
}

TEST(ProgramTemplatesTest, RecordTemplateLaysOutEightyColumns) {
  const std::string remote = "0301234567";
  // The byte 0xFF is a literal of its own, because the 0 that follows would be read as part of the
  // hex escape. Ten digits and 17 blanks fill the remote field's 27 columns, and T-OK with 13
  // blanks the status field's 17.
  const std::string expected = std::string("1995-03-14") + "\xFF" + "09:05:00" + " " + "  45.0" +
                               " " + remote + blanks(17) + blanks(9) + "T-OK" + blanks(13);
  // Checks the hand-built text itself, so a miscounted blank is reported here and not as a fault
  // of the template.
  ASSERT_EQ(expected.size(), 80u);
  EXPECT_EQ(recordColumns(45.0f, remote), expected);
}

// %10000.0 takes eight bytes where the duration field has six, so the remote text moves from
// offset 27 to 29 and the status from 63 to 65.
TEST(ProgramTemplatesTest, WidenedDurationMovesTheLaterColumnsRight) {
  const std::string remote = "0301234567";
  const std::string line = recordColumns(10000.0f, remote);
  const std::string expected = std::string("1995-03-14") + "\xFF" + "09:05:00" + " " + "%10000.0" +
                               " " + remote + blanks(17) + blanks(9) + "T-OK" + blanks(13);
  ASSERT_EQ(expected.size(), 82u);
  EXPECT_EQ(line, expected);
  EXPECT_EQ(line.substr(29, remote.size()), remote);  // column 30
  EXPECT_EQ(line.substr(65, 4), "T-OK");              // column 66
}

TEST(ProgramTemplatesTest, RecordTemplateCutsALongRemoteText) {
  const std::string remote = "abcdefghijklmnopqrstuvwxyz0123";
  ASSERT_EQ(remote.size(), 30u);
  const std::string line = recordColumns(0.0f, remote);
  ASSERT_EQ(line.size(), 80u);
  EXPECT_EQ(line.substr(20, 6), "   0.0");
  // The slice is one byte longer than the field, to show that the cut text is followed directly by
  // the first separating blank.
  EXPECT_EQ(line.substr(27, 28), remote.substr(0, 27) + " ");
}

TEST(ProgramTemplatesTest, RecordTailTemplateHoldsFiftyThreeColumns) {
  const std::string sixty(60, 'f');
  EXPECT_EQ(format(recordTailTemplate, {std::string_view("")}), blanks(53));
  EXPECT_EQ(format(recordTailTemplate, {std::string_view(sixty)}), sixty.substr(0, 53));
  // A second value uses the template again with nothing between the two rounds, giving 106 bytes.
  EXPECT_EQ(format(recordTailTemplate, {std::string_view("A.TIF"), std::string_view("B.TIF")}),
            "A.TIF" + blanks(48) + "B.TIF" + blanks(48));
}

TEST(ProgramTemplatesTest, FileNamesTemplateIndentsTheNamesByTwentySevenColumns) {
  // The three blanks stand for the mark's columns and are literal text after the field, so they
  // are written although no value is left.
  const std::string withBlanks = std::string(fileNamesTemplate) + "   ";
  EXPECT_EQ(format(withBlanks, {std::string_view("Filename/s:")}),
            blanks(27) + "Filename/s:" + blanks(39) + blanks(3));

  const std::string fifty(50, 'n');
  EXPECT_EQ(format(fileNamesTemplate, {std::string_view(fifty)}), blanks(27) + fifty);
  const std::string longer = fifty + "XYZ";
  EXPECT_EQ(format(fileNamesTemplate, {std::string_view(longer)}), blanks(27) + fifty);
}

// The header is still written in full before the error, because the missing field is noticed only
// at the template's end.
TEST(ProgramTemplatesTest, HeaderTextIsNoTemplate) {
  const std::string header =
      "Date:     \xFF"
      "Start:   Time:  Faxnumber/Fax-ID:                   Note:            ";
  StringSink sink;
  const std::vector<TemplateValue> values = {std::string_view("x")};
  try {
    formatUsing(sink, header, values);
    ADD_FAILURE() << "no failure";
  } catch (const FatalError& error) {
    // Compares the characters; EXPECT_EQ on two char pointers would compare addresses.
    EXPECT_STREQ(error.what(), "line template has no field");
  }
  EXPECT_EQ(sink.bytes(), header);
}

}  // namespace
}  // namespace vestibar
