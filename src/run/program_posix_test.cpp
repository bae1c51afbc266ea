// What only a POSIX system can show of the program's reports: names that hold control characters.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "run/run_fixture.h"

namespace vestibar {
namespace {

using testing::ProgramRun;
using testing::TempFolder;

// A folder's name is the user's: an escape in it cannot set the terminal's title, and a line end
// cannot make a report line of its own.
TEST(ProgramPosixTest, TheNoLogNoticeShowsTheFolderNameVisibly) {
  TempFolder outer;
  const std::filesystem::path folder = outer.path() / "fax\x1B]0;owned\x07\nvestibar: done";
  std::filesystem::create_directory(folder);
  ProgramRun run;
  run.run(folder);
  EXPECT_EQ(run.status, kExitDone) << run.errors.str();
  EXPECT_EQ(run.errors.str(),
            "vestibar: no log was found in " +
                std::filesystem::absolute(outer.path()).lexically_normal().string() +
                "/fax\\033]0;owned\\a\\nvestibar: done, so VESTIBAR.DOC holds no calls; run "
                "vestibar in the folder of the logs\n");
}

}  // namespace
}  // namespace vestibar
