#include "host/console/console_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "host/console/test_console.h"

namespace vestibar {
namespace {

std::size_t countLines(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// A program started by a double-click is told so, and its window waits for a key after its last
// words; one that shares its window, or has none, ends as it always did.
TEST(ConsoleWindowTest, AWindowOfItsOwnWaitsForAKeyAfterWhatTheProgramWrote) {
  for (const unsigned processes : {0u, 1u, 2u}) {
    SCOPED_TRACE(processes);
    TestConsoleWindow window(processes);
    std::ostringstream text;
    bool toldOwn = false;
    const int status = runInWindow(window, text, [&](bool own) {
      toldOwn = own;
      text << "usage: vestibar-view\n";
      return 2;
    });
    EXPECT_EQ(status, 2);
    EXPECT_EQ(toldOwn, processes == 1);
    EXPECT_EQ(window.waits(), processes == 1 ? 1 : 0);
    EXPECT_EQ(text.str(), processes == 1
                              ? "usage: vestibar-view\n\n" + std::string(kCloseWindowPrompt)
                              : "usage: vestibar-view\n");
  }
}

// Writes the pieces through the pager of a window of `rows` rows of 10 columns, the text onto the
// screen, the reports (pieces that begin with "!") onto their own stream; each key the window
// waits for stands on the screen as "[key]".
std::string paged(std::size_t rows, const std::vector<std::string>& pieces,
                  std::string* reports = nullptr) {
  std::ostringstream screen;
  std::ostringstream errors;
  TestConsoleWindow window(1);
  window.setSize({rows, 10}, &screen);
  {
    ConsolePager pager(window, *screen.rdbuf(), *errors.rdbuf());
    std::ostream text(&pager.text());
    std::ostream report(&pager.errors());
    for (const std::string& piece : pieces) {
      if (piece.starts_with("!")) {
        report << piece.substr(1) << std::flush;
      } else {
        text << piece << std::flush;
      }
    }
  }
  if (reports != nullptr) *reports = errors.str();
  return screen.str();
}

// A window of its own shows a long text page by page, as more does: a full page waits for a key
// below its last line, and the prompt gives way to the next page. A line wider than the window
// takes the rows it fills, one as wide as the window may take two; the reports count as lines of
// the page too.
TEST(ConsolePagerTest, AFullPageWaitsForAKeyBeforeTheNext) {
  const std::string more =
      std::string(kMorePrompt) + "[key]\r" + std::string(kMorePrompt.size(), ' ') + "\r";
  struct Case {
    std::string name;
    std::size_t rows;
    std::vector<std::string> pieces;
    std::string screen;
  };
  const std::vector<Case> cases = {
      {"pages of four lines",
       5,
       {"1\n2\n3\n4\n5\n6\n7\n8\n9\n"},
       "1\n2\n3\n4\n" + more + "5\n6\n7\n8\n" + more + "9\n"},
      {"a page that is just full waits for no more", 5, {"1\n2\n3\n4\n"}, "1\n2\n3\n4\n"},
      {"lines in pieces", 3, {"1", "1\n2", "2\n", "3\n"}, "11\n22\n" + more + "3\n"},
      {"a line of three rows",
       5,
       {"1\n", std::string(20, 'x') + "\n", "2\n", "3\n"},
       "1\n" + std::string(20, 'x') + "\n" + more + "2\n3\n"},
      {"a line as wide as the window",
       4,
       {std::string(10, 'x') + "\n1\n2\n"},
       std::string(10, 'x') + "\n1\n" + more + "2\n"},
      {"characters, not bytes",
       3,
       {"\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\n1\n2\n"},
       "\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\n1\n" + more + "2\n"},
      {"reports take rows of the page",
       4,
       {"1\n", "!report\n", "2\n", "3\n"},
       "1\n2\n" + more + "3\n"},
      {"a window of one row is no page", 1, {"1\n2\n3\n"}, "1\n2\n3\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(paged(c.rows, c.pieces), c.screen);
  }
  std::string reports;
  paged(4, {"1\n", "!report\n", "2\n"}, &reports);
  EXPECT_EQ(reports, "report\n");
}

// A window of no known size, as a terminal is, passes everything on as it comes.
TEST(ConsolePagerTest, AWindowOfNoKnownSizeIsNoPage) {
  std::ostringstream screen;
  std::ostringstream errors;
  TestConsoleWindow window(1);
  ConsolePager pager(window, *screen.rdbuf(), *errors.rdbuf());
  std::ostream text(&pager.text());
  for (int i = 0; i < 100; ++i) text << i << '\n';
  text << std::flush;
  EXPECT_EQ(window.waits(), 0);
  EXPECT_EQ(countLines(screen.str()), 100u);
}

}  // namespace
}  // namespace vestibar
