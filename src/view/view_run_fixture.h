#pragma once

// Test support for the viewer's program run with in-memory streams: a run and what it gave, and a
// document of three calls with its text, its text at the document's widths and its CSV.

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "view/document_fixtures.h"
#include "view/view_program.h"

namespace vestibar::testing {

struct ViewRun {
  int status = -1;
  std::string out;
  std::string err;
};

inline std::ostream& operator<<(std::ostream& stream, const ViewRun& run) {
  return stream << "status " << run.status << "\nstdout:\n" << run.out << "\nstderr:\n" << run.err;
}

inline ViewRun view(const std::vector<std::string>& arguments, const std::string& input = "") {
  std::istringstream in(input);
  std::ostringstream out;
  std::ostringstream err;
  const ViewStreams streams{in, out, err};
  ViewRun run;
  run.status = runView(arguments, streams, "2.00");
  run.out = out.str();
  run.err = err.str();
  return run;
}

// Three calls: a fax with a comma and a quote in its file names, a voice call whose file names go
// on beyond what the paragraph shows, and a call of 10000 seconds.
inline const std::string kFaxLine =
    document_fixtures::recordLine("1996-03-11", "09:10:00", " 205.0", "+49 30 8812345",
                                  "R-OK 14400 A4 1DH", "C:\\FAX\\A,B.FAX \"C\"");
inline const std::string kVoiceLine =
    document_fixtures::recordLine("1996-03-11", "10:02:00", "  42.0", "", "V-OK \xFF \xFF \xFF",
                                  "C:\\VORN\\VOICE\\V0000041.VOC C:\\VORN\\VOICE\\V0000042.VOC");
inline const std::string kLongCallLine =
    document_fixtures::recordLine("1996-03-12", "16:40:00", "%10000.0",
                                  "B\x9ARO SCHR\x94"
                                  "DER KG",
                                  "R-OK  9600 A4 1DH", "C:\\VORN\\FAX\\F0000013.FAX");
inline const std::string kFaxParagraph = document_fixtures::callParagraph(kFaxLine);
inline const std::string kVoiceParagraph = document_fixtures::callParagraph(kVoiceLine);
inline const std::string kLongCallParagraph = document_fixtures::callParagraph(kLongCallLine);
inline const std::string kDocument =
    document_fixtures::headerParagraph() + kFaxParagraph + kVoiceParagraph + kLongCallParagraph;

inline const std::string kRule = [] {
  std::string rule;
  for (int i = 0; i < 80; ++i) rule += "\xE2\x94\x80";
  return rule;
}();

// The text without the blanks at the end of each line.
inline std::string trimmed(const std::string& text) {
  std::string result;
  for (const char c : text) {
    if (c == '\n') {
      while (!result.empty() && result.back() == ' ') result.pop_back();
    }
    result += c;
  }
  return result;
}

// The text at the document's own widths, and as the view shows it.
inline const std::string kHeaderWidths =
    "Date:      Start:   Time:  Faxnumber/Fax-ID:                   Note:" + std::string(12, ' ') +
    "\n" + std::string(27, ' ') + "Filename/s:" + std::string(42, ' ') + "\n" + kRule + "\n";
inline const std::string kHeaderText = trimmed(kHeaderWidths);

inline const std::string kDocumentWidths =
    kHeaderWidths +
    "1996-03-11 09:10:00  205.0 +49 30 8812345                      R-OK 14400 A4 1DH\n"
    "                           C:\\FAX\\A,B.FAX \"C\"" +
    std::string(32, ' ') +
    "   \n"
    "1996-03-11 10:02:00   42.0                                     V-OK             \n"
    "                           C:\\VORN\\VOICE\\V0000041.VOC C:\\VORN\\VOICE\\V0000042....\n"
    "1996-03-12 16:40:00 %10000.0 B\xC3\x9CRO SCHR\xC3\xB6"
    "DER KG                    R-OK  9600 A4 1\n"
    "                           DHC:\\VORN\\FAX\\F0000013.FAX" +
    std::string(24, ' ') + "   \n";
inline const std::string kDocumentText = trimmed(kDocumentWidths);

inline const std::string kDocumentCsv =
    "date,start,duration,remote,status,files,files_cut\r\n"
    "1996-03-11,09:10:00,205.0,+49 30 8812345,R-OK 14400 A4 1DH,\"C:\\FAX\\A,B.FAX "
    "\"\"C\"\"\",no\r\n"
    "1996-03-11,10:02:00,42.0,,V-OK,C:\\VORN\\VOICE\\V0000041.VOC "
    "C:\\VORN\\VOICE\\V0000042.,yes\r\n"
    "1996-03-12,16:40:00,10000.0,B\xC3\x9CRO SCHR\xC3\xB6"
    "DER KG,R-OK  9600 A4 1DH,"
    "C:\\VORN\\FAX\\F0000013.FAX,no\r\n";

}  // namespace vestibar::testing
