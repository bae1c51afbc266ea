// What the command line asks for: help and version, options that cannot be carried out, names in
// UTF-8, where text for a person goes, and the file of -o, the spreadsheet's among them.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "host/console/console_window.h"
#include "host/console/test_console.h"
#include "host/files/test_folder.h"
#include "host/files/utf8_path.h"
#include "view/document_fixtures.h"
#include "view/view_program.h"
#include "view/view_run_fixture.h"

namespace vestibar {
namespace {

using document_fixtures::callParagraph;
using namespace testing;  // the helpers of view_run_fixture.h

const std::string kUsageLine =
    "usage: vestibar-view [--csv | --docx | --html | --summary | --xlsx] [-o OUT]\n"
    "                     [FILE...]\n";

// The words of the command line are UTF-8 on every system, names of umlauts too.
TEST(ViewTest, NamesOfTheCommandLineAreTakenAsUtf8) {
  TempFolder folder;
  const std::string document = folder.path().string() + "/J\xC3\xB6rg M\xC3\xBCller.DOC";
  const std::string csv = folder.path().string() + "/\xC3\x96l.csv";
  std::ofstream(utf8Path(document), std::ios::binary) << kDocument;
  const ViewRun run = view({"--csv", "-o", csv, document});
  EXPECT_EQ(run.status, kViewAllFit) << run;
  EXPECT_EQ(testing::readBytes(utf8Path(csv)), kDocumentCsv);
  EXPECT_EQ(view({document + "x"}).err,
            "vestibar-view: " + document + "x: cannot open: No such file or directory\n");
}

// What a person reads goes to the stream for such text, which Windows writes in the console's code
// page; what programs read goes out as bytes, and so does the text with --utf8.
TEST(ViewTest, TextForAPersonGoesWhereTheSystemWritesItUnlessAskedForUtf8) {
  struct Case {
    std::vector<std::string> arguments;
    bool toText;
  };
  const std::vector<Case> cases = {
      {{}, true},
      {{"--summary"}, true},
      {{"--help"}, true},
      {{"--version"}, true},
      {{"--csv"}, false},
      {{"--html"}, false},
      {{"--utf8"}, false},
      {{"--utf8", "--summary"}, false},
      {{"--help", "--utf8"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.empty() ? "(none)" : c.arguments[0] + " " + c.arguments.back());
    std::istringstream in(kDocument);
    std::ostringstream bytes;
    std::ostringstream text;
    std::ostringstream err;
    const ViewStreams streams{in, bytes, err, &text};
    EXPECT_EQ(runView(c.arguments, streams, "2.00"), kViewAllFit) << err.str();
    EXPECT_EQ(text.str().empty(), !c.toText);
    EXPECT_EQ(bytes.str().empty(), c.toText);
  }
  EXPECT_EQ(view({"--utf8"}, kDocument).out, kDocumentText);
}

TEST(ViewTest, HelpVersionAndBadOptions) {
  const ViewRun help = view({"--help"});
  EXPECT_EQ(help.status, kViewAllFit);
  EXPECT_EQ(help.out.rfind(kUsageLine, 0), 0u) << help;
  for (std::size_t at = 0, end = 0; at < help.out.size(); at = end + 1) {
    end = help.out.find('\n', at);
    EXPECT_LE(end - at, 80u) << help.out.substr(at, end - at);
  }
  EXPECT_NE(help.out.find("--version"), std::string::npos) << help;
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(view({"--csv", "--help", "MISSING.DOC"}).out, help.out) << "help reads no file";
  // Every way of asking, the Windows ways among them, and wherever it stands before "--".
  for (const char* request : {"-h", "/?", "/h", "/H"}) {
    SCOPED_TRACE(request);
    EXPECT_EQ(view({request}).out, help.out);
    EXPECT_EQ(view({"MISSING.DOC", request}).out, help.out);
    EXPECT_EQ(view({"--", request})
                  .err.rfind("vestibar-view: " + std::string(request) + ": cannot open: ", 0),
              0u)
        << "a file's name after --";
  }

  const ViewRun version = view({"--version"});
  EXPECT_EQ(version.status, kViewAllFit);
  EXPECT_EQ(version.out, "vestibar-view 2.00\n");
  EXPECT_EQ(version.err, "");

  // An option the view does not know gets the answer of GNU programs, which names --help instead
  // of the usage lines; its control characters show as escapes.
  struct Unknown {
    const char* option;
    std::string shown;
  };
  for (const Unknown& c : std::vector<Unknown>{{"--hlep", "--hlep"},
                                               {"-x", "-x"},
                                               {"--CSV", "--CSV"},
                                               {"--cs", "--cs"},
                                               {"-csv", "-csv"},
                                               {"--all=no", "--all=no"},
                                               {"--x\x1B[2J", "--x\\033[2J"}}) {
    SCOPED_TRACE(c.option);
    const ViewRun bad = view({c.option}, kDocument);
    EXPECT_EQ(bad.status, kViewUsage);
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(bad.err,
              "vestibar-view: unknown option '" + c.shown + "'; see vestibar-view --help\n");
  }
  const ViewRun afterDashes = view({"--", "--csv"});
  EXPECT_EQ(afterDashes.status, kViewTrouble);
  EXPECT_EQ(afterDashes.err, "vestibar-view: --csv: cannot open: No such file or directory\n");
}

// An output stream that takes nothing, as a full disk would.
class RefusingBuffer final : public std::streambuf {
 protected:
  int_type overflow(int_type) override { return traits_type::eof(); }
  std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

TEST(ViewTest, OutputThatCannotBeWrittenIsReported) {
  RefusingBuffer refusing;
  std::ostream out(&refusing);
  std::istringstream in(kDocument);
  std::ostringstream err;
  const ViewStreams streams{in, out, err};
  EXPECT_EQ(runView({}, streams, "2.00"), kViewTrouble);
  EXPECT_EQ(err.str(), "vestibar-view: cannot write the output\n");
}

// On a terminal the calls scroll the reports away: one line at the end repeats what they said,
// file by file. Into a pipe, a file or the file of -o the reports stand as they are.
TEST(ViewTest, OnATerminalTheLastLineRepeatsWhatTheReportsSaid) {
  TempFolder folder;
  const std::string misfit = callParagraph(std::string("B").append(52, ' '));
  folder.write("A.DOC", kDocument + misfit + misfit);
  folder.write("LINES.DOC", kVoiceLine + "\r\n" + kFaxLine.substr(0, 60) + "\r\n");
  folder.write("GOOD.DOC", kDocument);
  const auto path = [&](const char* name) { return (folder / name).string(); };
  const auto onTerminal = [](const std::vector<std::string>& arguments) {
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    ViewStreams streams{in, out, err};
    streams.terminalOutput = true;
    runView(arguments, streams, "2.00");
    const std::string errors = err.str();
    const std::size_t last = errors.rfind('\n', errors.size() - 2);
    return errors.substr(last == std::string::npos ? 0 : last + 1);
  };
  EXPECT_EQ(
      onTerminal(
          {"--all", path("A.DOC"), path("LINES.DOC"), path("GOOD.DOC"), path("MISSING.DOC")}),
      "vestibar-view: as reported above: " + path("A.DOC") + " has 2 paragraphs that do not fit; " +
          path("LINES.DOC") +
          " was left by a vestibar run that did not finish, and 1 of its lines does not fit; " +
          path("MISSING.DOC") + " could not be read\n");
  EXPECT_EQ(onTerminal({"--csv", path("LINES.DOC")}),
            "vestibar-view: as reported above: " + path("LINES.DOC") +
                " was left by a vestibar run that did not finish, and 1 of its lines does not "
                "fit\n");
  EXPECT_EQ(onTerminal({"--csv", path("GOOD.DOC")}), "") << "nothing to repeat";
  const std::string out = (folder / "out.txt").string();
  EXPECT_EQ(onTerminal({"-o", out, path("A.DOC")}).find("as reported above"), std::string::npos)
      << "a file of -o is no terminal";
  const ViewRun pipe = view({path("A.DOC")});
  EXPECT_EQ(pipe.err.find("as reported above"), std::string::npos) << pipe;
}

// An output stream whose reader has gone, as a pipe whose reader ended (| head).
class ClosedPipeBuffer final : public std::streambuf {
 protected:
  int_type overflow(int_type) override {
    errno = EPIPE;
    return traits_type::eof();
  }
  std::streamsize xsputn(const char*, std::streamsize) override {
    errno = EPIPE;
    return 0;
  }
};

// A reader that has gone is no failure to report: the view ends quietly, with the status of a
// program that SIGPIPE ended, after the warnings it said before its first line.
TEST(ViewTest, AReaderThatHasGoneEndsTheViewQuietly) {
  for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
           {}, {"--csv"}, {"--summary"}, {"--html"}, {"--help"}}) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    ClosedPipeBuffer closed;
    std::ostream out(&closed);
    std::istringstream in(kVoiceLine + "\r\n" + kFaxLine + "\r\n");
    std::ostringstream err;
    ViewStreams streams{in, out, err};
    streams.terminalOutput = true;
    EXPECT_EQ(runView(arguments, streams, "2.00"), kViewReaderGone);
    const bool reads = arguments.empty() || arguments[0] != "--help";
    EXPECT_EQ(err.str(), reads ? "vestibar-view: standard input: left by a vestibar run that did "
                                 "not finish: the calls are unsorted and have no header; run "
                                 "vestibar again in its folder\n"
                               : "");
  }
}

TEST(ViewTest, OutputFileTakesTheFormAndIsMadeOnlyForADocument) {
  TempFolder folder;
  folder.write("VESTIBAR.DOC", kDocument);
  folder.write("KESTAL.LOG", std::string(144, '\0'));
  const auto path = [&](const char* name) { return (folder / name).string(); };

  const ViewRun csv = view({"--csv", "-o", path("calls.csv"), path("VESTIBAR.DOC")});
  EXPECT_EQ(csv.status, kViewAllFit) << csv;
  EXPECT_EQ(csv.out, "");
  EXPECT_EQ(folder.read("calls.csv"), kDocumentCsv);

  const ViewRun refused = view({"--html", "-o", path("page.html"), path("KESTAL.LOG")});
  EXPECT_EQ(refused.status, kViewTrouble);
  EXPECT_FALSE(std::filesystem::exists(folder / "page.html")) << "no page of no document";

  // The document under its own name, under a second name and through a symbolic link, where
  // the system makes one (Wine does not).
  std::filesystem::create_hard_link(folder / "VESTIBAR.DOC", folder / "SECOND.DOC");
  std::vector<const char*> inputs = {"VESTIBAR.DOC", "SECOND.DOC"};
  std::error_code noLink;
  std::filesystem::create_symlink("VESTIBAR.DOC", folder / "LINK.DOC", noLink);
  if (!noLink) inputs.push_back("LINK.DOC");
  for (const char* input : inputs) {
    SCOPED_TRACE(input);
    const ViewRun itself = view({"-o", path("VESTIBAR.DOC"), path(input)});
    EXPECT_EQ(itself.status, kViewUsage);
    EXPECT_EQ(itself.err, "vestibar-view: " + path("VESTIBAR.DOC") +
                              ": is a file to read; -o must name another file\n");
    EXPECT_EQ(folder.read("VESTIBAR.DOC"), kDocument);
  }
}

// The file of -o is replaced in one step by a new one: a second name of the old file keeps the
// old bytes, and nothing else is left in the folder.
TEST(ViewTest, OutputFileReplacesTheOldOneInOneStep) {
  TempFolder folder;
  folder.write("VESTIBAR.DOC", kDocument);
  folder.write("calls.csv", "old bytes");
  std::filesystem::create_hard_link(folder / "calls.csv", folder / "second.csv");
  const ViewRun csv =
      view({"--csv", "-o", (folder / "calls.csv").string(), (folder / "VESTIBAR.DOC").string()});
  EXPECT_EQ(csv.status, kViewAllFit) << csv;
  EXPECT_EQ(folder.read("calls.csv"), kDocumentCsv);
  EXPECT_EQ(folder.read("second.csv"), "old bytes");
  EXPECT_EQ(folder.names(), (std::set<std::string>{"VESTIBAR.DOC", "calls.csv", "second.csv"}));
}

// What -o must not write into or remove is refused before anything is read, by its name and with
// what to do; it stays as it was. A symbolic link only where the system makes one (Wine does
// not).
TEST(ViewTest, OutputNamingWhatIsNoFileIsRefusedAndLeftAsItIs) {
  TempFolder folder;
  folder.write("VESTIBAR.DOC", kDocument);
  folder.write("old.csv", "old bytes");
  std::filesystem::create_directory(folder / "OLD");
  struct Case {
    std::string output;
    std::string report;
  };
  const std::string old = (folder / "OLD").string();
  std::vector<Case> cases = {{old, old + ": is a folder; -o must name a file"}};
  std::error_code noLink;
  std::filesystem::create_symlink("old.csv", folder / "link.csv", noLink);
  if (!noLink) {
    const std::string link = (folder / "link.csv").string();
    cases.push_back(
        {link, link + ": is a symbolic link; -o follows no link, so name the file it leads to"});
  }
  const std::set<std::string> names = folder.names();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    const ViewRun run = view({"--csv", "-o", c.output, (folder / "VESTIBAR.DOC").string()});
    EXPECT_EQ(run.status, kViewUsage);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "vestibar-view: " + c.report + "\n");
    EXPECT_EQ(folder.names(), names);
    EXPECT_EQ(folder.read("old.csv"), "old bytes");
    EXPECT_TRUE(std::filesystem::is_directory(folder / "OLD"));
  }
}

TEST(ViewTest, CommandLinesThatCannotBeCarriedOut) {
  struct Case {
    std::vector<std::string> arguments;
    std::string report;
  };
  const std::vector<Case> cases = {
      {{"--csv", "--html"}, "--csv and --html exclude each other\n" + kUsageLine},
      {{"--summary", "--xlsx", "-o", "x"},
       "--summary and --xlsx exclude each other\n" + kUsageLine},
      {{"--docx", "--xlsx", "-o", "x"}, "--docx and --xlsx exclude each other\n" + kUsageLine},
      {{"--docx"}, "--docx writes a Word document file: name it with -o OUT\n"},
      {{"--docx", "--widths", "-o", "x"}, "--widths belongs to the text form, not to --docx\n"},
      {{"--html", "-o"}, "-o needs the name of the file to write\n" + kUsageLine},
      {{"--html", "-o", ""}, "-o needs the name of the file to write\n" + kUsageLine},
      {{"--xlsx", "-o", "calls.xlsx"},
       "--xlsx is not in this build of vestibar-view, which is made without libxlsxwriter; "
       "--csv gives the calls as CSV\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const ViewRun run = view(c.arguments, kDocument);
    EXPECT_EQ(run.status, kViewUsage);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "vestibar-view: " + c.report);
  }
}

// Stands for the build's writer: the rows it was given, one letter each, after a D where each row
// names its document.
std::string fakeWorkbook(const std::vector<DocumentEntries>& documents, bool documentColumn) {
  std::string rows = documentColumn ? "workbook:D" : "workbook:";
  for (const DocumentEntries& document : documents) {
    for (const auto& row : document.rows)
      rows += std::holds_alternative<CallEntry>(row) ? 'c' : 'm';
  }
  return rows;
}

TEST(ViewTest, SpreadsheetGoesIntoTheFileThatIsNamed) {
  TempFolder folder;
  const std::string out = (folder / "calls.xlsx").string();
  std::istringstream in(kDocument + callParagraph("") + kVoiceParagraph);
  std::ostringstream output;
  std::ostringstream errors;
  EXPECT_EQ(runView({"--xlsx", "-o", out}, {in, output, errors}, "2.00", fakeWorkbook),
            kViewTrouble);
  EXPECT_EQ(output.str(), "");
  EXPECT_EQ(folder.read("calls.xlsx"), "workbook:cccmc");

  std::istringstream again(kDocument);
  std::ostringstream errorsWithoutFile;
  EXPECT_EQ(runView({"--xlsx"}, {again, output, errorsWithoutFile}, "2.00", fakeWorkbook),
            kViewUsage);
  EXPECT_EQ(errorsWithoutFile.str(),
            "vestibar-view: --xlsx writes a spreadsheet file: name it with -o OUT\n");
}

// The current folder for as long as it stands, as Explorer starts a program in its own.
class InFolder {
 public:
  explicit InFolder(const std::filesystem::path& folder)
      : before_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~InFolder() { std::filesystem::current_path(before_); }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  std::filesystem::path before_;
};

// A window of its own (a double-click) shows the folder's VESTIBAR.DOC, or a document dropped onto
// the program, page by page in a window of 25 rows; where the folder holds none, it says in a few
// lines what to do.
TEST(ViewTest, AWindowOfItsOwnShowsTheDocumentPageByPage) {
  TempFolder folder;
  std::string document = kDocument;
  for (int i = 0; i < 30; ++i) document += kFaxParagraph;
  folder.write("VESTIBAR.DOC", document);
  TempFolder empty;
  empty.write("OTHER.DOC", kDocument);
  struct Case {
    std::string name;
    const TempFolder& folder;
    std::vector<std::string> arguments;
    int status;
    // The pages but the last. Of 25 rows the page shows 24: the header takes 4 (its rule, 80
    // columns wide, 2), a fax call 3 (its first line is as wide), the voice call 2 and the long one
    // 3, 102 rows in all.
    std::size_t keys;
  };
  const std::vector<Case> cases = {
      {"double-clicked beside VESTIBAR.DOC", folder, {}, kViewAllFit, 4},
      {"a document dropped", empty, {(empty / "OTHER.DOC").string()}, kViewAllFit, 0},
      {"double-clicked in a folder without VESTIBAR.DOC", empty, {}, kViewUsage, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const InFolder in(c.folder.path());
    std::ostringstream screen;
    std::ostringstream err;
    TestConsoleWindow window(1);
    window.setSize({25, 80}, &screen);
    ConsolePager pager(window, *screen.rdbuf(), *err.rdbuf());
    std::ostream text(&pager.text());
    std::ostream errors(&pager.errors());
    std::istringstream input;
    std::ostringstream output;
    const ViewStreams streams{input, output, errors, &text};
    EXPECT_EQ(runViewInOwnWindow(c.arguments, streams, "2.00"), c.status);
    text.flush();
    EXPECT_EQ(window.waits(), static_cast<int>(c.keys));
    EXPECT_EQ(err.str(), "");
    if (c.status == kViewUsage) {
      EXPECT_EQ(screen.str(),
                "vestibar-view shows a VESTIBAR.DOC as text, and this folder holds none:\n  " +
                    std::filesystem::current_path().string() +
                    "\nDrop a document onto vestibar-view.exe to see it here, or open a Command\n"
                    "Prompt in the folder of the document and type: vestibar-view VESTIBAR.DOC\n"
                    "(vestibar-view --help tells more there).\n");
    } else {
      std::string shown = screen.str();
      const std::string more =
          std::string(kMorePrompt) + "[key]\r" + std::string(kMorePrompt.size(), ' ') + "\r";
      for (std::size_t at = shown.find(more); at != std::string::npos; at = shown.find(more)) {
        shown.erase(at, more.size());
      }
      EXPECT_EQ(
          shown,
          view({(c.folder / (c.arguments.empty() ? "VESTIBAR.DOC" : "OTHER.DOC")).string()}).out);
    }
  }
}

}  // namespace
}  // namespace vestibar
