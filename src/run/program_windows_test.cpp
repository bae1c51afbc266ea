// A whole run where another program holds a file open, as Word holds the document it shows: a
// cause that only Windows has, said in words of its own.

#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <string>

#include "logs/log_encoding.h"
#include "run/program.h"
#include "run/run_fixture.h"

namespace vestibar {
namespace {

using testing::ProgramRun;
using testing::TempFolder;

// The run finds the held file before its first change, and says what to do.
TEST(ProgramWindowsTest, ADocumentOpenInAnotherProgramStopsTheRunBeforeAnyChange) {
  TempFolder folder;
  LogRecord call;
  call.year = 1996;
  call.month = 3;
  call.day = 11;
  call.hour = 9;
  call.type = 1;
  folder.write("VORN.LOG", encodeLayoutBLog({call}));
  folder.write("VESTIBAR.DOC", "the previous document");
  // As Word holds a document: others may read it, but neither write nor delete it.
  const HANDLE held = CreateFileW((folder / "VESTIBAR.DOC").c_str(), GENERIC_READ, FILE_SHARE_READ,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  ProgramRun run;
  run.run(folder);
  CloseHandle(held);

  EXPECT_EQ(run.status, kExitFailure);
  EXPECT_EQ(run.errors.str(),
            "vestibar: VESTIBAR.DOC is open in another program (Word?); close it there and run "
            "again\n");
  EXPECT_EQ(folder.names(), (std::set<std::string>{"VORN.LOG", "VESTIBAR.DOC"}));
  EXPECT_EQ(folder.read("VESTIBAR.DOC"), "the previous document");
}

}  // namespace
}  // namespace vestibar
