/*
 * Checks how a document's bytes become columns and calls, using paragraphs built by the shared
 * fixtures. The fixtures are compared with literal bytes first, because most later expectations
 * are only as good as the paragraphs they produce. A record line is turned into a paragraph, loses
 * its CR LF and is read in the columns that the standard header yields, so a mistake in reading
 * the header also shows up in the call tests. Two helpers split the outcomes: callOf expects a
 * call and records a failure otherwise, while misfitOf returns the reason as text. Fields are
 * compared as offsets from 0, but the reasons count columns from 1.
 */
#include "view/document_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "view/document_fixtures.h"

namespace vestibar {
namespace {

using document_fixtures::callParagraph;
using document_fixtures::headerParagraph;
using document_fixtures::recordLine;

// A paragraph as the reader is given it: without its CR LF.
std::string withoutLineEnd(std::string paragraph) {
  // The argument is a copy, so the caller's text keeps its ending. Text without CR LF passes
  // through unchanged.
  if (paragraph.ends_with("\r\n")) paragraph.resize(paragraph.size() - 2);
  return paragraph;
}

// Relies on the fixture header being recognised, since the optional is dereferenced unchecked. The
// columns are read anew at each call, so no state is shared between tests.
DocumentColumns standardColumns() { return *readHeaderColumns(withoutLineEnd(headerParagraph())); }

TEST(DocumentFixturesTest, HeaderAndCallParagraphsHaveTheirLayout) {
  // Three lines of 80, two separators and CR LF: 240 + 2 + 2 = 244.
  EXPECT_EQ(headerParagraph().size(), 244u);
  const std::string line = recordLine("1996-03-11", "09:10:00", " 205.0", "+49 30 8812345",
                                      "R-OK 14400 A4 1DH", "C:\\VORN\\FAX\\F0000012.FAX");
  // 80 columns of fields, 50 of file names and 3 that decide the cut mark.
  EXPECT_EQ(line.size(), 133u);
  // The literal is split after 0xFF because a hex escape takes in every hex digit that follows:
  // "\xFF09" would be read as one character too large for a byte. The file name has 24 characters,
  // so 26 blanks fill its 50 columns before the three blanks of the absent mark.
  EXPECT_EQ(callParagraph(line),
            "1996-03-11\xFF"
            "09:10:00  205.0 +49 30 8812345             "
            "         R-OK 14400 A4 1DH\x0B"
            "                           C:\\VORN\\FAX\\F0000012.FAX" +
                std::string(26, ' ') + "   \r\n");
}

TEST(FieldShapeTest, NinesStandForDigitsAndTheRestForThemselves) {
  struct Case {
    std::string text;
    std::string pattern;
    bool shaped;
  };
  // The whole text must match: one character too few or too many fails. Only digits are asked for,
  // not a real date, so "0000-00-00" passes. '/' and ':' are the characters just before '0' and
  // just after '9' in ASCII, which catches a digit range that is off by one at either end.
  const std::vector<Case> cases = {
      {"1996-03-11", "9999-99-99", true},
      {"0000-00-00", "9999-99-99", true},
      {"1996-03-1x", "9999-99-99", false},
      {"1996/03/11", "9999-99-99", false},
      {"1996-03-1", "9999-99-99", false},
      {"1996-03-111", "9999-99-99", false},
      {"1996-03-11\xFF", "9999-99-99\xFF", true},
      {"", "", true},
      {"9", "9", true},
      {"/", "9", false},
      {":", "9", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hasShape(c.text, c.pattern), c.shaped) << c.text << " as " << c.pattern;
  }
}

// A separator at the end opens one more, empty line, and an empty paragraph is still one line. The
// misfit reasons count on both: an empty paragraph "has 1 line", and a call with a separator added
// "has 3 lines".
TEST(ParagraphLinesTest, SplitsAtEachSeparator) {
  // The literal is split because 'b' and 'c' are hex digits and would otherwise become part of the
  // escape.
  EXPECT_EQ(paragraphLines("a\x0B"
                           "bc\x0B"),
            (std::vector<std::string_view>{"a", "bc", ""}));
  EXPECT_EQ(paragraphLines(""), (std::vector<std::string_view>{""}));
}

TEST(HeaderColumnsTest, ComeFromTheLabels) {
  // These are offsets from 0, so the status at 63 is column 64 in a misfit's reason. The remote
  // text and the file names both begin at 27, but in different lines.
  const DocumentColumns columns = standardColumns();
  EXPECT_EQ(columns.date, 0u);
  EXPECT_EQ(columns.start, 11u);
  EXPECT_EQ(columns.duration, 20u);
  EXPECT_EQ(columns.remote, 27u);
  EXPECT_EQ(columns.status, 63u);
  EXPECT_EQ(columns.fileNames, 27u);
  EXPECT_EQ(columns.firstLineWidth, 80u);
  EXPECT_EQ(columns.secondLineWidth, 80u);
}

TEST(HeaderColumnsTest, MovedLabelsMoveTheColumns) {
  // A narrower header of the same labels, as another layout could have it.
  const std::string header =
      "Date:      Start: Time: Faxnumber/Fax-ID: Note:\x0B"
      "      Filename/s:       \x0B"
      "----";
  // Each offset follows from the label before it: "Start:" at 11 takes 6 characters and a blank,
  // so "Time:" is at 18, and "Faxnumber/Fax-ID:" is at 24. The seven blanks after "Filename/s:"
  // count towards the second width, 6 + 11 + 7 = 24. The rule has only four characters here, so
  // its length must not be tied to the first line's width.
  const auto columns = readHeaderColumns(header);
  // Stops the test here on failure, because the lines below dereference the optional.
  ASSERT_TRUE(columns.has_value());
  EXPECT_EQ(columns->start, 11u);
  EXPECT_EQ(columns->duration, 18u);
  EXPECT_EQ(columns->remote, 24u);
  EXPECT_EQ(columns->status, 42u);
  EXPECT_EQ(columns->fileNames, 6u);
  EXPECT_EQ(columns->firstLineWidth, 47u);
  EXPECT_EQ(columns->secondLineWidth, 24u);
}

TEST(HeaderColumnsTest, OtherParagraphsAreNoHeader) {
  const std::string header = withoutLineEnd(headerParagraph());
  // The separators stand at offsets 80 and 161, so the lines begin at 0, 81 and 162.
  const std::string first = header.substr(0, 80);
  const std::string second = header.substr(81, 80);
  const std::string rule = header.substr(162);
  std::string outOfOrder = first;
  outOfOrder.replace(outOfOrder.find("Start:"), 6, "Note: ");
  struct Case {
    std::string name;
    std::string paragraph;
  };
  // Each paragraph departs from the header in its line count, its labels or its room. In the last
  // one the second line ends two columns after "Filename/s:", one fewer than the cut mark needs.
  const std::vector<Case> cases = {
      {"empty", ""},
      {"two lines", first + '\x0B' + second},
      {"four lines", header + '\x0B' + rule},
      {"a call", withoutLineEnd(callParagraph(
                     recordLine("1996-03-11", "09:10:00", " 205.0", "", "V-OK", "")))},
      {"labels out of order", outOfOrder + '\x0B' + second + '\x0B' + rule},
      {"no Time: label",
       std::string(first).replace(20, 5, "     ") + '\x0B' + second + '\x0B' + rule},
      {"no Filename/s: label", first + '\x0B' + std::string(80, ' ') + '\x0B' + rule},
      {"no room for the cut mark",
       first + '\x0B' + std::string(27, ' ') + "Filename/s:  " + '\x0B' + rule},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(readHeaderColumns(c.paragraph).has_value()) << c.name;
  }
}

CallEntry callOf(std::string_view paragraph) {
  // The result holds its own strings rather than views, so it stays valid after the temporary
  // paragraph and columns are gone.
  const auto read = readCallParagraph(withoutLineEnd(std::string(paragraph)), standardColumns());
  if (const Misfit* misfit = std::get_if<Misfit>(&read)) {
    // ASSERT and FAIL return void and cannot be used in a function that returns a value. The
    // failure is recorded here and an empty call is returned, so the caller's comparisons go on
    // and add failures of their own.
    ADD_FAILURE() << "does not fit: " << misfit->reason;
    return {};
  }
  return std::get<CallEntry>(read);
}

// CallEntry declares no comparison, so the fields are compared one by one. EXPECT lets every
// differing field be reported in one run; a field added to CallEntry needs a line here to be
// covered.
void expectCall(const CallEntry& actual, const CallEntry& expected) {
  EXPECT_EQ(actual.date, expected.date);
  EXPECT_EQ(actual.start, expected.start);
  EXPECT_EQ(actual.duration, expected.duration);
  EXPECT_EQ(actual.remote, expected.remote);
  EXPECT_EQ(actual.status, expected.status);
  EXPECT_EQ(actual.files, expected.files);
  EXPECT_EQ(actual.filesCut, expected.filesCut);
}

TEST(CallParagraphTest, FieldsAreTakenFromTheirColumnsAndTrimmed) {
  // Exactly fills the file name columns 81 to 130 of a record line. One more character falls in
  // column 131 and brings the cut mark.
  const std::string fifty(50, 'n');
  struct Case {
    std::string name;
    std::string line;
    CallEntry call;
  };
  // 0xFF becomes a blank before trimming, so trailing ones vanish and "V-OK" is left, while one
  // inside the status leaves three blanks: "T-OK   A4 1DH". Dates and times are kept as written,
  // without a check that they exist. "9999.0" fills the six columns of a duration, the widest that
  // needs no "%".
  const std::vector<Case> cases = {
      {"received fax",
       recordLine("1996-03-11", "09:10:00", " 205.0", "+49 30 8812345", "R-OK 14400 A4 1DH",
                  "C:\\VORN\\FAX\\F0000012.FAX"),
       {"1996-03-11", "09:10:00", "205.0", "+49 30 8812345", "R-OK 14400 A4 1DH",
        "C:\\VORN\\FAX\\F0000012.FAX", false}},
      {"voice call: no remote, 0xFF for the attributes",
       recordLine("1996-03-11", "08:52:00", "  42.0", "", "V-OK \xFF \xFF \xFF",
                  "C:\\VORN\\VOICE\\V0000041.VOC"),
       {"1996-03-11", "08:52:00", "42.0", "", "V-OK", "C:\\VORN\\VOICE\\V0000041.VOC", false}},
      {"one attribute missing inside the status",
       recordLine("1998-06-02", "12:40:00", "   0.0", "0211 334455", "T-OK \xFF A4 1DH", ""),
       {"1998-06-02", "12:40:00", "0.0", "0211 334455", "T-OK   A4 1DH", "", false}},
      {"no type letter, code-page bytes and blanks in the remote text",
       recordLine("1995-12-31", "23:59:00", "9999.0", "STEUERBERATUNG K\x99HN", "-NOCARR", " x "),
       {"1995-12-31", "23:59:00", "9999.0", "STEUERBERATUNG K\x99HN", "-NOCARR", "x", false}},
      {"remote text of the full 27 columns",
       recordLine("1996-01-02", "03:04:00", "   5.0", std::string(27, 'r'), "T-BUSY", ""),
       {"1996-01-02", "03:04:00", "5.0", std::string(27, 'r'), "T-BUSY", "", false}},
      {"file names of exactly 50 characters",
       recordLine("1996-01-02", "03:04:00", "   5.0", "", "T-BUSY", fifty),
       {"1996-01-02", "03:04:00", "5.0", "", "T-BUSY", fifty, false}},
      {"file names going on beyond column 50",
       recordLine("1996-01-02", "03:04:00", "   5.0", "", "T-BUSY", fifty + "x"),
       {"1996-01-02", "03:04:00", "5.0", "", "T-BUSY", fifty, true}},
      {"file names with a comma and a quote",
       recordLine("1996-01-02", "03:04:00", "   5.0", "", "R-OK", "C:\\FAX\\A,B.FAX \"C\""),
       {"1996-01-02", "03:04:00", "5.0", "", "R-OK", "C:\\FAX\\A,B.FAX \"C\"", false}},
      {"minute 99, not a clock time, as written",
       recordLine("0000-00-00", "55:99:00", "   0.0", "", "R-", ""),
       {"0000-00-00", "55:99:00", "0.0", "", "R-", "", false}},
  };
  for (const Case& c : cases) {
    // The comparisons fail inside expectCall, on lines shared by all cases; the trace adds the
    // name of the case.
    SCOPED_TRACE(c.name);
    expectCall(callOf(callParagraph(c.line)), c.call);
  }
}

// A duration of 10000 seconds is written as %10000.0, two columns wider: the remote text begins in
// column 30, the status in column 66, its last two characters begin the second line, and the file
// names follow them.
const std::string kWidenedParagraph =
    "1996-03-11\xFF"
    "09:10:00 %10000.0 +49 30 8812345             "  // columns 1 to 56
    "         "                                      // 57 to 65
    "R-OK 14400 A4 1"                                // 66 to 80
    "\x0B"
    "                           "                          // 27 blanks
    "DH"                                                   // the rest of the status
    "C:\\VORN\\FAX\\F0000012.FAX                        "  // 48 columns of file names
    "   \r\n";

TEST(CallParagraphTest, WidenedDurationMovesTheRestOfTheCallTwoColumns) {
  // The same 161 bytes and CR LF as an ordinary call: widening moves the contents but not the line
  // widths. The record line has 135 columns, and its last two are dropped when the paragraph is
  // cut from it.
  ASSERT_EQ(kWidenedParagraph.size(), 163u);
  EXPECT_EQ(callParagraph(recordLine("1996-03-11", "09:10:00", "%10000.0", "+49 30 8812345",
                                     "R-OK 14400 A4 1DH", "C:\\VORN\\FAX\\F0000012.FAX")),
            kWidenedParagraph)
      << "the fixture cuts a widened line as the converter does";
  // The "%" only marks the widening and is not part of the duration that is read. The status must
  // be joined from "R-OK 14400 A4 1" and "DH" across the two lines.
  expectCall(callOf(kWidenedParagraph),
             {"1996-03-11", "09:10:00", "10000.0", "+49 30 8812345", "R-OK 14400 A4 1DH",
              "C:\\VORN\\FAX\\F0000012.FAX", false});
}

TEST(CallParagraphTest, WidenedDurationOfAVoiceCallWithLongFileNames) {
  // 26 + 1 + 26 = 53 characters, which fill all the file name columns of a record line.
  const std::string names = "C:\\VORN\\VOICE\\V0000041.VOC C:\\VORN\\VOICE\\V0000042.VOC";
  // This status ends before column 80 even when moved, so the two status columns that open the
  // second line are blank. They must be trimmed off the status and not taken for the start of the
  // file names.
  const std::string paragraph = callParagraph(
      recordLine("2001-04-08", "11:07:00", "%15555.0", "", "V-OK \xFF \xFF \xFF", names));
  // Of the 53 columns of file names, 48 are shown and characters 49 to 51 give the mark.
  expectCall(callOf(paragraph),
             {"2001-04-08", "11:07:00", "15555.0", "", "V-OK", names.substr(0, 48), true});
}

// Takes the paragraph as it is, without removing a CR LF, so that cases can have exact lengths.
// "fits" stands for success and cannot be mistaken for one of the expected reasons.
std::string misfitOf(std::string_view paragraph) {
  const auto read = readCallParagraph(paragraph, standardColumns());
  if (const Misfit* misfit = std::get_if<Misfit>(&read)) return misfit->reason;
  return "fits";
}

TEST(CallParagraphTest, ParagraphsOutsideTheLayoutSayWhy) {
  const std::string good = withoutLineEnd(callParagraph(recordLine(
      "1996-03-11", "09:10:00", " 205.0", "+49 30 8812345", "R-OK 14400 A4 1DH", "C:\\F.FAX")));
  // Each damaged paragraph below differs from this one, so its reason proves something only if the
  // undamaged one is accepted.
  ASSERT_EQ(misfitOf(good), "fits");
  const std::string first = good.substr(0, 80);
  const std::string second = good.substr(81);
  // Overwrites as many bytes as it is given, so both lines keep their 80 characters and the width
  // checks do not hide the fault under test. The lambda returns by value, which copies the string
  // before the temporary it was changed in is destroyed.
  const auto changed = [&](std::size_t at, std::string_view bytes) {
    return std::string(good).replace(at, bytes.size(), bytes);
  };
  struct Case {
    std::string name;
    std::string paragraph;
    std::string reason;
  };
  // Offsets at or above 81 lie in the second line: 84 is inside its indent, and 158 to 160 are the
  // cut mark. Reasons name whole fields with the blanks that follow, so offsets 20 to 26 are
  // "columns 21 to 27". The long widened duration fills the line up to column 80, leaving no blank
  // to end the number.
  const std::vector<Case> cases = {
      {"empty", "", "it has 1 line, not 2"},
      {"first line alone", first, "it has 1 line, not 2"},
      {"three lines", good + '\x0B', "it has 3 lines, not 2"},
      {"short first line", first.substr(0, 79) + '\x0B' + second,
       "its first line has 79 characters, not 80"},
      {"long second line", first + '\x0B' + second + " ",
       "its second line has 81 characters, not 80"},
      {"second line not indented", changed(81 + 3, "x"),
       "its second line does not begin with 27 blanks"},
      {"no cut mark", changed(160, "x"),
       "its second line ends neither in \"...\" nor in three blanks"},
      {"two dots", changed(158, ".."),
       "its second line ends neither in \"...\" nor in three blanks"},
      {"date with a letter", changed(3, "x"), "columns 1 to 11 hold no date"},
      {"date without its 0xFF", changed(10, "7"), "columns 1 to 11 hold no date"},
      {"start time without seconds", changed(17, "  "), "columns 12 to 20 hold no start time"},
      {"duration without decimal", changed(21, "  205 "), "columns 21 to 27 hold no duration"},
      {"duration of text", changed(21, "abcdef"), "columns 21 to 27 hold no duration"},
      {"blank duration", changed(20, "      "), "columns 21 to 27 hold no duration"},
      {"widened duration that runs to the line's end",
       first.substr(0, 20) + "%" + std::string(59, '1') + '\x0B' + second,
       "columns 21 to 27 hold no duration"},
      {"status without its dash", changed(63, "ROK  "), "columns 64 to 80 hold no status"},
      {"status of two type letters", changed(63, "RT-OK"), "columns 64 to 80 hold no status"},
      {"empty status", changed(63, std::string(17, ' ')), "columns 64 to 80 hold no status"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(misfitOf(c.paragraph), c.reason) << c.name;
  }
}

}  // namespace
}  // namespace vestibar
