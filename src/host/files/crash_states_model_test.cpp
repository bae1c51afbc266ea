/*
 * Checks the crash states derived from short runs on the model disk. recordOf loads a folder,
 * records the changes a test makes through the system file calls and returns both; everyState or
 * forEachCrashState then derives the states, which the tests compare with the full set they
 * expect. The model disk is shared by the tests, so recordOf resets it each time.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "host/files/crash_states.h"
#include "host/files/disk_model.h"
#include "host/files/system_file.h"

namespace vestibar {
namespace {

namespace fs = std::filesystem;

using Files = std::map<std::string, std::string>;

// The folder of these tests on the model disk; nothing of it is on the real disk.
const fs::path kFolder = "/model-folder";

struct Recorded {
  DiskState start;
  DiskRecord record;
};

// The record of `changes`, made through system_file.h on the model disk from a folder of `files`.
Recorded recordOf(const Files& files, const std::function<void()>& changes) {
  // The order matters: the old content goes first, the test's files are put in unrecorded, and the
  // start is copied before the recording begins, so that replaying the record from it fits.
  modelDisk().useFolder(kFolder);
  modelDisk().load({});
  for (const auto& [name, bytes] : files) modelDisk().putFile(name, bytes);
  Recorded recorded{modelDisk().state(), {}};
  modelDisk().startRecording();
  changes();
  recorded.record = modelDisk().stopRecording();
  return recorded;
}

// Returns the file still open, so a test can sync, write or cut further. With empty `bytes` the
// record gains only the creation, which tests that count changes rely on.
SystemFile created(std::string_view name, std::string_view bytes = "") {
  SystemFile file = SystemFile::create(kFolder / name, std::string(name), std::nullopt);
  file.writeAll(bytes.data(), bytes.size());
  return file;
}

// Every state, once at each point that can leave it.
std::vector<CrashState> everyState(const Recorded& recorded) {
  std::vector<CrashState> states;
  forEachCrashState(
      recorded.start, recorded.record, [](const StateFingerprint&, std::size_t) { return true; },
      [&](const CrashState& state) { states.push_back(state); }, Distinct::kAtEachPoint);
  return states;
}

// Drops change times and identities, so states that differ only in those compare equal.
Files filesOf(const DiskState& state) {
  Files files;
  for (const auto& [name, birth] : state.names) files[name] = state.files.at(birth).bytes;
  return files;
}

// The folders that the states at the last point show, each once.
std::set<Files> foldersAtTheEnd(const Recorded& recorded) {
  std::set<Files> folders;
  for (const CrashState& state : everyState(recorded)) {
    // The point equals the record's size only after the last change.
    if (state.point == recorded.record.size()) folders.insert(filesOf(state.disk));
  }
  return folders;
}

TEST(CrashStatesTest, NamesSinceTheFolderWasSyncedAreKeptInTheOrderTheyWereMade) {
  const Recorded recorded = recordOf({}, [] {
    created("A").close();
    created("B").close();
    created("C").close();
  });
  std::set<std::set<std::string>> seen;
  for (const CrashState& state : everyState(recorded)) {
    std::set<std::string> names;
    for (const auto& [name, birth] : state.disk.names) names.insert(name);
    seen.insert(names);
  }
  // No set has "B" without "A" or "C" without "B": a later name is never kept when an earlier one
  // was lost.
  EXPECT_EQ(seen, (std::set<std::set<std::string>>{{}, {"A"}, {"A", "B"}, {"A", "B", "C"}}));
}

TEST(CrashStatesTest, NamesThatTheFolderSyncKeptStay) {
  const Recorded recorded = recordOf({}, [] {
    created("A").close();
    syncNames(kFolder);
    created("B").close();
  });
  for (const CrashState& state : everyState(recorded)) {
    // The creation of A is change 1 and the folder sync is change 2, so from point 2 on A must be
    // there.
    if (state.point >= 2) {
      EXPECT_TRUE(state.disk.has("A")) << state.description;
    }
  }
  EXPECT_EQ(foldersAtTheEnd(recorded), (std::set<Files>{{{"A", ""}}, {{"A", ""}, {"B", ""}}}));
}

TEST(CrashStatesTest, WritesSinceTheLastSyncAreKeptInOrderUpToAPageOrWithTheirSizeAlone) {
  const std::string bytes(10000, 'x');
  const Recorded recorded = recordOf({}, [&] {
    SystemFile file = created("A");
    syncNames(kFolder);
    file.writeAll(bytes.data(), bytes.size());
    file.close();
  });
  // The first `kept` bytes, then zeros up to the full size: the file's size arrived ahead of the
  // rest.
  const auto cut = [&](std::size_t kept) {
    return bytes.substr(0, kept) + std::string(bytes.size() - kept, '\0');
  };
  // The write crosses the page boundaries at 4096 and 8192, which gives four lengths in order, and
  // the three short ones again padded to 10000 bytes.
  EXPECT_EQ(foldersAtTheEnd(recorded), (std::set<Files>{{{"A", ""}},
                                                        {{"A", bytes.substr(0, 4096)}},
                                                        {{"A", bytes.substr(0, 8192)}},
                                                        {{"A", bytes}},
                                                        {{"A", cut(0)}},
                                                        {{"A", cut(4096)}},
                                                        {{"A", cut(8192)}}}));
  for (const CrashState& state : everyState(recorded)) {
    if (!state.disk.has("A")) continue;
    const std::string& kept = state.disk.file("A").bytes;
    // The data is all 'x', so a zero byte can only come from a size that ran ahead.
    EXPECT_EQ(state.onlyOnWeakerFileSystems, kept.find('\0') != std::string::npos)
        << state.description;
  }
}

TEST(CrashStatesTest, SyncedBytesStay) {
  const Recorded recorded = recordOf({}, [] {
    SystemFile file = created("A", "abc");
    file.syncToDisk();
    syncNames(kFolder);
    file.writeAll("def", 3);
    file.close();
  });
  // The synced "abc" is in each outcome; only "def" can be missing or be zeros. The literal needs
  // its length of 6, as it would otherwise end at the first zero.
  EXPECT_EQ(
      foldersAtTheEnd(recorded),
      (std::set<Files>{{{"A", "abc"}}, {{"A", "abcdef"}}, {{"A", std::string("abc\0\0\0", 6)}}}));
}

TEST(CrashStatesTest, ACutSinceTheLastSyncMayBeLost) {
  const Recorded recorded = recordOf({}, [] {
    SystemFile file = created("A", "abcdef");
    file.syncToDisk();
    syncNames(kFolder);
    file.cutAt(2);
    file.close();
  });
  // Cuts are not split at pages, and taking the new size early gives "ab" as well, so just two
  // folders remain.
  EXPECT_EQ(foldersAtTheEnd(recorded), (std::set<Files>{{{"A", "abcdef"}}, {{"A", "ab"}}}));
}

// The change time of a file is that of its last change the disk kept, or its latest one, which
// ext4 may commit before the bytes.
TEST(CrashStatesTest, ChangeTimeIsThatOfTheLastChangeKeptOrTheLatest) {
  const Recorded recorded = recordOf({}, [] {
    SystemFile file = created("A");
    syncNames(kFolder);
    file.writeAll("abc", 3);
    file.close();
  });
  ASSERT_EQ(recorded.record.size(), 3u);
  // The record is the creation, the folder sync and the write, so index 0 holds the time of birth
  // and index 2 that of the write.
  const std::uint64_t made = recorded.record[0].tick;
  const std::uint64_t written = recorded.record[2].tick;
  std::set<std::pair<std::string, std::uint64_t>> seen;
  for (const CrashState& state : everyState(recorded)) {
    if (state.point != recorded.record.size()) continue;
    seen.insert({state.disk.file("A").bytes, state.disk.file("A").changed});
  }
  // An empty A has either time, while the zeros need the size of the write and so carry its time.
  EXPECT_EQ(seen,
            (std::set<std::pair<std::string, std::uint64_t>>{
                {"", made}, {"", written}, {"abc", written}, {std::string(3, '\0'), written}}));
}

// The way a document is replaced: the new file is synced, then renamed over the old one. Every
// state holds one of the two under the name, whole.
TEST(CrashStatesTest, ARenameOverANameLeavesOneFileOrTheOther) {
  const Recorded recorded = recordOf({{"DOC", "old"}}, [] {
    SystemFile file = created("TMP", "new");
    // Without this sync the rename could be kept while the bytes were not, and DOC could show up
    // empty or as three zeros.
    file.syncToDisk();
    file.close();
    renameName(kFolder / "TMP", kFolder / "DOC");
  });
  std::set<std::string> documents;
  for (const CrashState& state : everyState(recorded)) {
    ASSERT_TRUE(state.disk.has("DOC")) << state.description;
    // The folder is not synced after the rename, so the states at the last point include both the
    // old name table and the new one.
    documents.insert(state.disk.file("DOC").bytes);
  }
  EXPECT_EQ(documents, (std::set<std::string>{"old", "new"}));
}

TEST(CrashStatesTest, EachStateIsCountedOnceAndOnlyWantedOnesAreBuilt) {
  const Recorded still = recordOf({{"A", "x"}}, [] {
    syncNames(kFolder);
    syncNames(kFolder);
  });
  const auto wantAll = [](const StateFingerprint&, std::size_t) { return true; };
  EXPECT_EQ(
      forEachCrashState(still.start, still.record, wantAll, [](const CrashState&) {}).distinct, 1u);
  // Two syncs that change nothing still make two changes, hence three points, and seen states are
  // forgotten between points here.
  EXPECT_EQ(everyState(still).size(), 3u) << "the one state, at each of the three points";

  const Recorded recorded = recordOf({}, [] { created("A", "abc").close(); });
  std::size_t built = 0;
  // Refusing every state must not alter the distinct count, because a state is counted before
  // `wanted` is asked.
  const CrashStateCount none = forEachCrashState(
      recorded.start, recorded.record, [](const StateFingerprint&, std::size_t) { return false; },
      [&](const CrashState&) { ++built; });
  std::size_t wanted = 0;
  const CrashStateCount all = forEachCrashState(recorded.start, recorded.record, wantAll,
                                                [&](const CrashState&) { ++wanted; });
  EXPECT_EQ(built, 0u);
  EXPECT_EQ(none.visited, 0u);
  EXPECT_EQ(none.distinct, all.distinct);
  EXPECT_EQ(all.visited, wanted);
  // Nothing, then an empty A (its change time that of its birth, or of the write), then A
  // written, or A as long as the write made it, but zeros.
  EXPECT_EQ(all.distinct, 5u);
  // Taken point by point there are 1, 2 and 5 states, 8 in all, against 5 distinct ones: the empty
  // folder is possible at each point, and the empty A with its birth time at two.
  EXPECT_LT(all.distinct, everyState(recorded).size()) << "states that points share count once";
}

}  // namespace
}  // namespace vestibar
