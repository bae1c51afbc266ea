// What the built programs are expected to write, and the small sets of logs whose documents
// the tests know.

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "binary_harness.h"
#include "host/files/system_file.h"
#include "run/start_up.h"

namespace vestibar::binary_test {

// ---------------------------------------------------------------------------------------------
// What the program writes

const std::vector<std::string> kHelpLines(std::begin(kHelpText), std::end(kHelpText));

// Without a newline, find gives npos and substr takes the whole text.
std::string firstLine(std::string_view text) {
  return std::string(text.substr(0, text.find('\n')));
}

// {"Ready.", "\a"} becomes the banner, an empty line, "Ready.\n" and the bell, and the last check
// adds the newline after it. A bell in the middle of the list gets no newline, so the next line
// follows it directly.
std::string transcript(std::string_view banner, const std::vector<std::string>& lines) {
  std::string text = std::string(banner) + "\n\n";
  for (const std::string& line : lines) {
    if (line == "\a") {
      text += '\a';
    } else {
      text += line + "\n";
    }
  }
  if (text.back() != '\n') text += '\n';
  return text;
}

std::vector<std::string> helpTranscriptLines() {
  std::vector<std::string> lines = kHelpLines;
  lines.push_back("\a");
  return lines;
}

std::string padded(std::string_view text, std::size_t width) {
  std::string field(text.substr(0, std::min(width, text.size())));
  field.resize(width, ' ');
  return field;
}

// Date, start and duration go in unpadded, so the caller must pass exactly 10, 8 and 6 bytes. The
// part both forms share then has 80 bytes: 10+1+8+1+6+1+27+9+17.
Entry entry(std::string_view date, std::string_view start, std::string_view duration,
            std::string_view remote, std::string_view status, std::string_view fileNames) {
  const std::string recordPart = std::string(date) + '\xFF' + std::string(start) + ' ' +
                                 std::string(duration) + ' ' + padded(remote, 27) +
                                 std::string(9, ' ') + padded(status, 17);
  Entry result;
  result.line = recordPart + padded(fileNames, 53) + "\r\n";
  // Names beyond 50 bytes are cut and marked by dots; exactly 50 bytes get three blanks.
  // kLongFileNames has 74 bytes, so the paragraph shows two paths, a blank and "...", while the
  // record line keeps 53 bytes, up to the third path's "C:\".
  result.paragraph = recordPart + '\x0B' + std::string(27, ' ') + padded(fileNames, 50) +
                     (fileNames.size() > 50 ? "..." : "   ") + "\r\n";
  return result;
}

// Each part between the \x0B bytes is 80 columns wide; the first is 27 + 36 + 17. This constant
// must stand above kDocument223 and kDocument300: constants of one source file are initialized in
// order of definition, and document() reads this one.
const std::string kHeaderParagraph =
    std::string("Date:     \xFF") +
    "Start:   Time:  " + "Faxnumber/Fax-ID:" + std::string(19, ' ') +
    "Note:" + std::string(12, ' ') + '\x0B' + std::string(27, ' ') +
    "Filename/s:" + std::string(42, ' ') + '\x0B' + std::string(80, '\xC4') + "\r\n";

// Keeps the given order and sorts nothing, so the caller lists the entries as the finished
// document must have them.
std::string document(const std::vector<const Entry*>& entries) {
  std::string text = kHeaderParagraph;
  for (const Entry* e : entries) text += e->paragraph;
  return text;
}

std::string lines(const std::vector<const Entry*>& entries) {
  std::string text;
  for (const Entry* e : entries) text += e->line;
  return text;
}

std::size_t lineCount(std::string_view text) { return countOf(text, "\n"); }

// ---------------------------------------------------------------------------------------------
// The logs: a small version-2.23 set and a small version-3.00 set with their expected entries.

LogRecord call(std::uint16_t year, int month, int day, int hour, int minute, int seconds,
               std::uint8_t type, std::uint8_t result) {
  LogRecord record;
  record.year = year;
  record.month = static_cast<std::uint8_t>(month);
  record.day = static_cast<std::uint8_t>(day);
  record.hour = static_cast<std::uint8_t>(hour);
  record.minute = static_cast<std::uint8_t>(minute);
  // The duration is split over two fields: 205 seconds become 3 minutes and 25 seconds. The
  // minutes must fit one byte.
  record.durationMinutes = static_cast<std::uint8_t>(seconds / 60);
  record.durationSeconds = static_cast<std::uint8_t>(seconds % 60);
  record.type = type;
  record.result = result;
  return record;
}

// Takes and returns the record by value so that calls nest. The numbers are codes that depend on
// the log's layout: 9600 is expected from speed 3 in the LayoutA log but from 4 in a LayoutB log,
// A4 from page 1 and 0, 1DH from resolution 2 and 1.
LogRecord withAttributes(LogRecord record, int speed, int page, int resolution) {
  record.speed = static_cast<std::uint8_t>(speed);
  record.pageFormat = static_cast<std::uint8_t>(page);
  record.resolution = static_cast<std::uint8_t>(resolution);
  return record;
}

// Which text the document shows depends on the call: a received fax is expected with its
// identifier, a sent one with its number, a voice message with neither.
LogRecord withTexts(LogRecord record, std::string fileNames, std::string number,
                    std::string identifier) {
  record.fileNames = std::move(fileNames);
  record.number = std::move(number);
  record.identifier = std::move(identifier);
  return record;
}

std::string layoutALog(const std::vector<LogRecord>& records) { return encodeLayoutALog(records); }

std::string layoutBLog(const std::vector<LogRecord>& records, char unusedFill) {
  return encodeLayoutBLog(records, unusedFill);
}

const std::string kLongFileNames =
    "C:\\VORN\\FAX\\F0000013.FAX C:\\VORN\\FAX\\F0000014.FAX C:\\VORN\\FAX\\F0000015.FAX";

// Version 2.23. The voice log (LayoutA): a voice message whose number field must not show, and a
// sent fax. The fax log (LayoutB): a received fax with more file names than the document shows,
// a busy call from the year before, a sent fax without answer in the same minute as the voice
// log's sent fax. Each log is in logging order; the document is in time order.
const std::string kVoiceLog223 = layoutALog({
    withTexts(call(1996, 3, 12, 9, 30, 65, 255, 0), "C:\\VORN\\VOICE\\V0000043.VOC", "0221 4711"),
    withTexts(withAttributes(call(1996, 3, 11, 10, 2, 70, 0, 0), 3, 1, 2),
              "C:\\VORN\\FAX\\S0000003.FAX", "030 8812345"),
});
// Type 0 is expected as received here and type 1 as sent, whereas the sent fax in the voice log
// has type 0. "999" and "IGNORED" would show only if the wrong field were used.
const std::string kFaxLog223 = layoutBLog({
    withTexts(withAttributes(call(1996, 3, 12, 9, 30, 205, 0, 0), 6, 0, 0), kLongFileNames, "999",
              "+49 30 8812345"),
    withTexts(call(1995, 12, 31, 23, 59, 0, 1, 34), "", "0211 334455", "IGNORED"),
    withTexts(call(1996, 3, 11, 10, 2, 45, 1, 38), "", "+1 212 5550199"),
});

// The log holds 1 minute and 5 seconds, the document a right-aligned "  65.0". The \xFF bytes
// stand where a fax has its speed, page format and resolution.
const Entry kVoiceMessage = entry("1996-03-12", "09:30:00", "  65.0", "", "V-OK \xFF \xFF \xFF",
                                  "C:\\VORN\\VOICE\\V0000043.VOC");
const Entry kSentOnVoiceLine = entry("1996-03-11", "10:02:00", "  70.0", "030 8812345",
                                     "T-OK  9600 A4 1DH", "C:\\VORN\\FAX\\S0000003.FAX");
const Entry kReceivedFax = entry("1996-03-12", "09:30:00", " 205.0", "+49 30 8812345",
                                 "R-OK 14400 A4 1DN", kLongFileNames);
const Entry kBusy = entry("1995-12-31", "23:59:00", "   0.0", "0211 334455", "T-BUSY", "");
const Entry kNoAnswer = entry("1996-03-11", "10:02:00", "  45.0", "+1 212 5550199", "T-NOANSW", "");

const std::string kDocument223 =
    document({&kBusy, &kNoAnswer, &kSentOnVoiceLine, &kVoiceMessage, &kReceivedFax});
FileSet logs223() { return {{"KESTAL.LOG", kVoiceLog223}, {"VORN.LOG", kFaxLog223}}; }

// Version 3.00: a voice-mail message, two received faxes (one failed), one sent fax. The headers'
// unused bytes differ, so that a header carried into the merged log would show.
const std::string kVoiceMailLog300 = layoutBLog(
    {withTexts(call(1998, 6, 2, 12, 40, 118, 255, 0), "C:\\VORN\\VM\\M0000102.VOC", "0221 4711")},
    'V');
// The H after \x99 is no hexadecimal digit and so ends the escape. The failed call has no texts,
// so its entry shows neither a remote party nor file names.
const std::string kFaxInLog300 =
    layoutBLog({withTexts(withAttributes(call(1998, 6, 2, 9, 1, 181, 0, 0), 6, 0, 1),
                          "C:\\VORN\\FAX\\IN\\F0000210.FAX", "", "STEUERBERATUNG K\x99HN"),
                withTexts(call(1998, 6, 3, 15, 22, 30, 0, 36), "", "", "")},
               'I');
const std::string kFaxOutLog300 =
    layoutBLog({withTexts(withAttributes(call(1998, 6, 1, 11, 30, 64, 1, 0), 4, 0, 0),
                          "C:\\VORN\\FAX\\OUT\\S0000077.FAX", "030 8812345")},
               'O');

const Entry kVoiceMail = entry("1998-06-02", "12:40:00", " 118.0", "", "V-OK \xFF \xFF \xFF",
                               "C:\\VORN\\VM\\M0000102.VOC");
const Entry kReceived300 = entry("1998-06-02", "09:01:00", " 181.0", "STEUERBERATUNG K\x99HN",
                                 "R-OK 14400 A4 1DH", "C:\\VORN\\FAX\\IN\\F0000210.FAX");
const Entry kNoCarrier300 = entry("1998-06-03", "15:22:00", "  30.0", "", "R-NOCARR", "");
const Entry kSent300 = entry("1998-06-01", "11:30:00", "  64.0", "030 8812345", "T-OK  9600 A4 1DN",
                             "C:\\VORN\\FAX\\OUT\\S0000077.FAX");

// The voice mail falls between the two received calls, so entries of one log do not stay together.
const std::string kDocument300 = document({&kSent300, &kReceived300, &kVoiceMail, &kNoCarrier300});

FileSet logs300() {
  return {{"VORNVM.LOG", kVoiceMailLog300},
          {"VORNIN.LOG", kFaxInLog300},
          {"VORNOUT.LOG", kFaxOutLog300}};
}

// Assigning through operator[] lets `more` win for a name in both sets; insert would keep the old
// bytes. `files` is a copy, so the caller's set stays as it was.
FileSet with(FileSet files, const FileSet& more) {
  for (const auto& [name, bytes] : more) files[name] = bytes;
  return files;
}

const std::vector<std::string> kRunLines223 = {"Processing KESTAL.LOG...", "Processing VORN.LOG...",
                                               "Sorting VESTIBAR.DOC...", "Ready.", "\a"};

// KESTAL.LOG and VORN.LOG are expected although logs300() holds neither, and VORNVM.LOG gets no
// line of its own.
const std::vector<std::string> kRunLines300 = {"Processing VORNIN.LOG...",
                                               "Processing VORNOUT.LOG...",
                                               "Processing KESTAL.LOG...",
                                               "Processing VORN.LOG...",
                                               "Sorting VESTIBAR.DOC...",
                                               "Ready.",
                                               "\a"};

// Reads the file's identity at the moment of the call, so call it after the run and before
// anything replaces VESTIBAR.DOC.
std::string markOfTheDocument(const fs::path& folder) {
  return "VESTIBAR.RUN: a vestibar run began to change these files and did not finish\r\n"
         "VESTIBAR.DOC " +
         factsOf(folder / "VESTIBAR.DOC").identity.text() + "\r\n";
}

void expectReportNaming(const RunResult& result, std::string_view fileName) {
  EXPECT_EQ(result.exitStatus, 1) << result;
  expectReportThenWhereTheDocumentIs(result);
  // Only the first line is searched: a name in the line about the last finished document must not
  // count.
  const std::string first = result.err.substr(0, result.err.find('\n'));
  EXPECT_NE(first.find(fileName), std::string::npos) << "the report names " << fileName << "\n"
                                                     << result;
}

void expectReportThenWhereTheDocumentIs(const RunResult& result) {
  // Checked before the count because lineCount counts newlines: a second line without its end
  // would pass as a single line.
  EXPECT_TRUE(result.err.ends_with('\n')) << result;
  const std::size_t lines = lineCount(result.err);
  EXPECT_TRUE(lines == 1 || lines == 2) << result;
  if (lines == 2) {
    const std::string last = result.err.substr(result.err.find('\n') + 1);
    EXPECT_TRUE(last.find(" finished document") != std::string::npos &&
                last.rfind("vestibar: ", 0) == 0)
        << "the last line says where the last finished document is\n"
        << result;
  }
}

void expectPlainTranscript(const RunResult& result) {
  EXPECT_EQ(result.out.find('\x1b'), std::string::npos) << result;
  EXPECT_EQ(result.out.rfind(kBannerStart, 0), 0u) << result;
  EXPECT_TRUE(result.out.ends_with("Ready.\n\a\n")) << "a text file's last line end\n" << result;
}

}  // namespace vestibar::binary_test
