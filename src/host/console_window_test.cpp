#include "host/console_window.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "host/test_console.h"

namespace vestibar {
namespace {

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

}  // namespace
}  // namespace vestibar
