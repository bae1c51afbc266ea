#include "run/disk_room.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "logs/log_encoding.h"
#include "run/run_fixture.h"

namespace vestibar {
namespace {

using testing::ProgramRun;
using testing::TempFolder;

std::vector<LogRecord> calls(int count) {
  std::vector<LogRecord> records(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    records[static_cast<std::size_t>(i)].day = static_cast<std::uint8_t>(1 + i % 28);
    records[static_cast<std::size_t>(i)].fileNames = "C:\\VORN\\F" + std::to_string(i) + ".FAX";
  }
  return records;
}

struct Generation {
  const char* name;
  bool version3;
  std::vector<std::pair<std::string, std::string>> logs;
};

std::vector<Generation> generations() {
  return {
      {"2.23",
       false,
       {{"KESTAL.LOG", encodeLayoutALog(calls(300))}, {"VORN.LOG", encodeLayoutBLog(calls(200))}}},
      {"3.00",
       true,
       {{"VORNVM.LOG", encodeLayoutBLog(calls(300))},
        {"VORNIN.LOG", encodeLayoutBLog(calls(150))},
        {"VORNOUT.LOG", encodeLayoutBLog(calls(50))}}}};
}

// The room worked out covers what a run really holds at once: the final document beside the
// sorted lines, and in version 3 the working copies as well; and it is no wild guess.
TEST(DiskRoomTest, CoversWhatTheRunHoldsAtOnce) {
  for (const Generation& generation : generations()) {
    SCOPED_TRACE(generation.name);
    TempFolder folder;
    std::uint64_t logBytes = 0;
    for (const auto& [name, bytes] : generation.logs) {
      folder.write(name, bytes);
      logBytes += bytes.size();
    }
    const std::uint64_t needed = roomThisRunNeeds(FileTable(folder.path()), generation.version3);
    ProgramRun run;
    run.run(folder);
    ASSERT_EQ(run.status, kExitDone) << run.errors.str();
    const std::uint64_t document = folder.read("VESTIBAR.DOC").size();
    const std::uint64_t sortedLines = 500 * 135;
    const std::uint64_t workingCopies = generation.version3 ? logBytes : 0;
    const std::uint64_t held = document + sortedLines + workingCopies;
    EXPECT_GE(needed, held);
    EXPECT_LE(needed, held * 11 / 10 + 256 * 1024);
  }
}

// Short of room, the run stops before its first change and says how much it needs and has; the
// room its own leftovers hold counts as free.
TEST(DiskRoomTest, TooLittleRoomIsRefusedWithTheFiguresAndLeftoversCountAsFree) {
  TempFolder folder;
  folder.write("VORN.LOG", encodeLayoutBLog(calls(20000)));
  const FileTable files(folder.path());
  const std::uint64_t needed = roomThisRunNeeds(files, false);
  struct Case {
    const char* name;
    std::uint64_t free;
    std::uint64_t leftovers;
    bool refused;
  };
  const std::vector<Case> cases = {
      {"just enough", needed, 0, false},
      {"one byte short", needed - 1, 0, true},
      {"short, but the leftovers make up for it", needed - 3000000, 3000000, false},
      {"far too little", 3100000, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string failure =
        testing::failureOf([&] { checkDiskRoom(files, false, c.leftovers, c.free); });
    if (c.refused) {
      EXPECT_EQ(
          failure.rfind("this run needs about " + std::to_string((needed + 999999) / 1000000) +
                            " MB free on this disk; " + std::to_string(c.free / 1000000) +
                            " MB are free",
                        0),
          0u)
          << failure;
    } else {
      EXPECT_EQ(failure, "no failure");
    }
  }
  EXPECT_EQ(testing::failureOf([&] { checkDiskRoom(files, false, 0, std::nullopt); }), "no failure")
      << "a disk that tells nothing is not refused";
}

}  // namespace
}  // namespace vestibar
