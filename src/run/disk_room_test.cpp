#include "run/disk_room.h"

#include <gtest/gtest.h>

#include <memory>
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

// The logs of the folder, as a run of either generation opens them.
std::unique_ptr<LogFiles> openLogs(const FileTable& files) {
  auto logs = std::make_unique<LogFiles>(files);
  logs->open(Slot::kVoiceLog);
  logs->open(Slot::kFaxLog);
  return logs;
}

struct GenerationLogs {
  const char* name;
  bool version3;
  std::vector<std::pair<std::string, std::string>> logs;
};

std::vector<GenerationLogs> generations() {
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
  for (const GenerationLogs& generation : generations()) {
    SCOPED_TRACE(generation.name);
    TempFolder folder;
    std::uint64_t logBytes = 0;
    for (const auto& [name, bytes] : generation.logs) {
      folder.write(name, bytes);
      logBytes += bytes.size();
    }
    const FileTable files(folder.path());
    const std::uint64_t needed = roomThisRunNeeds(
        *openLogs(files), generation.version3 ? Generation::k300 : Generation::k223);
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

// Short of room, the run stops before its first change and says how much it needs and has, in
// the unit that shows the figure; the room its own leftovers hold counts as free.
TEST(DiskRoomTest, TooLittleRoomIsRefusedWithTheFiguresAndLeftoversCountAsFree) {
  TempFolder folder;
  folder.write("VORN.LOG", encodeLayoutBLog(calls(20000)));
  const FileTable files(folder.path());
  const std::unique_ptr<LogFiles> openedLogs = openLogs(files);
  LogFiles& logs = *openedLogs;
  const std::uint64_t needed = roomThisRunNeeds(logs, Generation::k223);
  const std::string neededText = std::to_string((needed + 999999) / 1000000) + " MB";
  struct Case {
    const char* name;
    std::uint64_t free;
    std::uint64_t leftovers;
    // The start of the refusal; empty where the run goes on.
    std::string refusal;
  };
  const std::vector<Case> cases = {
      {"just enough", needed, 0, ""},
      {"one byte short", needed - 1, 0,
       "this run needs about " + neededText + " free on this disk; " +
           std::to_string((needed - 1) / 1000000) + " MB are free."},
      {"short, but the leftovers make up for it", needed - 3000000, 3000000, ""},
      {"far too little", 3100000, 0,
       "this run needs about " + neededText + " free on this disk; 3 MB are free."},
      {"less than a megabyte", 468123, 0,
       "this run needs about " + neededText + " free on this disk; 468 KB are free."},
      {"less than a kilobyte", 900, 0,
       "this run needs about " + neededText + " free on this disk; 900 bytes are free."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string failure = testing::failureOf([&] {
      checkDiskRoom(logs, Generation::k223, c.leftovers, FreeRoom{c.free, std::nullopt});
    });
    if (c.refusal.empty()) {
      EXPECT_EQ(failure, "no failure");
    } else {
      EXPECT_EQ(failure.rfind(c.refusal, 0), 0u) << failure;
    }
  }
  EXPECT_EQ(testing::failureOf([&] { checkDiskRoom(logs, Generation::k223, 0, FreeRoom{}); }),
            "no failure")
      << "a disk that tells nothing is not refused";
}

// A damaged header that counts far more records than its log holds must not make the run refuse
// for want of room it will never take, which would hide the report of the damaged record.
TEST(DiskRoomTest, RecordsAHeaderCountsBeyondWhatItsLogHoldsNeedNoRoom) {
  TempFolder folder;
  std::string log = encodeLayoutBLog(calls(10));
  log[10] = '\x30';  // 0x7530 = 30000 records counted
  log[11] = '\x75';
  folder.write("VORN.LOG", log);
  const FileTable files(folder.path());
  const std::unique_ptr<LogFiles> openedLogs = openLogs(files);
  const std::uint64_t needed = roomThisRunNeeds(*openedLogs, Generation::k223);
  EXPECT_LE(needed, 10 * 1000 + 256 * 1024) << "room for the 10 records the log holds";
  EXPECT_EQ(testing::failureOf([&] {
              checkDiskRoom(*openedLogs, Generation::k223, 0, FreeRoom{1000 * 1000, std::nullopt});
            }),
            "no failure");
}

// A disk whose file entries (inodes) are used up cannot take the files a run makes, however much
// room for bytes it has: the run stops before its first change and says so.
TEST(DiskRoomTest, TooFewFreeFileEntriesAreRefusedBeforeTheFirstChange) {
  TempFolder folder;
  folder.write("VORN.LOG", encodeLayoutBLog(calls(20)));
  const FileTable files(folder.path());
  const std::unique_ptr<LogFiles> openedLogs = openLogs(files);
  LogFiles& logs = *openedLogs;
  const std::uint64_t plenty = 1000 * roomThisRunNeeds(logs, Generation::k300);
  struct Case {
    bool version3;
    std::uint64_t files;
    bool refused;
  };
  for (const Case& c : std::vector<Case>{{false, 3, false},
                                         {false, 2, true},
                                         {true, 5, false},
                                         {true, 4, true},
                                         {true, 0, true}}) {
    SCOPED_TRACE(std::to_string(c.files) + (c.version3 ? " free in version 3" : " free"));
    const std::string failure = testing::failureOf([&] {
      checkDiskRoom(logs, c.version3 ? Generation::k300 : Generation::k223, 0,
                    FreeRoom{plenty, c.files});
    });
    if (c.refused) {
      EXPECT_EQ(failure, "this run makes up to " + std::string(c.version3 ? "5" : "3") +
                             " files at once, but the disk of this folder has room for " +
                             std::to_string(c.files) +
                             " more only: its file entries (inodes) are used up, whatever room "
                             "for bytes it has. Delete files on that disk and run again; nothing "
                             "was changed");
    } else {
      EXPECT_EQ(failure, "no failure");
    }
  }
}

}  // namespace
}  // namespace vestibar
