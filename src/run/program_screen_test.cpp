// What a person sees of a run: the banner and "Ready." in quiet colours, reports only after the
// screen's attributes are reset, and a window of the program's own that waits for a key.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "host/console/console_window.h"
#include "host/console/test_console.h"
#include "logs/log_encoding.h"
#include "run/program.h"
#include "run/program_fixture.h"
#include "run/run_fixture.h"
#include "run/test_run_notices.h"

namespace vestibar {
namespace {

using testing::call;
using testing::kNoFinishedDocumentYet;
using testing::generation2Logs;
using testing::Generation2Logs;
using testing::pad;
using testing::ProgramRun;
using testing::TempFolder;

TEST(ProgramTest, ShowsBannerEmptyRowAndReadyWithQuietColours) {
  TempFolder folder;
  const Generation2Logs logs = generation2Logs();
  logs.writeInto(folder);
  ProgramRun run;
  run.run(folder);

  EXPECT_EQ(run.console.events().front(), "clear");
  EXPECT_EQ(run.console.row(1).substr(0, 19), "VESTIBAR.EXE v 2.00");
  EXPECT_EQ(run.console.row(2), std::string(80, ' '));
  EXPECT_EQ(run.console.row(3), pad("Ready.", 80));
  EXPECT_EQ(run.console.cursorRow(), 4);
  EXPECT_EQ(run.console.colours(), (TestConsole::Colours{7, 0}));
  EXPECT_EQ(run.console.events().back(), "bell");
}

// Standard error that notes what the screen last did when the first byte of a report arrives.
class ReportWatch final : public std::streambuf {
 public:
  explicit ReportWatch(const TestConsole& console) : console_(console) {}
  const std::string& text() const { return text_; }
  const std::string& screenBefore() const { return screenBefore_; }

 protected:
  int overflow(int c) override {
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    if (text_.empty() && !console_.events().empty()) screenBefore_ = console_.events().back();
    text_ += static_cast<char>(c);
    return c;
  }

 private:
  const TestConsole& console_;
  std::string text_;
  std::string screenBefore_;
};

// On a terminal a report in the progress colours would blink: the attributes go first.
TEST(ProgramTest, ReportsComeAfterTheScreenAttributesAreReset) {
  struct Case {
    const char* name;
    bool breakInPause;
    std::string report;
  };
  const std::vector<Case> cases = {
      {"a damaged log", false,
       "vestibar: VORN.LOG, record 1: speed code 14 has no name\n" + kNoFinishedDocumentYet},
      {"the keyboard break", true,
       "vestibar: stopped by the keyboard break\n" + kNoFinishedDocumentYet},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    LogRecord bad = call(2, 9, 0, 1, 0);
    bad.speed = 14;
    folder.write("VORN.LOG", encodeLayoutBLog({bad}));
    TestConsole console;
    TestKeyboard keyboard(&console);
    if (c.breakInPause) keyboard.breakDuringPause(1);
    ReportWatch watch(console);
    std::ostream errors(&watch);
    Host host{folder.path(), console, keyboard, errors};
    runProgram("", host);
    EXPECT_EQ(watch.text(), c.report);
    EXPECT_EQ(watch.screenBefore(), "restore");
    EXPECT_EQ(console.colours(), (TestConsole::Colours{7, 0}));
  }
}

// Standard error that puts each report line among the screen's events, as "report <line>".
class ReportIntoEvents final : public std::streambuf {
 public:
  explicit ReportIntoEvents(TestConsole& console) : console_(console) {}

 protected:
  int overflow(int c) override {
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    if (c != '\n') {
      line_ += static_cast<char>(c);
    } else {
      console_.recordEvent("report " + line_);
      line_.clear();
    }
    return c;
  }

 private:
  TestConsole& console_;
  std::string line_;
};

// A window of the program's own (a double-click in Explorer) would close with the program, the
// last words unread: after every ending they stay until a key is pressed. A window shared with a
// Command Prompt, a batch file or a pipe, or none at all, is left as it was.
TEST(ProgramTest, AWindowOfItsOwnWaitsForAKeyAfterTheLastWordsAndASharedOneDoesNot) {
  struct Case {
    const char* name;
    const char* tail;
    bool failing;
    const char* lastWords;  // the last text shown before the prompt
  };
  const std::vector<Case> cases = {
      {"a finished run", "", false, "write Ready."},
      {"the DOS help text", "/?", false, "write              This program needs DOS"},
      {"today's help", "--help", false, "write See "},
      {"the version", "--version", false, "write VESTIBAR 2.00"},
      {"an invalid option", "somefolder", false, "write              This program needs DOS"},
      {"a failure", "", true, "report vestibar: VESTIBAR.TMP: is a folder"},
  };
  const std::string prompt = "write " + std::string(kCloseWindowPrompt);
  for (const Case& c : cases) {
    for (const unsigned processes : {0u, 1u, 2u, 3u}) {
      SCOPED_TRACE(std::string(c.name) + ", processes " + std::to_string(processes));
      TempFolder folder;
      // A log to convert, so that "Ready." is the finished run's last word.
      folder.write("VORN.LOG", generation2Logs().faxLog);
      if (c.failing) std::filesystem::create_directory(folder / "VESTIBAR.TMP");
      TestConsole console;
      TestKeyboard keyboard(&console);
      TestConsoleWindow window(processes, &console);
      ReportIntoEvents reports(console);
      std::ostream errors(&reports);
      Host host{folder.path(), console, keyboard, errors, &window};
      runProgram(c.tail, host);

      const std::vector<std::string>& events = console.events();
      const auto last = std::find_if(events.rbegin(), events.rend(), [&](const std::string& e) {
        return e != prompt && (e.starts_with("write ") || e.starts_with("report "));
      });
      ASSERT_NE(last, events.rend());
      EXPECT_TRUE(last->starts_with(c.lastWords)) << *last;
      if (processes != 1) {
        EXPECT_EQ(window.waits(), 0);
        EXPECT_EQ(std::find(events.begin(), events.end(), prompt), events.end());
        continue;
      }
      EXPECT_EQ(window.waits(), 1);
      ASSERT_GE(events.size(), 3u);
      EXPECT_EQ(std::vector<std::string>(events.end() - 3, events.end()),
                (std::vector<std::string>{"endLine", prompt, "wait for key"}));
    }
  }
}

}  // namespace
}  // namespace vestibar
