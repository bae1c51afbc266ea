#pragma once

// Test support for whole runs of the program in the unit tests: small logs of both layouts whose
// calls interleave in time, and the paragraphs of the document they give.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/files/test_folder.h"
#include "logs/log_encoding.h"
#include "run/document_assembly.h"

namespace vestibar::testing {

// `text` padded with blanks to `width`.
inline std::string pad(std::string_view text, std::size_t width) {
  std::string padded(text);
  padded.resize(width, ' ');
  return padded;
}

inline const std::string kBlanks27(27, ' ');
inline const std::string kBlanks9(9, ' ');

// The 244-byte header paragraph of a finished document.
inline std::string headerParagraph() {
  return std::string("Date:     \xFF" "Start:   Time:  Faxnumber/Fax-ID:                   Note:            ") + "\x0B" + kBlanks27 + "Filename/s:" + std::string(42, ' ') +
         "\x0B" + std::string(80, '\xC4') + "\r\n";
}

// The paragraph of one call: its record part, then the file names as the document shows them.
inline std::string paragraph(std::string_view recordPart, std::string_view fileNamesShown,
                             std::string_view mark = "   ") {
  return std::string(recordPart) + "\x0B" + kBlanks27 + pad(fileNamesShown, 50) +
         std::string(mark) + "\r\n";
}

// A call in May 1996.
inline LogRecord call(std::uint8_t day, std::uint8_t hour, std::uint8_t minute, std::uint8_t type,
                      std::uint8_t result) {
  LogRecord record;
  record.year = 1996;
  record.month = 5;
  record.day = day;
  record.hour = hour;
  record.minute = minute;
  record.type = type;
  record.result = result;
  return record;
}

// A voice log (LayoutA) and a fax log (LayoutB) whose calls interleave in time.
struct Generation2Logs {
  std::string voiceLog;
  std::string faxLog;
  std::string document;

  // Puts both logs into the folder, under the names a run reads them by.
  void writeInto(const TempFolder& folder) const {
    folder.write("KESTAL.LOG", voiceLog);
    folder.write("VORN.LOG", faxLog);
  }
};

inline Generation2Logs generation2Logs() {
  LogRecord voice = call(2, 10, 30, 255, 0);
  voice.durationMinutes = 1;
  voice.durationSeconds = 5;
  voice.fileNames = "C:\\VOICE\\V0001.VOC";
  voice.number = "5551234";
  LogRecord busy = call(1, 8, 0, 0, 34);
  busy.number = "0301234567";
  busy.speed = 3;
  busy.pageFormat = 1;
  busy.resolution = 2;
  LogRecord received = call(1, 9, 15, 0, 0);
  received.durationMinutes = 2;
  received.identifier = "+49 30 1234567";
  received.number = "not shown";
  received.fileNames = "C:\\FAX\\IN\\F0000001.FAX";
  received.speed = 4;
  received.pageFormat = 0;
  received.resolution = 1;
  LogRecord unanswered = call(3, 23, 59, 1, 38);
  unanswered.durationSeconds = 30;
  unanswered.number = "0401111";
  unanswered.fileNames = std::string(60, 'F');

  Generation2Logs logs;
  logs.voiceLog = encodeLayoutALog({voice, busy});
  logs.faxLog = encodeLayoutBLog({received, unanswered});
  logs.document = headerParagraph() +
                  paragraph(
                      "1996-05-01\xFF"
                      "08:00:00    0.0 " +
                          pad("0301234567", 27) + kBlanks9 + pad("T-BUSY", 17),
                      "") +
                  paragraph(
                      "1996-05-01\xFF"
                      "09:15:00  120.0 " +
                          pad("+49 30 1234567", 27) + kBlanks9 + "R-OK  9600 A4 1DH",
                      "C:\\FAX\\IN\\F0000001.FAX") +
                  paragraph(
                      "1996-05-02\xFF"
                      "10:30:00   65.0 " +
                          kBlanks27 + kBlanks9 + pad("V-OK \xFF \xFF \xFF", 17),
                      "C:\\VOICE\\V0001.VOC") +
                  paragraph(
                      "1996-05-03\xFF"
                      "23:59:00   30.0 " +
                          pad("0401111", 27) + kBlanks9 + pad("T-NOANSW", 17),
                      std::string(50, 'F'), "...");
  return logs;
}

}  // namespace vestibar::testing
