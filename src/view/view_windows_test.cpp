// What vestibar-view does where Windows does it by its own means: a file that another program
// holds open, and the text that goes into a file in the console's code page with CR LF.

#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/files/test_folder.h"
#include "view/document_fixtures.h"
#include "view/view_program.h"
#include "view/view_run_fixture.h"

namespace vestibar {
namespace {

using namespace testing;  // the helpers of view_run_fixture.h

// Opens the file as Excel and Word open theirs: for this program alone.
HANDLE holdWithoutSharing(const std::filesystem::path& path) {
  return CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
}

std::string workbook(const std::vector<DocumentEntries>&, bool) { return "the new workbook"; }

// Re-exporting into a file that another program holds says so, naming the program that holds such
// a file most often, as VESTIBAR.EXE says it of its document; the file keeps its bytes, and the
// new one goes.
TEST(ViewWindowsTest, AFileOfOThatAnotherProgramHoldsIsSaidSo) {
  struct Case {
    const char* file;
    const char* form;
    const char* program;
  };
  for (const Case& c : std::vector<Case>{{"calls.xlsx", "--xlsx", " (Excel?)"},
                                         {"CALLS.CSV", "--csv", " (Excel?)"},
                                         {"calls.docx", "--docx", " (Word?)"},
                                         {"calls.txt", "--widths", ""}}) {
    SCOPED_TRACE(c.file);
    TempFolder folder;
    folder.write("VESTIBAR.DOC", kDocument);
    folder.write(c.file, "the old bytes");
    const std::set<std::string> names = folder.names();
    const std::string out = (folder / c.file).string();
    const HANDLE held = holdWithoutSharing(folder / c.file);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    std::istringstream in;
    std::ostringstream output;
    std::ostringstream errors;
    const int status = runView({c.form, "-o", out, (folder / "VESTIBAR.DOC").string()},
                               {in, output, errors}, "2.00", workbook);
    CloseHandle(held);
    EXPECT_EQ(status, kViewTrouble);
    EXPECT_EQ(errors.str(), "vestibar-view: " + out + " is open in another program" + c.program +
                                "; close it there and run again\n");
    EXPECT_EQ(folder.read(c.file), "the old bytes");
    EXPECT_EQ(folder.names(), names);
  }
}

// A document that Word holds without sharing it cannot be read: the report says why.
TEST(ViewWindowsTest, ADocumentThatAnotherProgramHoldsIsSaidSo) {
  TempFolder folder;
  folder.write("VESTIBAR.DOC", kDocument);
  const std::string document = (folder / "VESTIBAR.DOC").string();
  const HANDLE held = holdWithoutSharing(folder / "VESTIBAR.DOC");
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const ViewRun run = view({document});
  CloseHandle(held);
  EXPECT_EQ(run.status, kViewTrouble);
  EXPECT_EQ(run.err, "vestibar-view: " + document +
                         " is open in another program (Word?); close it there and run again\n");
}

// The document's text as `type` shows it in code page 437, each line ended by CR LF: its own
// bytes, 0xFF as a blank, its lines without the blanks at their ends.
std::string codePageText(const std::string& document) {
  std::string text;
  std::string line;
  for (std::size_t at = 0; at < document.size(); ++at) {
    const char c = document[at];
    const bool paragraphEnd = c == '\r' && at + 1 < document.size() && document[at + 1] == '\n';
    if (paragraphEnd || c == '\x0B') {
      text += line.substr(0, line.find_last_not_of(' ') + 1) + "\r\n";
      line.clear();
      if (paragraphEnd) ++at;
    } else {
      line += c == '\xFF' ? ' ' : c;
    }
  }
  return text;
}

// What goes into the file of -o for a person is what ">" gives a file: the console's code page
// (here 437) and CR LF, or UTF-8 with CR LF for --utf8; CSV and the page stay the same bytes on
// every system.
TEST(ViewWindowsTest, TextIntoAFileOfOIsInTheCodePageOfARedirectionWithCrLf) {
  TempFolder folder;
  folder.write("VESTIBAR.DOC", kDocument);
  const std::string document = (folder / "VESTIBAR.DOC").string();
  const auto written = [&](std::vector<std::string> arguments) {
    const std::string out = (folder / "out.txt").string();
    arguments.insert(arguments.end(), {"-o", out, document});
    std::istringstream in;
    std::ostringstream output;
    std::ostringstream errors;
    ViewStreams streams{in, output, errors};
    streams.fileText = FileTextForm{437, true};
    EXPECT_EQ(runView(arguments, streams, "2.00"), kViewAllFit) << errors.str();
    return folder.read("out.txt");
  };
  EXPECT_EQ(written({}), codePageText(kDocument));
  std::string utf8 = kDocumentText;
  for (std::size_t at = utf8.find('\n'); at != std::string::npos; at = utf8.find('\n', at + 2)) {
    utf8.insert(at, 1, '\r');
  }
  EXPECT_EQ(written({"--utf8"}), utf8);
  EXPECT_TRUE(written({"--summary"}).starts_with("Summary of " + document + "\r\n3 calls from "));
  EXPECT_EQ(written({"--csv"}), kDocumentCsv);
  EXPECT_EQ(written({"--html"}).find('\r'), std::string::npos);
}

}  // namespace
}  // namespace vestibar
