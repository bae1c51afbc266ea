#pragma once

// Test support for runs that do not finish: snapshots of a folder, small logs of both
// generations, and what the run after an unfinished one must give.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "logs/log_encoding.h"
#include "run/document_assembly.h"
#include "run/program.h"
#include "run/run_fixture.h"
#include "run/test_run_notices.h"

namespace vestibar::testing {

namespace fs = std::filesystem;

// What a folder holds: each name with its bytes, or with what a link or a folder stands for.
using Snapshot = std::map<std::string, std::string>;

inline Snapshot snapshotOf(const fs::path& folder) {
  Snapshot result;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_symlink()) {
      result[name] = "link to " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_directory()) {
      result[name] = "a folder";
    } else if (entry.is_regular_file()) {
      result[name] = readBytes(entry.path());
    } else {
      result[name] = "a special file";
    }
  }
  return result;
}

// The names of two snapshots and, for each file they share, whether its bytes agree: short enough
// to read when logs of thousands of calls differ.
inline void expectSameFiles(const Snapshot& actual, const Snapshot& expected) {
  const auto names = [](const Snapshot& files) {
    std::vector<std::string> result;
    for (const auto& [name, bytes] : files)
      result.push_back(name + " (" + std::to_string(bytes.size()) + " bytes)");
    return result;
  };
  EXPECT_EQ(names(actual), names(expected));
  for (const auto& [name, bytes] : expected) {
    const auto found = actual.find(name);
    if (found != actual.end()) {
      EXPECT_TRUE(found->second == bytes) << name << " holds other bytes";
    }
  }
}

inline void writeAll(const TempFolder& folder, const Snapshot& files) {
  for (const auto& [name, bytes] : files) folder.write(name, bytes);
}

inline LogRecord call(std::uint16_t year, int index, std::uint8_t type) {
  LogRecord record;
  record.year = year;
  record.month = static_cast<std::uint8_t>(1 + index % 12);
  record.day = static_cast<std::uint8_t>(1 + (index * 5) % 28);
  record.hour = static_cast<std::uint8_t>((index * 7) % 24);
  record.minute = static_cast<std::uint8_t>((index * 13) % 60);
  record.durationSeconds = static_cast<std::uint8_t>(10 + index);
  record.type = type;
  record.speed = 4;
  record.pageFormat = 0;
  record.resolution = 1;
  record.fileNames = "C:\\VORN\\F" + std::to_string(1000 + index) + ".FAX";
  record.number = "+49 30 " + std::to_string(5550000 + index);
  return record;
}

inline std::vector<LogRecord> calls(int count, std::uint16_t year, std::uint8_t type) {
  std::vector<LogRecord> records;
  for (int i = 0; i < count; ++i) records.push_back(call(year, i, type));
  return records;
}

inline std::string layoutALog(const std::vector<LogRecord>& records) {
  return encodeLayoutALog(records);
}
inline std::string layoutBLog(const std::vector<LogRecord>& records) {
  return encodeLayoutBLog(records);
}

// 20 voice calls and 20 faxes: record lines of 40 * 135 = 5400 bytes, a final document of
// 244 + 40 * 163 = 6764 bytes.
inline Snapshot logs223() {
  return {{"KESTAL.LOG", layoutALog(calls(20, 1994, 255))},
          {"VORN.LOG", layoutBLog(calls(20, 1996, 1))}};
}

// 19 voice-mail calls (a working copy of 16 + 19 * 245 = 4671 bytes), 10 + 10 faxes (a spool of
// 4900 bytes, a merged log of 4916), record lines of 39 * 135 = 5265 bytes and a final document
// of 244 + 39 * 163 = 6601 bytes: each write is larger than every one before it, so a file-size
// limit between two of them stops the run at the later one.
inline Snapshot logs300() {
  return {{"VORNVM.LOG", layoutBLog(calls(19, 1998, 255))},
          {"VORNIN.LOG", layoutBLog(calls(10, 1997, 0))},
          {"VORNOUT.LOG", layoutBLog(calls(10, 1999, 1))}};
}

// A finished document of an earlier run: the header paragraph and the paragraph of one call.
inline const std::string kPrevious =
    std::string("Date:     \xFF" "Start:   Time:  Faxnumber/Fax-ID:                   Note:            ") + "\x0B" + std::string(27, ' ') + "Filename/s:" + std::string(42, ' ') +
    "\x0B" + std::string(80, '\xC4') + "\r\n" + "MY OLD DOCUMENT" + std::string(65, ' ') + "\x0B" +
    std::string(27, ' ') + "C:\\FAX\\OLD.FAX" + std::string(50 - 14 + 3, ' ') + "\r\n";
// The backup an earlier run made, as long as the previous document: the run swaps the two and
// writes the new document over it.
inline const std::string kOlderBackup = "AN OLDER BACKUP\r\n" + std::string(20000, 'o') + "\r\n";

// The document a clean run makes of these logs, with nothing else in the folder.
inline std::string cleanDocument(const Snapshot& logs) {
  TempFolder folder;
  writeAll(folder, logs);
  ProgramRun run;
  run.run(folder);
  EXPECT_EQ(run.status, kExitDone) << run.errors.str();
  return folder.read("VESTIBAR.DOC");
}

// After a run that did not finish: the previous document stands whole in VESTIBAR.DOC or
// VESTIBAR.SIK, and every log of the user is unchanged.
inline void expectNothingLost(const Snapshot& after, const Snapshot& logs,
                              const std::string& previous) {
  // What an unfinished run leaves in VESTIBAR.DOC is its own writing, never an older document.
  if (after.count("VESTIBAR.DOC") > 0) {
    EXPECT_EQ(after.at("VESTIBAR.DOC").find("AN OLDER BACKUP"), std::string::npos)
        << "VESTIBAR.DOC holds the older backup";
  }
  for (const auto& [name, bytes] : logs) {
    ASSERT_TRUE(after.count(name)) << name << " is still there";
    EXPECT_TRUE(after.at(name) == bytes) << name << " is unchanged";
  }
  if (previous.empty()) return;
  const auto holds = [&](const char* name) {
    return after.count(name) > 0 && after.at(name) == previous;
  };
  EXPECT_TRUE(holds("VESTIBAR.DOC") || holds("VESTIBAR.SIK"))
      << "the previous document survives whole";
}

// The run after: it finishes with the clean document, the previous one in VESTIBAR.SIK, no
// working file left, and a word to the user exactly when the unfinished run left a document of its
// own.
// A run stopped once its document was whole (it writes the header last) had finished that
// document: it is the last finished one, whether or not the run went on to delete its mark.
inline void expectRerunRecovers(const TempFolder& folder, const Snapshot& logs,
                                std::string previous, const Snapshot& leftBehind) {
  const std::string clean = cleanDocument(logs);
  const auto left = leftBehind.find("VESTIBAR.DOC");
  if (left != leftBehind.end() && left->second == clean) previous = clean;
  const bool leftADocument =
      left != leftBehind.end() && !left->second.empty() && left->second != previous;
  ProgramRun rerun;
  rerun.run(folder);
  ASSERT_EQ(rerun.status, kExitDone) << rerun.errors.str();
  Snapshot expected = logs;
  expected["VESTIBAR.DOC"] = clean;
  if (!previous.empty()) expected["VESTIBAR.SIK"] = previous;
  expectSameFiles(snapshotOf(folder.path()), expected);
  if (leftADocument && !previous.empty()) {
    EXPECT_EQ(rerun.errors.str(), kLeftoverNotice);
  } else if (leftADocument) {
    EXPECT_EQ(rerun.errors.str(), kLeftoverWithoutBackupNotice);
  } else {
    EXPECT_EQ(rerun.errors.str(), "");
  }
}

struct GenerationLogs {
  const char* name;
  Snapshot logs;
};

inline std::vector<GenerationLogs> generations() {
  return {{"2.23", logs223()}, {"3.00", logs300()}};
}

// A run that the keyboard break ends just before it looks for the break for the `check`-th time.
inline int runBrokenAt(const TempFolder& folder, int check) {
  ProgramRun broken;
  broken.keyboard.breakAtCheck(check);
  broken.run(folder);
  return broken.status;
}

// How many times a finished run looks for the keyboard break.
inline int breakChecksOfAFinishedRun(const Snapshot& logs) {
  TempFolder folder;
  writeAll(folder, logs);
  ProgramRun run;
  run.run(folder);
  EXPECT_EQ(run.status, kExitDone);
  return run.keyboard.checks();
}

// What the folder holds beside the logs before a run that does not finish.
struct Before {
  const char* name;
  std::string previous;
  std::string olderBackup;
  // Then a run stopped once it has made its new document, leaving its mark.
  bool stoppedRun;
};

inline std::vector<Before> befores() {
  return {
      {"a previous document and an older backup", kPrevious, kOlderBackup, false},
      {"a previous document", kPrevious, "", false},
      {"no previous document", "", "", false},
      {"the mark of a run that stopped with its new document", kPrevious, kOlderBackup, true},
  };
}

inline void prepare(const TempFolder& folder, const GenerationLogs& generation,
                    const Before& before) {
  writeAll(folder, generation.logs);
  if (!before.previous.empty()) folder.write("VESTIBAR.DOC", before.previous);
  if (!before.olderBackup.empty()) folder.write("VESTIBAR.SIK", before.olderBackup);
  if (before.stoppedRun) {
    EXPECT_EQ(runBrokenAt(folder, breakChecksOfAFinishedRun(generation.logs) - 2), kExitBreak);
    EXPECT_TRUE(folder.has("VESTIBAR.RUN"));
  }
}

// Plants something under every name the run writes, in runs of either generation, through
// `plant(name, outside)` (`outside` is a folder beside the run's, holding the file "target"): the
// run must stop by that name before any change, inside the folder and outside it.
inline void expectPlantedNamesRefused(
    const std::string& kind, const std::function<void(const fs::path&, const fs::path&)>& plant) {
  struct Case {
    const char* generation;
    const char* name;
  };
  const std::vector<Case> cases = {
      {"2.23", "VESTIBAR.DOC"}, {"2.23", "VESTIBAR.SIK"}, {"2.23", "VESTIBAR.TMP"},
      {"2.23", "VESTIBAR.RUN"}, {"3.00", "VESTIBAR.DOC"}, {"3.00", "VESTIBAR.SIK"},
      {"3.00", "VESTIBAR.TMP"}, {"3.00", "VESTIBAR.RUN"}, {"3.00", "KESTAL.LOG"},
      {"3.00", "VORN.LOG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.generation) + ", " + c.name + " as a " + kind);
    TempFolder outside;
    outside.write("target", "outside the folder");
    TempFolder folder;
    writeAll(folder, std::string(c.generation) == "2.23" ? logs223() : logs300());
    if (std::string(c.name) != "VESTIBAR.DOC") folder.write("VESTIBAR.DOC", kPrevious);
    plant(folder / c.name, outside.path());
    const Snapshot before = snapshotOf(folder.path());

    ProgramRun run;
    run.run(folder);
    EXPECT_EQ(run.status, kExitFailure);
    EXPECT_EQ(run.errors.str().rfind("vestibar: " + std::string(c.name) + ": is ", 0), 0u)
        << run.errors.str();
    EXPECT_EQ(snapshotOf(folder.path()), before);
    EXPECT_EQ(snapshotOf(outside.path()), (Snapshot{{"target", "outside the folder"}}));
  }
}

// Plants something in place of each log of a 2.23 run through `plant(name)`: the run must stop
// by that name before any change.
inline void expectPlantedLogsRefused(const std::string& kind,
                                     const std::function<void(const fs::path&)>& plant) {
  const Snapshot logs = logs223();
  for (const char* name : {"KESTAL.LOG", "VORN.LOG"}) {
    SCOPED_TRACE(std::string(name) + " as a " + kind);
    TempFolder folder;
    writeAll(folder, logs);
    folder.write("VESTIBAR.DOC", kPrevious);
    fs::remove(folder / name);
    plant(folder / name);
    const Snapshot before = snapshotOf(folder.path());
    ProgramRun run;
    run.run(folder);
    EXPECT_EQ(run.status, kExitFailure);
    EXPECT_EQ(run.errors.str().rfind("vestibar: " + std::string(name) + ": ", 0), 0u)
        << run.errors.str();
    EXPECT_EQ(snapshotOf(folder.path()), before);
  }
}

}  // namespace vestibar::testing
