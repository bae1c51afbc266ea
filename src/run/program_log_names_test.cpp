// Which logs a run takes: each under its name in any letter case, never two whose names differ
// only in case, and never version 2.23 logs that stand beside version 3 ones.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "run/program.h"
#include "run/program_fixture.h"
#include "run/run_fixture.h"

namespace vestibar {
namespace {

using testing::call;
using testing::Generation2Logs;
using testing::generation2Logs;
using testing::ProgramRun;
using testing::TempFolder;

TEST(ProgramTest, RefusesVersion3LogsBesideGeneration2LogsWithContent) {
  for (const char* oldLog : {"KESTAL.LOG", "VORN.LOG"}) {
    SCOPED_TRACE(oldLog);
    TempFolder folder;
    const std::string faxIn = encodeLayoutBLog({call(3, 9, 0, 0, 0)});
    folder.write("VORNIN.LOG", faxIn);
    folder.write(oldLog, "old log");
    folder.write("VESTIBAR.DOC", "previous");
    ProgramRun run;
    run.run(folder);

    EXPECT_EQ(run.status, kExitFailure);
    EXPECT_NE(run.errors.str().find("version 2.23 logs stand beside version 3 logs"),
              std::string::npos)
        << run.errors.str();
    EXPECT_EQ(folder.names(), (std::set<std::string>{"VORNIN.LOG", oldLog, "VESTIBAR.DOC"}));
    EXPECT_EQ(folder.read(oldLog), "old log");
    EXPECT_EQ(folder.read("VORNIN.LOG"), faxIn);
    EXPECT_EQ(folder.read("VESTIBAR.DOC"), "previous");
  }
}

// Logs copied from DOS media or a FAT stick often have their names in lower or mixed case: each
// is found under any letter case, converted as the upper-case one would be, and left as it is;
// the files the run writes have upper-case names.
TEST(ProgramTest, LogsAreFoundUnderTheirNamesInAnyLetterCase) {
  const Generation2Logs logs = generation2Logs();
  const std::string voiceMail = encodeLayoutBLog({call(4, 12, 0, 255, 0)});
  const std::string faxIn = encodeLayoutBLog({call(3, 9, 0, 0, 0)});
  const std::string faxOut = encodeLayoutBLog({call(2, 9, 0, 1, 34)});
  const auto documentOf = [](const std::map<std::string, std::string>& files) {
    TempFolder folder;
    for (const auto& [name, bytes] : files) folder.write(name, bytes);
    ProgramRun run;
    run.run(folder);
    EXPECT_EQ(run.status, kExitDone) << run.errors.str();
    return folder.read("VESTIBAR.DOC");
  };
  struct Case {
    std::map<std::string, std::string> logs;
    std::map<std::string, std::string> asTheTableNamesThem;
  };
  const std::vector<Case> cases = {
      {{{"kestal.log", logs.voiceLog}, {"Vorn.Log", logs.faxLog}},
       {{"KESTAL.LOG", logs.voiceLog}, {"VORN.LOG", logs.faxLog}}},
      {{{"KESTAL.log", logs.voiceLog}, {"vorn.log", logs.faxLog}},
       {{"KESTAL.LOG", logs.voiceLog}, {"VORN.LOG", logs.faxLog}}},
      {{{"vornvm.log", voiceMail}, {"VornIn.Log", faxIn}, {"vornout.LOG", faxOut}},
       {{"VORNVM.LOG", voiceMail}, {"VORNIN.LOG", faxIn}, {"VORNOUT.LOG", faxOut}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logs.begin()->first);
    TempFolder folder;
    std::set<std::string> names = {"VESTIBAR.DOC"};
    for (const auto& [name, bytes] : c.logs) {
      folder.write(name, bytes);
      names.insert(name);
    }
    ProgramRun run;
    run.run(folder);
    EXPECT_EQ(run.status, kExitDone) << run.errors.str();
    EXPECT_EQ(folder.names(), names);
    for (const auto& [name, bytes] : c.logs) EXPECT_EQ(folder.read(name), bytes) << name;
    EXPECT_EQ(folder.read("VESTIBAR.DOC"), documentOf(c.asTheTableNamesThem));
    EXPECT_FALSE(run.wrote("Can't find KESTAL.LOG..."));
  }
}

TEST(ProgramTest, LogNamesThatDifferOnlyInLetterCaseAndLowerCaseOldLogsStopTheRunBeforeAnyChange) {
  const std::string faxIn = encodeLayoutBLog({call(3, 9, 0, 0, 0)});
  struct Case {
    std::map<std::string, std::string> files;
    std::string report;
  };
  const std::vector<Case> cases = {
      {{{"KESTAL.LOG", "a log"}, {"kestal.log", "another"}},
       "vestibar: KESTAL.LOG and kestal.log: two logs whose names differ only in letter case; move "
       "one of them to another folder and run again\n"},
      {{{"vornin.log", faxIn}, {"VornIn.LOG", faxIn}},
       "vestibar: VornIn.LOG and vornin.log: two logs whose names differ only in letter case; move "
       "one of them to another folder and run again\n"},
      {{{"VORNIN.LOG", faxIn}, {"kestal.log", "an old log"}},
       "vestibar: kestal.log: version 2.23 logs stand beside version 3 logs; move the version 2.23 "
       "logs KESTAL.LOG and VORN.LOG to another folder first\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.report);
    TempFolder folder;
    for (const auto& [name, bytes] : c.files) folder.write(name, bytes);
    // Where the file system takes names that differ in case for one (Windows, macOS), two such
    // logs cannot stand in one folder.
    if (folder.names().size() < c.files.size()) continue;
    folder.write("VESTIBAR.DOC", "previous");
    const std::set<std::string> names = folder.names();
    ProgramRun run;
    run.run(folder);
    EXPECT_EQ(run.status, kExitFailure);
    EXPECT_EQ(run.errors.str(), c.report);
    EXPECT_EQ(folder.names(), names);
    for (const auto& [name, bytes] : c.files) EXPECT_EQ(folder.read(name), bytes) << name;
  }
}

TEST(ProgramTest, EmptyLogIsDeletedUnderTheNameItHas) {
  TempFolder folder;
  const Generation2Logs logs = generation2Logs();
  folder.write("kestal.log", "");
  folder.write("VORN.LOG", logs.faxLog);
  ProgramRun run;
  run.run(folder);
  EXPECT_EQ(run.status, kExitDone) << run.errors.str();
  EXPECT_TRUE(run.wrote("Can't find kestal.log..."));
  EXPECT_EQ(folder.names(), (std::set<std::string>{"VORN.LOG", "VESTIBAR.DOC"}));
}

}  // namespace
}  // namespace vestibar
