/*
 * Tests the model disk mostly through SystemFile and the free functions that work on paths, so the
 * layer above the model is exercised with it. All cases share the one modelDisk(), and those that
 * use it first call emptyModelFolder to clear what an earlier case left. The last case instead
 * opens a file of the real system and closes it through a SystemHandle.
 */
#include "host/files/disk_model.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "host/files/system_file.h"
#include "host/files/system_file_cases.h"
#include "host/files/test_folder.h"

namespace vestibar {
namespace {

namespace fs = std::filesystem;
using testing::failureOf;
using testing::putWith;

// Each case begins in an empty folder of the model.
const fs::path& emptyModelFolder() {
  static const fs::path folder = "/model-folder";
  modelDisk().useFolder(folder);
  // Loading an empty state also sets the clock back to 0, closes what was open and ends a
  // recording, so startRecording has to come after this.
  modelDisk().load({});
  return folder;
}

TEST(DiskModelTest, CallsGiveAndFailAsOnPosix) {
  for (const testing::SystemFileCase& c : testing::systemFileCases()) {
    // The folder is emptied for each case, so no case depends on the files of the one before.
    EXPECT_EQ(c.run(emptyModelFolder()), c.seen) << c.name;
  }
}

TEST(DiskModelTest, EachChangeOfAFileMovesItsChangeTimeAndNothingElseDoes) {
  const fs::path& folder = emptyModelFolder();
  SystemFile file = SystemFile::create(folder / "A", "A", std::nullopt);
  std::vector<std::string> times = {file.facts().changed};
  file.writeAll("abc", 3);
  times.push_back(file.facts().changed);
  file.cutAt(1);
  times.push_back(file.facts().changed);
  file.syncToDisk();
  syncNames(folder);
  file.seekToStart();
  // The last time noted is still that of the cut, so equality shows that none of the three calls
  // in between moved it.
  EXPECT_EQ(file.facts().changed, times.back()) << "syncs and seeks change nothing";
  renameName(folder / "A", folder / "B");
  times.push_back(file.facts().changed);
  const std::string beforeReplaced = factsOf(folder / "B").changed;
  putWith(folder / "C", "");
  // Opened before the rename that replaces B: the descriptor keeps the old file alive, so its
  // facts can still be asked once its name is gone.
  SystemFile other = SystemFile::openForReading(folder / "B", "B");
  renameName(folder / "C", folder / "B");
  times.push_back(other.facts().changed);
  EXPECT_NE(times.back(), beforeReplaced) << "the file a rename replaces loses a name";
  for (std::size_t i = 1; i < times.size(); ++i) {
    // Compared as numbers because the ticks are text, and as text "10" would come before "9".
    EXPECT_LT(std::stoull(times[i - 1]), std::stoull(times[i])) << "change " << i;
  }
}

// As ext4 does, the model gives a number that is free again to the next file made, which only
// its birth tells from the one before.
TEST(DiskModelTest, AFileMadeAnewTakesAFreeNumberAndHasAnIdentityOfItsOwn) {
  const fs::path& folder = emptyModelFolder();
  putWith(folder / "A", "");
  const std::string first = factsOf(folder / "A").identity.text();
  removeName(folder / "A", "delete");
  putWith(folder / "B", "");
  const std::string second = factsOf(folder / "B").identity.text();
  EXPECT_NE(first, second);
  // The birth follows the last colon, so cutting there leaves the number: "model:12:3" becomes
  // "model:12".
  EXPECT_EQ(first.substr(0, first.rfind(':')), second.substr(0, second.rfind(':')))
      << first << " and " << second << " have one number";
}

TEST(DiskModelTest, TheRecordHoldsEachChangeInOrderWithTheSyncs) {
  const fs::path& folder = emptyModelFolder();
  modelDisk().startRecording();
  SystemFile file = SystemFile::create(folder / "A", "A", std::nullopt);
  file.writeAll("abc", 3);
  file.syncToDisk();
  file.cutAt(2);
  // Closing leaves no entry, as the expected list shows.
  file.close();
  renameName(folder / "A", folder / "B");
  syncNames(folder);
  removeName(folder / "B", "delete");
  // Asking for facts must not be recorded either; the list still ends with the removal.
  static_cast<void>(factsOf(folder / "B"));
  const DiskRecord record = modelDisk().stopRecording();
  std::vector<std::string> changes;
  // The name A is used for the write, the sync and the cut, all made before the rename. The
  // removal names B from its own entry.
  for (const DiskChange& change : record) changes.push_back(change.describe("A"));
  EXPECT_EQ(changes, (std::vector<std::string>{"create A", "write A 0+3", "sync A", "cut A at 2",
                                               "rename A to B", "sync the folder", "remove B"}));
  EXPECT_EQ(record[1].bytes, "abc");
  EXPECT_LT(record[0].tick, record[1].tick);
  EXPECT_EQ(record[1].tick, record[2].tick) << "a sync moves no clock";
}

TEST(DiskModelTest, ALoadedStateIsTheFolderWithTheClockGoingOn) {
  const fs::path& folder = emptyModelFolder();
  putWith(folder / "A", "abc");
  const DiskState state = modelDisk().state();
  // 100 lies above the ticks the state has used, so the clock starts there and the next file is
  // born at 101.
  modelDisk().load(state, 100);
  // Equality covers births, numbers and change times as well as bytes, so a load must keep them
  // all.
  EXPECT_EQ(modelDisk().state(), state);
  putWith(folder / "B", "");
  EXPECT_EQ(modelDisk().state().file("B").birth, 101u);
  // A path outside the folder is an error with a message, not a file that is merely absent.
  EXPECT_EQ(failureOf([&] { factsOf("/elsewhere/A"); }),
            "/elsewhere/A: is not in the folder of the model disk");
}

// The folder lock keeps a descriptor of the real system in a handle of the model's build: it
// closes as the system's own.
TEST(DiskModelTest, AHandleOfTheRealSystemClosesThere) {
  const testing::TempFolder real;
  real.write("A", "abc");
  // The system gives out low numbers, far below the model's first descriptor, so the two kinds do
  // not meet.
  const int descriptor = ::open((real / "A").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(descriptor, 0);
  SystemHandle handle(descriptor);
  EXPECT_TRUE(handle.close());
  // F_GETFD fails with -1 on a descriptor that is not open, which shows that the real one was
  // closed.
  EXPECT_EQ(::fcntl(descriptor, F_GETFD), -1) << "the descriptor is closed";
}

}  // namespace
}  // namespace vestibar
