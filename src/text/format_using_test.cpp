/*
 * Checks the bytes formatUsing writes, then checks that a LinePlan either lays out those same
 * bytes or declines the line. The table tests send a template and its values through a small
 * helper that formats into a fresh StringSink, and compare the result with text written out by
 * hand. Two tests hold one route against another instead: the whole-number path against the exact
 * expansion, and the plan against formatUsing. The generated inputs come from sequences with fixed
 * starting states, so a failure shows up again on the next run.
 */
#include "text/format_using.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <ios>
#include <limits>
#include <string>
#include <vector>

#include "host/fatal_error.h"
#include "text/program_templates.h"

namespace vestibar {

// Defined in format_using.cpp: one numeric field's text, with or without the whole-number path.
namespace format_using_internal {
// Declared by hand because the test reaches past the public header, so the signature must stay
// equal to the definition or the test no longer links. With exactOnly true the text comes from the
// exact expansion alone, which makes it the reference for the faster path.
std::string numericFieldText(float number, std::size_t integerPlaces, std::size_t decimals,
                             bool hasPoint, bool exactOnly);
}  // namespace format_using_internal

namespace {

// A fresh sink for each call keeps one case's bytes out of the next. A FatalError passes through
// to the caller, so the failure tests call formatUsing themselves to see what was written before
// it.
std::string format(LineTemplate lineTemplate, std::vector<TemplateValue> values) {
  StringSink sink;
  formatUsing(sink, lineTemplate, values);
  return sink.bytes();
}

std::string blanks(std::size_t count) { return std::string(count, ' '); }

// The number is a float, so a decimal literal has already been rounded to the nearest float before
// formatting begins. The expected text follows from that stored value, not from the digits in the
// source.
struct NumberCase {
  const char* name;
  LineTemplate lineTemplate;
  float number;
  std::string expected;
};

// EXPECT_EQ lets the remaining cases run after a mismatch, and the trace adds the case's name to
// the failure message.
void checkNumbers(const std::vector<NumberCase>& cases) {
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(format(c.lineTemplate, {c.number}), c.expected);
  }
}

// The decision is made on the stored binary value: 0.25 is an exact half and becomes 0.3, while
// 0.35 is stored just below its half and stays 0.3. Rounding comes before the width check, so
// 9999.94 still fits as 9999.9, but 9999.96 becomes 10000.0, needs a fifth integer place and gets
// the "%".
TEST(FormatUsingNumberTest, DurationFieldRoundsTheStoredValueHalfAwayFromZero) {
  checkNumbers({
      {"zero", "####.#", 0.0f, "   0.0"},
      {"whole", "####.#", 45.0f, "  45.0"},
      {"fills the field", "####.#", 9999.0f, "9999.0"},
      {"one too wide", "####.#", 10000.0f, "%10000.0"},
      {"largest duration", "####.#", 15555.0f, "%15555.0"},
      {"rounds down below the field's end", "####.#", 9999.94f, "9999.9"},
      {"rounds up into the widened form", "####.#", 9999.96f, "%10000.0"},
      {"half", "####.#", 0.5f, "   0.5"},
      {"rounds up to one", "####.#", 0.96f, "   1.0"},
      {"0.25 is stored exactly, the half goes up", "####.#", 0.25f, "   0.3"},
      {"2.45 is stored a little above", "####.#", 2.45f, "   2.5"},
      {"0.35 is stored a little below", "####.#", 0.35f, "   0.3"},
      {"1.05 is stored a little below", "####.#", 1.05f, "   1.0"},
      {"no decimals: half goes up", "###", 2.5f, "  3"},
      {"no decimals: 0.5 becomes 1", "###", 0.5f, "  1"},
      {"no decimals: below half becomes 0", "###", 0.49f, "  0"},
      {"two decimals", "#.##", 0.125f, "0.13"},
      {"carry through all digits", "###.##", 99.995f, "100.00"},
  });
}

// The sign depends on whether the stored value is below zero, before rounding: -0.04 gives -0.0,
// but negative zero gives 0.0. It uses up an integer place, so in "#.#" the value -0.5 has no room
// for the zero before its point and becomes -.5 without widening.
TEST(FormatUsingNumberTest, SignStandsBeforeTheDigitsAndKeepsAZeroResult) {
  checkNumbers({
      {"negative whole", "####.#", -5.0f, "  -5.0"},
      {"negative half", "####.#", -0.5f, "  -0.5"},
      {"rounds to zero, keeps its sign", "####.#", -0.04f, "  -0.0"},
      {"negative zero is not below zero", "####.#", -0.0f, "   0.0"},
      {"sign takes the last place", "###.#", -99.0f, "-99.0"},
      {"sign leaves no room for the zero", "#.#", -0.5f, "-.5"},
      {"positive takes the zero", "#.#", 0.5f, "0.5"},
      {"sign widens the field", "####.#", -1234.0f, "%-1234.0"},
      {"sign alone widens a field without places", ".#", -0.5f, "%-.5"},
  });
}

// A number that needs more integer places than the field has, its sign included, is written in
// full behind "%", and the text after it moves right. Up to four extra places are allowed:
// -9999999 needs eight places where "####.#" has four.
TEST(FormatUsingNumberTest, TooWideNumberWidensTheFieldAndShiftsWhatFollows) {
  checkNumbers({
      {"one place", "#", 10.0f, "%10"},
      {"two decimals", "##.##", 123.456f, "%123.46"},
      {"point without decimals", "##.", 123.0f, "%123."},
      {"literal text moves right", "[###]", 12345.0f, "[%12345]"},
      {"four extra places still widen", "####.#", 99999992.0f, "%99999992.0"},
      {"negative at the widening limit", "####.#", -9999999.0f, "%-9999999.0"},
  });
}

// With five or more extra places the number changes to seven significant digits and an exponent.
// In "####.#", -1e7 needs nine places with its sign, five more than the field has. Rounding can
// carry into the first digit, as 1999999.5 does when it becomes 2.000000E+06.
TEST(FormatUsingNumberTest, FarTooWideNumberTakesTheExponentForm) {
  checkNumbers({
      {"ten to the eighth", "####.#", 1e8f, "%1.000000E+08"},
      {"negative, sign counts as a place", "####.#", -1e7f, "%-1.000000E+07"},
      {"rounds the seventh digit half up", "#", 12345675.0f, "%1.234568E+07"},
      {"rounds the seventh digit down", "#", 12345674.0f, "%1.234567E+07"},
      {"carry through the seventh digit", "#", 1999999.5f, "%2.000000E+06"},
      {"field without places", ".#", 12345.0f, "%1.234500E+04"},
      {"largest float", "####.#", FLT_MAX, "%3.402823E+38"},
      {"literal text follows", "<##>", 1e9f, "<%1.000000E+09>"},
  });
}

// These texts ignore the field's width and are not padded: "####.#" has six columns, yet "%nan" is
// four bytes. The sign is dropped for a NaN and kept for an infinity.
TEST(FormatUsingNumberTest, NanAndInfinitiesHaveTheirOwnText) {
  checkNumbers({
      {"nan", "####.#", std::numeric_limits<float>::quiet_NaN(), "%nan"},
      {"negative nan", "####.#", -std::numeric_limits<float>::quiet_NaN(), "%nan"},
      {"infinity", "####.#", std::numeric_limits<float>::infinity(), "%inf"},
      {"negative infinity", "[#]", -std::numeric_limits<float>::infinity(), "[%-inf]"},
  });
}

// Every finite float has a finite decimal expansion, so a long field shows true digits and then
// zeros: 0.1f ends after 27 decimals and 30 places add three zeros. 2^-24 has 24 decimals ending
// in 5, so 23 places leave an exact half, and the last digit goes from 2 to 3.
TEST(FormatUsingNumberTest, ExtremeFieldsAndValues) {
  checkNumbers({
      {"smallest float", "####.#", std::numeric_limits<float>::denorm_min(), "   0.0"},
      {"negative smallest float", "##.##", -std::numeric_limits<float>::denorm_min(), "-0.00"},
      {"exact expansion of 0.1", "#.##############################", 0.1f,
       "0.100000001490116119384765625000"},
      {"exact expansion of 2^-20", "#.####################", 0x1p-20f, "0.00000095367431640625"},
      {"2^-24 at 24 decimals", ".########################", 0x1p-24f, ".000000059604644775390625"},
      {"half of the last kept decimal", ".#######################", 0x1p-24f,
       ".00000005960464477539063"},
  });
  // Wider than the buffer that gathers a call's bytes.
  const std::string wide = std::string(600, '#') + "." + std::string(600, '#');
  // Of the 600 integer places, 599 are blank in front of the 1, and the single decimal 5 is
  // followed by 599 zeros.
  EXPECT_EQ(format(wide, {1.5f}), blanks(599) + "1." + "5" + std::string(599, '0'));
  // FLT_MAX has 39 integer digits, so with its sign it takes 40 places and leaves 560 blanks.
  EXPECT_EQ(format(wide, {-FLT_MAX}).substr(0, 562), blanks(560) + "-3");
}

// Both routes must agree byte for byte for each shape and number, including where the number no
// longer fits and the text widens or takes an exponent.
TEST(FormatUsingNumberTest, WholeNumberPathMatchesTheExactExpansion) {
  struct Shape {
    std::size_t integerPlaces;
    std::size_t decimals;
    bool hasPoint;
  };
  // The shapes include a field without integer places, one without a point, and one with a point
  // but no decimals, since each of these changes how the text is put together.
  const std::vector<Shape> shapes = {{4, 1, true}, {0, 2, true}, {1, 0, false}, {2, 0, true},
                                     {3, 3, true}, {6, 5, true}, {2, 9, true},  {5, 12, true}};
  std::vector<float> numbers;
  // Eighths are exact in binary and so give true halves: 14 / 8 is 1.75, a tie at one decimal.
  // Hundredths are mostly inexact. The last group runs from 9990 to just under 10990 and so
  // crosses the point where four integer places stop being enough.
  for (int i = 0; i <= 20000; i += 7) {
    numbers.push_back(static_cast<float>(i));
    numbers.push_back(static_cast<float>(i) / 8.0f);
    numbers.push_back(static_cast<float>(i) / 100.0f);
    numbers.push_back(static_cast<float>(i) * 0.05f + 9990.0f);
  }
  // Values around the halfway points of one and two decimals.
  for (int i = 0; i < 2000; ++i) {
    // The two neighbouring floats lie on either side of the value nearest the halfway point, where
    // a rounding error of one unit would change the printed digit.
    numbers.push_back(std::nextafter(static_cast<float>(i) + 0.05f, 0.0f));
    numbers.push_back(std::nextafter(static_cast<float>(i) + 0.05f, 1e9f));
    numbers.push_back(static_cast<float>(i) + 0.005f);
  }
  // Bit patterns across all exponents, from a fixed pseudo-random sequence.
  std::uint32_t state = 12345;
  for (int i = 0; i < 6000; ++i) {
    // Unsigned arithmetic wraps at 32 bits, which keeps the sequence defined and the same on each
    // platform.
    state = state * 1664525u + 1013904223u;
    // The mask clears the sign bit, as the comparison below tries both signs of each magnitude.
    // Patterns that are NaN or infinity are left out.
    const float number = std::bit_cast<float>(state & 0x7FFFFFFFu);
    if (std::isfinite(number)) numbers.push_back(number);
  }
  numbers.push_back(0x1p40f);
  numbers.push_back(0x1p64f);
  numbers.push_back(0x1p-40f);
  numbers.push_back(0x1p-41f);

  int mismatches = 0;
  for (const Shape& shape : shapes) {
    for (const float magnitude : numbers) {
      for (const float number : {magnitude, -magnitude}) {
        const std::string fast = format_using_internal::numericFieldText(
            number, shape.integerPlaces, shape.decimals, shape.hasPoint, false);
        const std::string exact = format_using_internal::numericFieldText(
            number, shape.integerPlaces, shape.decimals, shape.hasPoint, true);
        // The counter goes up only when the texts differ, because && stops at an equal pair. The
        // first ten differences are printed and the rest only counted, so a broad failure stays
        // readable; the check after the loops reports the total.
        if (fast != exact && ++mismatches <= 10) {
          ADD_FAILURE() << std::hexfloat << number << " with " << shape.integerPlaces << "."
                        << shape.decimals << ": " << fast << " != " << exact;
        }
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// A text field is as wide as its two backslashes and the blanks between them: four blanks make six
// columns. Texts containing a zero byte are given with their length, since they would otherwise
// end at that byte.
TEST(FormatUsingStringTest, TextIsCutOrPaddedAndItsBytesCopiedUnchanged) {
  struct Case {
    const char* name;
    std::string_view text;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"shorter", "ab", "ab    "},
      {"exact", "abcdef", "abcdef"},
      {"longer", "abcdefgh", "abcdef"},
      {"empty", "", "      "},
      {"control and high bytes", std::string_view("\0\x01\x0D\xFF\x80", 5),
       std::string("\0\x01\x0D\xFF\x80 ", 6)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(format("\\    \\", {c.text}), c.expected);
  }
  EXPECT_EQ(format("\\\\", {std::string_view("xyz")}), "xy");
  const std::string longText(1500, 'q');
  // One backslash, 1998 blanks and another backslash make 2000 columns, so a text of 1500 bytes is
  // followed by 500 blanks.
  const std::string wideField = std::string("\\").append(1998, ' ').append("\\");
  EXPECT_EQ(format(wideField, {std::string_view(longText)}), longText + blanks(500));
}

struct ScanCase {
  const char* name;
  LineTemplate lineTemplate;
  std::vector<TemplateValue> values;
  std::string expected;
};

void checkScans(const std::vector<ScanCase>& cases) {
  for (const ScanCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(format(c.lineTemplate, c.values), c.expected);
  }
}

// A backslash opens a field only if blanks alone separate it from a second one; otherwise it is
// copied. A point belongs to a numeric field when it follows the field's places or stands before a
// "#". Thus "#.#.#" is read as "#.#" and then ".#", and 1.5 with 0.25 gives 1.5.3.
TEST(FormatUsingScanTest, MarkersAndLiterals) {
  using std::string_view;
  // In the last case the expected text is split after \xFF because a hex escape takes in as many
  // hex digits as follow, and the 1 would become part of it.
  checkScans({
      {"underscore copies a marker", "a_#b\\ \\", {string_view("xy")}, "a#bxy "},
      {"underscore copies an underscore", "__\\\\", {string_view("t")}, "_t "},
      {"underscore copies a backslash", "_\\ \\#", {7.0f}, "\\ \\7"},
      {"backslash before a letter", "\\a\\ \\", {string_view("v")}, "\\av  "},
      {"backslash, blanks, no second one", "\\  x\\\\", {string_view("ab")}, "\\  xab"},
      {"last byte is literal", "##_", {5.0f}, " 5_"},
      {"last backslash is literal", "\\ \\\\", {string_view("ab")}, "ab \\"},
      {"last point is literal", "# .", {5.0f}, "5 ."},
      {"last hash is a field", "a#", {7.0f}, "a7"},
      {"point before a hash opens a field", "x.#y", {0.04f}, "x.0y"},
      {"point field, two decimals", ".##", {0.25f}, ".25"},
      {"point not before a hash", "a.b#", {7.0f}, "a.b7"},
      {"point closes a field without decimals", "##.x", {3.5f}, " 4.x"},
      {"a field ends where the next begins", "#.#.#", {1.5f, 0.25f}, "1.5.3"},
      {"high bytes are literals",
       "\xFF#\x80",
       {1.0f},
       "\xFF"
       "1\x80"},
  });
}

// Output runs up to the first field that has no value left, so text in front of that field is
// still written. When values remain after the last field, the template's closing text is written
// and the scan starts over: "(#,#)" with three values gives (1,2)(3, and stops there.
TEST(FormatUsingPlacingTest, ValuesFillFieldsInOrderAndTheTemplateStartsAgain) {
  using std::string_view;
  checkScans({
      {"no values, no output", "abc\\ \\def", {}, ""},
      {"no values, no field", "abc", {}, ""},
      {"fewer values than fields", "a\\ \\b#c", {string_view("x")}, "ax  b"},
      {"text after the last field", "<\\\\>", {string_view("a")}, "<a >"},
      {"template used again", "<\\\\>", {string_view("a"), string_view("b")}, "<a ><b >"},
      {"again, mixed fields",
       "#:\\ \\;",
       {1.0f, string_view("ab"), 2.0f, string_view("cd")},
       "1:ab ;2:cd ;"},
      {"again, stops before a field", "(#,#)", {1.0f, 2.0f, 3.0f}, "(1,2)(3,"},
  });
}

// The written member holds what the sink must contain after the failure, as output made before the
// error is not taken back.
struct FailureCase {
  const char* name;
  LineTemplate lineTemplate;
  std::vector<TemplateValue> values;
  std::string written;
  std::string message;
};

// A value is checked against its field only when that field is reached, so earlier fields are
// already in the sink. With "[#]", a number and then a text, the first round is complete and the
// second has written its bracket.
TEST(FormatUsingFailureTest, FailsAfterWritingTheTextInFrontOfTheField) {
  using std::string_view;
  const std::string noField = "line template has no field";
  const std::string numberForText = "line template: a number cannot fill a string field";
  const std::string textForNumber = "line template: a text cannot fill a numeric field";
  const std::vector<FailureCase> cases = {
      {"no field", "abc_#", {string_view("x")}, "abc#", noField},
      {"empty template", "", {1.0f}, "", noField},
      {"text for a number", "ab#cd", {string_view("x")}, "ab", textForNumber},
      {"number for a text", "ab\\ \\", {1.0f}, "ab", numberForText},
      {"second value wrong", "#,\\ \\", {1.0f, 2.0f}, "1,", numberForText},
      {"wrong after starting again", "[#]", {1.0f, string_view("x")}, "[1][", textForNumber},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    StringSink sink;
    try {
      formatUsing(sink, c.lineTemplate, c.values);
      ADD_FAILURE() << "no failure";
    } catch (const FatalError& error) {
      EXPECT_EQ(error.what(), c.message);
    }
    // Checked outside the try block, so the sink's contents are compared whether or not the call
    // failed.
    EXPECT_EQ(sink.bytes(), c.written);
  }
}

// Whatever the template bytes, a call either writes its text or fails with FatalError, and one
// more value only adds to the output of the values before it.
TEST(FormatUsingFailureTest, AnyTemplateBytesAreSafeAndOutputGrowsWithTheValues) {
  // The zero byte is appended separately with a count, as a plain literal would end there.
  // Together these are eight bytes: the marker characters plus a blank, a letter, a high byte and
  // zero.
  const std::string alphabet = std::string("#._\\ a\xFF", 7) + std::string(1, '\0');
  std::uint32_t state = 99;
  // The low bits of such a sequence repeat after short periods, so they are shifted out before the
  // remainder is taken.
  auto next = [&state](std::uint32_t limit) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % limit;
  };
  for (int round = 0; round < 3000; ++round) {
    std::string lineTemplate;
    const std::uint32_t length = next(12);
    for (std::uint32_t i = 0; i < length; ++i) lineTemplate += alphabet[next(alphabet.size())];
    std::vector<TemplateValue> values;
    std::string previous;
    // Each pass formats the whole list again with one value more, starting from none, and its
    // output must begin with the output of the pass before. After a failure the loop ends, because
    // the value that caused it would stay in the list.
    for (int count = 0; count < 5; ++count) {
      StringSink sink;
      bool failed = false;
      try {
        formatUsing(sink, lineTemplate, values);
      } catch (const FatalError&) {
        failed = true;
      }
      EXPECT_EQ(sink.bytes().substr(0, previous.size()), previous)
          << "template \"" << lineTemplate << "\" with " << count << " values";
      previous = sink.bytes();
      if (failed) break;
      if (next(2) == 0) {
        // The raw bits of the state may also be a NaN, an infinity or a negative number, so the
        // special texts take part too.
        values.emplace_back(std::bit_cast<float>(state));
      } else {
        values.emplace_back(std::string_view("text"));
      }
    }
  }
}

// ---- Line plans ----

// What the plan lays out for `values`, or "(not covered)".
std::string planned(LineTemplate lineTemplate, const std::vector<TemplateValue>& values) {
  const LinePlan plan(lineTemplate);
  std::string line(plan.width(), '?');
  return plan.layOut(values, line.data()) ? line : "(not covered)";
}

struct PlanCase {
  const char* name;
  LineTemplate lineTemplate;
  std::vector<TemplateValue> values;
};

// The expected line is whatever formatUsing gives, so these cases state only that the plan covers
// them. 999999936 is the largest float below 1e9, where neighbouring floats are 64 apart, and it
// still has nine digits.
TEST(LinePlanTest, CoveredLinesAreTheBytesOfFormatUsing) {
  using std::string_view;
  const std::string withBlanks = std::string(fileNamesTemplate) + "   ";
  const std::string longStatus(40, 'S');
  const std::vector<PlanCase> cases = {
      {"record line",
       recordTemplate,
       {string_view("1995"), string_view("03-14"), string_view("09:05:00"), 45.0f,
        string_view("0301234567"), string_view("T-OK  9600 A4 1DH")}},
      {"zero and empty texts",
       recordTemplate,
       {string_view(""), string_view(""), string_view(""), 0.0f, string_view(""), string_view("")}},
      {"largest duration that fits",
       recordTemplate,
       {string_view("1995"), string_view("03-14"), string_view("09:05:00"), 9999.0f,
        string_view("\xFF\r\n\x1A\0", 5), string_view(longStatus)}},
      {"minus zero", "####.#", {-0.0f}},
      {"no point", "[###]", {7.0f}},
      {"no integer places", ".##", {0.0f}},
      {"literal after the last field", withBlanks, {string_view("Filename/s:")}},
      {"escaped literals", "_#_\\\\ \\_", {string_view("abc")}},
      {"text cut to its field", "<\\ \\>", {string_view("longer")}},
      {"largest whole number of nine places", "#########", {999999936.0f}},
  };
  for (const PlanCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(planned(c.lineTemplate, c.values), format(c.lineTemplate, c.values));
  }
}

// The plan covers one value of the right kind for each field and whole numbers from zero up that
// fit in at most nine digits. 1e9 is refused although twelve places would hold it, and a caller
// has to turn to formatUsing whenever layOut returns false.
TEST(LinePlanTest, LeavesEverythingElseToFormatUsing) {
  using std::string_view;
  const std::vector<PlanCase> cases = {
      {"widened field", "####.#", {10000.0f}},
      {"fraction", "####.#", {0.5f}},
      {"negative", "####.#", {-5.0f}},
      {"not a number", "####.#", {std::numeric_limits<float>::quiet_NaN()}},
      {"infinity", "####.#", {std::numeric_limits<float>::infinity()}},
      {"nonzero number without integer places", ".##", {1.0f}},
      {"number beyond nine places", "############", {1e9f}},
      {"text for a number", "####.#", {string_view("x")}},
      {"number for a text", "\\ \\", {1.0f}},
      {"fewer values than fields", "\\ \\#", {string_view("x")}},
      {"template used again", "\\ \\", {string_view("x"), string_view("y")}},
      {"no field", "text", {string_view("x")}},
      {"no value", "\\ \\", {}},
  };
  for (const PlanCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(planned(c.lineTemplate, c.values), "(not covered)");
  }
}

// Whatever the template bytes and values, a line that the plan covers is the line formatUsing
// writes.
TEST(LinePlanTest, AnyCoveredLineMatchesFormatUsing) {
  const std::string alphabet = std::string("#._\\ a\xFF", 7) + std::string(1, '\0');
  std::uint32_t state = 7;
  auto next = [&state](std::uint32_t limit) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % limit;
  };
  const std::vector<std::string_view> texts = {"", "x", "text", "a longer text"};
  int covered = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string lineTemplate;
    const std::uint32_t length = next(14);
    for (std::uint32_t i = 0; i < length; ++i) lineTemplate += alphabet[next(alphabet.size())];
    for (std::uint32_t count = 1; count <= 4; ++count) {
      std::vector<TemplateValue> values;
      for (std::uint32_t i = 0; i < count; ++i) {
        if (next(2) == 0) {
          values.emplace_back(texts[next(texts.size())]);
        } else {
          // The numbers are whole and not negative, because the plan would decline others and
          // leave nothing to compare. One in three may have up to five digits, which also brings
          // in numbers too wide for their field.
          values.emplace_back(static_cast<float>(next(3) == 0 ? next(100000) : next(10)));
        }
      }
      const std::string line = planned(lineTemplate, values);
      // Neither the alphabet nor the texts contain a parenthesis, so no laid-out line can be
      // mistaken for this marker.
      if (line == "(not covered)") continue;
      ++covered;
      EXPECT_EQ(line, format(lineTemplate, values)) << "template \"" << lineTemplate << "\"";
    }
  }
  // Without this lower bound the test would also pass if the plan declined all 80000 combinations.
  EXPECT_GT(covered, 1000);
}

}  // namespace
}  // namespace vestibar
