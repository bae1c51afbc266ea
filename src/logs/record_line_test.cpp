/*
 * Checks the record line code from the bottom up: number and field texts first, then the status
 * text and voice rule, the bounds-checked reading of record and header bytes, and finally whole
 * lines. Most tests run a table of cases through one function and compare exact bytes, with the
 * case put in the trace so that a failure names it. Failing input is checked by the full text of
 * the FatalError. Whole lines are compared with hand-built strings through writeRecordLine, which
 * then serves as the reference for RecordLineWriter.
 */
#include "logs/record_line.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "host/fatal_error.h"
#include "text/format_using.h"
#include "text/program_templates.h"

namespace vestibar {
namespace {

// Named objects, because a RecordCursor keeps its naming by reference and its constructor for a
// temporary naming is deleted.
const RecordNaming kVorn("VORN.LOG");
const RecordNaming kKestal("KESTAL.LOG");

using std::string_literals::operator""s;

// The message of the FatalError that `action` throws, or "" when it throws none.
template <typename Action>
std::string fatalMessage(Action action) {
  // Only a FatalError is turned into text; an exception of another type leaves the helper and
  // fails the test that called it.
  try {
    action();
  } catch (const FatalError& error) {
    return error.what();
  }
  return "";
}

TEST(RecordLineTest, ZeroPadKeepsTheLastDigitsWithLeadingZeros) {
  struct Case {
    std::uint32_t value;
    std::size_t width;
    std::string_view expected;
  };
  // The digits are written in pairs from the right, so the widths cover both ways to finish: 65535
  // in 6 places is 35, 55, 06, while width 1 uses the single-digit step. Width 0 writes nothing.
  // Digits beyond the width are dropped without an error, as in 124 giving "24".
  const std::vector<Case> cases = {
      {0, 2, "00"},         {7, 2, "07"},      {99, 2, "99"},      {100, 2, "00"},
      {124, 2, "24"},       {255, 2, "55"},    {0, 4, "0000"},     {5, 4, "0005"},
      {1995, 4, "1995"},    {9999, 4, "9999"}, {10000, 4, "0000"}, {65535, 4, "5535"},
      {65535, 6, "065535"}, {3, 1, "3"},       {42, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("zeroPad(" + std::to_string(c.value) + ", " + std::to_string(c.width) + ")");
    EXPECT_EQ(zeroPad(c.value, c.width), c.expected);
  }
}

TEST(RecordLineTest, DateAndStartTextsPutMonthFirstAndNeverCheckTheCalendar) {
  EXPECT_EQ(monthDayText(3, 14), "03-14");
  // A byte can hold up to 255, and only its last two digits are kept: 255 % 100 is 55. The text
  // therefore stays five characters long and the columns after it do not move.
  EXPECT_EQ(monthDayText(255, 0), "55-00");
  EXPECT_EQ(startText(9, 5), "09:05:00");
  EXPECT_EQ(startText(24, 99), "24:99:00");
  EXPECT_EQ(startText(255, 100), "55:00:00");
}

TEST(RecordLineTest, FieldTextEndsAtTheFirstNulAndDropsTrailingBlanksOnly) {
  struct Case {
    std::string_view name;
    // An owning string, not a view: the cases with the s suffix are temporaries that are gone once
    // the table is built.
    std::string field;
    std::string expected;
  };
  // The s suffix keeps the bytes after an embedded NUL. Without it the literal would end at that
  // NUL, and the case would no longer show that fieldText does the cutting.
  const std::vector<Case> cases = {
      {"ends at the first NUL", "ABC\0DEF"s, "ABC"},
      {"first byte NUL", "\0ABC"s, ""},
      {"no NUL: the whole field", "0123456789", "0123456789"},
      {"empty field", "", ""},
      {"trailing blanks before the NUL", "AB  \0  X"s, "AB"},
      {"trailing blanks without NUL", "AB   ", "AB"},
      {"only blanks", "    ", ""},
      {"leading and inner blanks stay", "  A  B ", "  A  B"},
      {"a trailing tab stays", "AB\t", "AB\t"},
      {"a trailing 0xFF stays", "AB \xFF", "AB \xFF"},
      {"control bytes pass", "\r\n\x1A\x01 \x7F", "\r\n\x1A\x01 \x7F"},
      {"bytes above 0x7F pass", "M\x81LLER\xE1", "M\x81LLER\xE1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fieldText(c.field), c.expected);
  }
}

TEST(RecordLineTest, StatusTextCarriesTheAttributesOnlyAfterOk) {
  struct Case {
    std::string_view name;
    std::string_view letter;
    std::string_view result;
    std::string_view speed;
    std::string_view page;
    std::string_view resolution;
    std::string expected;
  };
  // The speed texts are five characters wide, so " 9600" after the separating blank gives two
  // blanks in a row, and a speed of five blanks gives seven between "OK" and "A4".
  const std::vector<Case> cases = {
      {"OK, full width", "T", "OK", " 9600", "A4", "1DH", "T-OK  9600 A4 1DH"},
      {"OK, no values", "R", "OK", "\xFF", "\xFF", "\xFF", "R-OK \xFF \xFF \xFF"},
      {"OK without a letter", "", "OK", "14400", "B4", "2DN", "-OK 14400 B4 2DN"},
      {"OK, speed of 5 blanks", "R", "OK", "     ", "A4", "1DN", "R-OK       A4 1DN"},
      {"voice OK", "V", "OK", "\xFF", "A3", "2DH", "V-OK \xFF A3 2DH"},
      {"other result: no attributes", "T", "BUSY", " 9600", "A4", "1DH", "T-BUSY"},
      {"a result name ending in -OK", "T", "NOT-OK", " 9600", "A4", "1DH", "T-NOT-OK  9600 A4 1DH"},
      {"a result name ending in OK alone", "T", "XOK", " 9600", "A4", "1DH", "T-XOK"},
      {"unnamed result", "T", "", " 9600", "A4", "1DH", "T-"},
      {"nothing at all", "", "", " 9600", "A4", "1DH", "-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(statusText(c.letter, c.result, c.speed, c.page, c.resolution), c.expected);
  }
  // 4 for "T-OK", then 1 + 5 for the speed, 1 + 2 for the page format and 1 + 3 for the resolution
  // make 17, exactly the width of the status column.
  EXPECT_EQ(statusText("T", "OK", " 9600", "A4", "1DH").view().size(), 17u);
  EXPECT_EQ(statusText("R", "OK", "\xFF", "\xFF", "\xFF").view().size(), 10u);
  // The longest that the layouts' codes give fits whole.
  EXPECT_EQ(statusText("T", "OK", "14400", "14400", "2DH"), "T-OK 14400 14400 2DH");
}

TEST(RecordLineTest, VoiceStatusBlanksTheRemoteText) {
  EXPECT_EQ(applyVoiceRule("V-OK \xFF \xFF \xFF", "0301234567"), "");
  EXPECT_EQ(applyVoiceRule("V-", "0301234567"), "");
  EXPECT_EQ(applyVoiceRule("T-OK  9600 A4 1DH", "0301234567"), "0301234567");
  // The mark counts only at the very start of the status; a V further on leaves the remote text
  // alone.
  EXPECT_EQ(applyVoiceRule("-OK V", "0301234567"), "0301234567");
  EXPECT_EQ(applyVoiceRule("R-", "VORN"), "VORN");
}

TEST(RecordLineTest, CursorYearCountsMissingBytesAsZero) {
  // Low byte first: 0xCB + 256 * 0x07 = 203 + 1792 = 1995. The third byte plays no part.
  EXPECT_EQ(RecordCursor("\xCB\x07\x0E"s, kVorn, 1).wordOrZero(0), 1995);
  EXPECT_EQ(RecordCursor("\xCB"s, kVorn, 1).wordOrZero(0), 0xCB);
  EXPECT_EQ(RecordCursor("", kVorn, 1).wordOrZero(0), 0);
  EXPECT_EQ(RecordCursor("\xFF\xFF"s, kVorn, 1).wordOrZero(0), 65535);
}

TEST(RecordLineTest, CursorRequiredByteIsFatalWhenMissing) {
  const std::string bytes = "\x01\x02\xFE"s;
  const RecordCursor record(bytes, kVorn, 3);
  // Offset 2 is the last byte present and offset 3 the first one missing. The value 0xFE also
  // shows that a high byte comes back as 254 and not as a negative number.
  EXPECT_EQ(record.requiredByte(2, "day"), 0xFE);
  EXPECT_EQ(fatalMessage([&] { record.requiredByte(3, "result code"); }),
            "VORN.LOG, record 3: the log ends before the record's result code");
  EXPECT_EQ(fatalMessage([&] { record.requiredByte(1000, "day"); }),
            "VORN.LOG, record 3: the log ends before the record's day");
}

TEST(RecordLineTest, CursorTextFieldsGoAsFarAsTheBytes) {
  const std::string bytes = "0123456789";
  const RecordCursor record(bytes, kKestal, 1);
  EXPECT_EQ(record.bytesUpTo(2, 3), "234");
  EXPECT_EQ(record.bytesUpTo(8, 5), "89");
  EXPECT_EQ(record.bytesUpTo(10, 5), "");
  // An offset past the end needs the cursor's own test, since substr throws std::out_of_range
  // there; an offset equal to the size would pass substr and give an empty view.
  EXPECT_EQ(record.bytesUpTo(200, 5), "");
}

TEST(RecordLineTest, AttributeTextTests255BeforeTheIndex) {
  const CodeTables tables = loadCodeTables(2);
  const RecordCursor record("", kVorn, 3);
  // Index 255 lies outside the table, so this passes only while the code is tested before the
  // index.
  EXPECT_EQ(attributeText(tables, record, "speed code", 255, 255), "\xFF");
  EXPECT_EQ(attributeText(tables, record, "resolution code", 255, 25), "\xFF");
  EXPECT_EQ(attributeText(tables, record, "speed code", 0, 0), "     ");
  // The name comes from the index alone; the code serves the test for 255 and the message. That is
  // why the failure below with index 14 reports code 7.
  EXPECT_EQ(attributeText(tables, record, "resolution code", 0xF3, 13), "2DH");
  EXPECT_EQ(fatalMessage([&] { attributeText(tables, record, "speed code", 14, 14); }),
            "VORN.LOG, record 3: speed code 14 has no name");
  EXPECT_EQ(fatalMessage([&] { attributeText(tables, record, "page-format code", 7, 14); }),
            "VORN.LOG, record 3: page-format code 7 has no name");
  EXPECT_EQ(fatalMessage([&] { attributeText(tables, record, "resolution code", 4, -1); }),
            "VORN.LOG, record 3: resolution code 4 has no name");
}

TEST(RecordLineTest, ResultNameAboveEightyIsFatal) {
  const CodeTables tables = loadCodeTables(2);
  const RecordCursor record("", kVorn, 3);
  EXPECT_EQ(resultName(tables, record, 80), "ARGERR");
  // An empty name inside the table is no failure: the status then ends after its "-", as in "T-".
  // Only a code past the last entry, 80, is fatal.
  EXPECT_EQ(resultName(tables, record, 8), "");
  EXPECT_EQ(fatalMessage([&] { resultName(tables, record, 81); }),
            "VORN.LOG, record 3: result code 81 has no name");
  EXPECT_EQ(fatalMessage([&] { resultName(tables, record, 255); }),
            "VORN.LOG, record 3: result code 255 has no name");
}

TEST(RecordLineTest, RecordCountIsReadFromTheHeaderAlone) {
  struct Case {
    std::string_view name;
    std::string log;
    std::uint16_t expected;
  };
  // The count sits at offset 10, low byte first, so 0x34 0x12 is 0x1234. A header cut short after
  // the low byte keeps that byte and takes the high one as 0.
  const std::vector<Case> cases = {
      {"whole header", "0123456789\x34\x12\0\0\0\0REST"s, 0x1234},
      {"largest count", "0123456789\xFF\x7F\0\0\0\0"s, 32767},
      {"header ends after the low byte", "0123456789\x05"s, 5},
      {"header ends before the count", "012345"s, 0},
      {"empty log", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StringSource log(c.log);
    EXPECT_EQ(readRecordCount(log, 16, 10, "VORN.LOG"), c.expected);
    // The header is taken whole and nothing after it.
    char rest[8];
    // Only the first log is longer than its header, by the four bytes of "REST". The test of the
    // size comes first because the unsigned subtraction would wrap around for a shorter log.
    const std::size_t restSize = c.log.size() > 16 ? c.log.size() - 16 : 0;
    ASSERT_EQ(log.read(rest, sizeof rest), restSize);
  }
}

TEST(RecordLineTest, RecordCountOf32768OrMoreIsFatal) {
  struct Case {
    std::string header;
    std::string_view message;
  };
  // Here the count is at offset 12: 0x40 + 256 * 0x9C = 64 + 39936 = 40000. The first case,
  // 0x8000, is one more than the largest count allowed.
  const std::vector<Case> cases = {
      {"\0\0\0\0\0\0\0\0\0\0\0\0\x00\x80\0\0"s, "KESTAL.LOG: record count 32768 is too large"},
      {"\0\0\0\0\0\0\0\0\0\0\0\0\x40\x9C\0\0"s, "KESTAL.LOG: record count 40000 is too large"},
      {"\0\0\0\0\0\0\0\0\0\0\0\0\xFF\xFF\0\0"s, "KESTAL.LOG: record count 65535 is too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    StringSource log(c.header);
    EXPECT_EQ(fatalMessage([&] { readRecordCount(log, 16, 12, "KESTAL.LOG"); }), c.message);
  }
}

TEST(RecordLineTest, WritesOneWholeRecordLine) {
  StringSink document;
  writeRecordLine(document, recordTemplate, "1995", "03-14", "09:05:00", 45.0f, "0301234567",
                  "T-OK  9600 A4 1DH", "FAX0001.FAX FAX0002.FAX");
  // The literal is split after \xFF because the digits of "09" would otherwise be read as part of
  // the hex escape. The ten-digit number is filled up to 27 columns with 17 blanks, and the 23
  // characters of file names to 53 with 30.
  const std::string expected =
      "1995-03-14\xFF"
      "09:05:00   45.0 0301234567" +
      std::string(17, ' ') + std::string(9, ' ') +
      "T-OK  9600 A4 1DH"
      "FAX0001.FAX FAX0002.FAX" +
      std::string(30, ' ') + "\r\n";
  ASSERT_EQ(expected.size(), 135u);
  EXPECT_EQ(document.bytes(), expected);
}

TEST(RecordLineTest, LongTextsAreCutAndEmptyOnesLeaveBlankColumns) {
  StringSink document;
  writeRecordLine(document, recordTemplate, "0000", "00-00", "00:00:00", 0.0f, std::string(40, 'N'),
                  "", std::string(80, 'F'));
  // The 40 and 80 letters are cut to the 27 and 53 columns of their fields. The empty status
  // leaves its 17 columns blank after the 9 fixed ones.
  const std::string expected =
      "0000-00-00\xFF"
      "00:00:00    0.0 " +
      std::string(27, 'N') + std::string(9 + 17, ' ') + std::string(53, 'F') + "\r\n";
  EXPECT_EQ(document.bytes(), expected);
}

TEST(RecordLineTest, DurationOf10000SecondsOrMoreLengthensTheLineByTwo) {
  struct Case {
    float duration;
    std::string_view field;
  };
  // 9999 is the last whole duration that fits four integer places. At 10000 the fifth digit and
  // the "%" put before the number make the field 8 characters wide instead of 6.
  const std::vector<Case> cases = {
      {9999.0f, "9999.0"}, {10000.0f, "%10000.0"}, {15555.0f, "%15555.0"}, {90.0f, "  90.0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    StringSink document;
    writeRecordLine(document, recordTemplate, "1995", "03-14", "09:05:00", c.duration, "R", "T-",
                    "F");
    const std::string expected =
        "1995-03-14\xFF"
        "09:05:00 " +
        std::string(c.field) + " R" + std::string(26 + 9, ' ') + "T-" + std::string(15, ' ') + "F" +
        std::string(52, ' ') + "\r\n";
    EXPECT_EQ(document.bytes(), expected);
    // 129 is the usual 135 bytes less the 6 of the duration field.
    EXPECT_EQ(document.bytes().size(), 129 + c.field.size());
  }
}

// One writer for many decoded records: each line is what writeRecordLine writes with the values'
// texts, whether the writer lays it out itself or not, and nothing of one line shows in the next.
TEST(RecordLineTest, AWriterReusedForManyRecordsWritesWhatWriteRecordLineWrites) {
  // RecordValues holds only views, so these strings must live as long as the records below.
  const std::string longRemote(40, 'N');
  const std::string longNames(80, 'F');
  const std::string fullNames(53, 'G');
  auto record = [](std::uint16_t year, std::uint8_t month, std::uint8_t day, float duration,
                   std::string_view remote, StatusParts status, std::string_view fileNames) {
    return RecordValues{.year = year,
                        .month = month,
                        .day = day,
                        .hour = 9,
                        .minute = 5,
                        .duration = duration,
                        .remote = remote,
                        .status = status,
                        .fileNames = fileNames};
  };
  // With the program's template, 10000 s and 0.5 s go through formatUsing and the others are laid
  // out directly, so both ways alternate in one writer. The short "G" follows a line with all 53
  // file-name columns filled, where leftovers would show. Year 65535, month 255 and day 100 must
  // come out as "5535", "55" and "00".
  const std::vector<RecordValues> records = {
      record(1995, 3, 14, 45.0f, longRemote, {"T", "OK", " 9600", "A4", "1DH"}, longNames),
      record(1995, 3, 14, 10000.0f, "0301234567", {"R", "BUSY", " 9600", "A4", "1DH"}, "F.FAX"),
      record(0, 0, 0, 0.0f, "", {"", "", "", "", ""}, ""),
      record(65535, 255, 100, 0.5f, "R", {"V", "OK", "\xFF", "\xFF", "\xFF"}, "F"),
      record(2001, 12, 31, 9999.0f, "+49 30", {"T", "OK", "14400", "14400", "2DH"}, fullNames),
      record(1999, 1, 2, 7.0f, "-", {"X", "NOT-OK", "12000", "B4", "2DN"}, "G"),
  };
  // The program's template, one whose fields are all wider (a duration with two decimals), and
  // two that the writer leaves to formatUsing: a year too narrow for its text, and a duration of
  // more places than a 32-bit number holds.
  const LineTemplate templates[] = {
      recordTemplate,
      "\\    \\_-\\     \\\xFF\\        \\ #####.## \\                             \\ "
      "\\                 \\",
      "\\\\_-\\   \\\xFF\\      \\ ####.# \\                         \\         "
      "\\               \\",
      "\\  \\_-\\   \\\xFF\\      \\ ##########.# \\                         \\ "
      "\\               \\",
  };
  for (const LineTemplate& lineTemplate : templates) {
    SCOPED_TRACE(lineTemplate);
    RecordLineWriter writer(lineTemplate);
    StringSink together;
    std::string expected;
    // All lines of a template go from one writer into one sink, while each expected line is made
    // alone in a fresh sink, so anything carried over between lines breaks the equality.
    for (const RecordValues& values : records) {
      writer.write(together, values);
      StringSink alone;
      writeRecordLine(alone, lineTemplate, yearText(values.year),
                      monthDayText(values.month, values.day), startText(values.hour, values.minute),
                      values.duration, values.remote, values.status.text(), values.fileNames);
      expected += alone.bytes();
    }
    EXPECT_EQ(together.bytes(), expected);
  }
  RecordLineWriter writer(recordTemplate);
  StringSink lines;
  for (const RecordValues& values : records) writer.write(lines, values);
  // The two extra bytes come from the 10000 s record. The 0.5 s record also takes the way through
  // formatUsing but keeps the usual 135 bytes.
  EXPECT_EQ(lines.bytes().size(), 6 * 135u + 2) << "one line widened by its duration";
}

TEST(RecordLineTest, OnlyTheLetterVMarksAVoiceStatus) {
  struct Case {
    std::string_view letter;
    bool voice;
  };
  // "V-" counts as voice because the status then begins "V--", while "VX" gives "VX-" and does
  // not.
  const std::vector<Case> cases = {{"V", true}, {"T", false}, {"", false}, {"V-", true},
                                   {"VX", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.letter);
    const StatusParts parts{c.letter, "OK", " 9600", "A4", "1DH"};
    // The remote text "R" is not empty, so an empty result can only come from the voice rule. This
    // ties marksVoice, which looks at the letter alone, to the rule applied to the composed text.
    EXPECT_EQ(parts.marksVoice(), applyVoiceRule(parts.text(), "R").empty());
    EXPECT_EQ(parts.marksVoice(), c.voice);
  }
}

}  // namespace
}  // namespace vestibar
