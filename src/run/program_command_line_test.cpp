// What the command tail asks of a run: the DOS help text, today's help, the version, or an
// invalid option; none of them touches a file.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "host/system_words.h"
#include "run/program.h"
#include "run/program_fixture.h"
#include "run/run_fixture.h"
#include "run/start_up.h"

namespace vestibar {
namespace {

using testing::pad;
using testing::ProgramRun;
using testing::TempFolder;

// The DOS help text, one line a row from `firstRow` on, each line written whole.
void expectHelpText(const ProgramRun& run, int firstRow) {
  std::string lines;
  int row = firstRow;
  for (const std::string_view line : kHelpText) {
    EXPECT_EQ(run.console.row(row++), pad(line, 80));
    lines += std::string(line) + "\n";
  }
  EXPECT_TRUE(run.console.transcript().ends_with(lines)) << run.console.transcript();
}

TEST(ProgramTest, HelpTailsShowTheHelpAndTouchNoFile) {
  for (const std::string_view tail : {"/h", "/H", "/?", "  /h", "H", "X PATH", "--help /h"}) {
    SCOPED_TRACE(tail);
    TempFolder folder;
    folder.write("VORN.LOG", "not converted");
    ProgramRun run;
    run.run(folder, tail);

    EXPECT_EQ(run.status, kExitDone);
    EXPECT_EQ(folder.names(), std::set<std::string>{"VORN.LOG"});
    EXPECT_EQ(folder.read("VORN.LOG"), "not converted");
    EXPECT_EQ(run.console.bells(), 1);
    expectHelpText(run, 3);
    EXPECT_FALSE(run.wrote("Invalid option."));
  }
}

// The whole tail --help is today's help: written on the screen as it stands, with no clearing
// and no bell, and fitting a screen of 80 columns and 24 rows.
TEST(ProgramTest, HelpFlagShowsTodaysHelpWithoutClearingOrBellAndTouchesNoFile) {
  TempFolder folder;
  folder.write("VORN.LOG", "not converted");
  ProgramRun run;
  run.run(folder, "--help");

  EXPECT_EQ(run.status, kExitDone);
  EXPECT_EQ(run.errors.str(), "");
  EXPECT_EQ(folder.names(), std::set<std::string>{"VORN.LOG"});
  EXPECT_EQ(folder.read("VORN.LOG"), "not converted");
  for (const std::string& event : run.console.events()) {
    EXPECT_TRUE(event == "endLine" || event.rfind("write ", 0) == 0) << event;
  }
  const std::string& text = run.console.transcript();
  ASSERT_TRUE(text.ends_with("\n"));
  std::size_t rows = 0;
  for (std::size_t start = 0; start < text.size(); ++rows) {
    const std::size_t end = text.find('\n', start);
    EXPECT_LE(end - start, 79u) << text.substr(start, end - start);
    start = end + 1;
  }
  EXPECT_LE(rows, 24u);
  EXPECT_EQ(text.find("MORVELIN"), std::string::npos) << "not the DOS help text";
  // What a user of today needs to know: how to call it, the logs and the files, the other
  // requests, the exit statuses and where to read on.
  for (const char* needed :
       {"Usage: vestibar ", "KESTAL.LOG", "VORN.LOG", "VORNVM.LOG", "VORNIN.LOG", "VORNOUT.LOG",
        "VESTIBAR.DOC", "VESTIBAR.SIK", "VESTIBAR.TMP", "VESTIBAR.RUN", "/H", "/?", "--help",
        "--version", "0 done", "1 failure", "2 invalid option", "130 ", "vestibar-view"}) {
    EXPECT_NE(text.find(needed), std::string::npos) << needed;
  }
  // Where to read on, in the words of this system.
  EXPECT_TRUE(text.ends_with(std::string(systemWords().readOn) + "\n")) << text;
  EXPECT_NE(text.find("At a " + std::string(systemWords().screen) + " the screen"),
            std::string::npos);
}

TEST(ProgramTest, VersionFlagWritesOneLineWithoutClearingOrBellAndTouchesNoFile) {
  TempFolder folder;
  folder.write("VORN.LOG", "not converted");
  ProgramRun run;
  run.run(folder, "--version");

  EXPECT_EQ(run.status, kExitDone);
  EXPECT_EQ(run.console.events(), (std::vector<std::string>{"write VESTIBAR 2.00", "endLine"}));
  EXPECT_EQ(run.console.transcript(), "VESTIBAR 2.00\n");
  EXPECT_EQ(run.errors.str(), "");
  EXPECT_EQ(folder.names(), std::set<std::string>{"VORN.LOG"});
  EXPECT_EQ(folder.read("VORN.LOG"), "not converted");
}

TEST(ProgramTest, AnyOtherTailIsAnInvalidOptionAndTouchesNoFile) {
  TempFolder folder;
  folder.write("VORN.LOG", "not converted");
  ProgramRun run;
  run.run(folder, "somefolder");

  EXPECT_EQ(run.status, kExitInvalidOption);
  EXPECT_EQ(folder.names(), std::set<std::string>{"VORN.LOG"});
  EXPECT_EQ(run.console.row(3), pad("Invalid option.", 80));
  EXPECT_EQ(run.console.row(4), std::string(80, ' '));
  expectHelpText(run, 5);
  EXPECT_EQ(run.console.bells(), 1);
}

// One word that names a folder, or a log in it (as Windows passes a folder or a log dropped onto
// the program), converts the logs of that folder, whatever its name ends in, and the screen says
// which folder it is; the folder the program was started in is not touched.
TEST(ProgramTest, AFolderOrALogOnTheCommandLineIsTheFolderToConvert) {
  struct Case {
    const char* name;
    const char* folder;
    std::function<std::string(const std::filesystem::path&)> word;
  };
  const std::vector<Case> cases = {
      {"the folder", "fax", [](const std::filesystem::path& path) { return path.string(); }},
      {"a folder whose name ends in h", "search",
       [](const std::filesystem::path& path) { return path.string(); }},
      {"a log in it", "fax",
       [](const std::filesystem::path& path) { return (path / "VORN.LOG").string(); }},
      {"a log in small letters", "fax",
       [](const std::filesystem::path& path) { return (path / "kestal.log").string(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder startedIn;
    startedIn.write("VORN.LOG", "not converted");
    TempFolder outer;
    const std::filesystem::path folder = outer.path() / c.folder;
    std::filesystem::create_directory(folder);
    const testing::Generation2Logs logs = testing::generation2Logs();
    testing::writeBytes(folder / "kestal.log", logs.voiceLog);
    testing::writeBytes(folder / "VORN.LOG", logs.faxLog);
    ProgramRun run;
    run.runWords(startedIn.path(), {c.word(folder)});
    EXPECT_EQ(run.status, kExitDone) << run.errors.str();
    EXPECT_EQ(testing::readBytes(folder / "VESTIBAR.DOC"), logs.document);
    EXPECT_EQ(run.console.row(2), pad("Converting the logs in " + shownFolder(folder), 80));
    EXPECT_EQ(startedIn.names(), std::set<std::string>{"VORN.LOG"});
  }
}

// A word of today's command lines that the program does not know is answered as GNU programs
// answer it; -h is today's help, as in the other programs. Neither touches a file, and every
// other tail keeps its DOS meaning.
TEST(ProgramTest, AnUnknownLongOptionIsAnsweredAsGnuProgramsDo) {
  TempFolder folder;
  folder.write("VORN.LOG", "not converted");
  for (const char* word : {"--hlep", "--HELP"}) {
    SCOPED_TRACE(word);
    ProgramRun run;
    run.runWords(folder.path(), {word});
    EXPECT_EQ(run.status, kExitInvalidOption);
    EXPECT_EQ(run.errors.str(),
              "vestibar: unknown option '" + std::string(word) + "'; see vestibar --help\n");
    EXPECT_TRUE(run.console.events().empty() ||
                run.console.events() == std::vector<std::string>{"restore"})
        << "the screen is not cleared";
  }
  ProgramRun help;
  help.runWords(folder.path(), {"-h"});
  EXPECT_EQ(help.status, kExitDone);
  EXPECT_TRUE(help.console.transcript().starts_with("Usage: vestibar "));
  ProgramRun file;
  file.runWords(folder.path(), {(folder / "VORN.LOG").string() + "x"});
  EXPECT_EQ(file.status, kExitInvalidOption) << "a word that names nothing is a DOS tail";
  EXPECT_EQ(folder.names(), std::set<std::string>{"VORN.LOG"});
}

}  // namespace
}  // namespace vestibar
