// Runs that do not finish, and the run after them: whatever ends a run early, the last finished
// document survives in VESTIBAR.DOC or VESTIBAR.SIK, the user's logs stay as they are, and the
// next run gives the same document as a clean run would.

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "host/change_hook.h"
#include "host/fatal_error.h"
#include "host/files.h"
#include "logs/layout_a.h"
#include "logs/layout_b.h"
#include "logs/log_encoding.h"
#include "run/program.h"
#include "run/run_fixture.h"

namespace vestibar {
namespace {

namespace fs = std::filesystem;
using testing::ProgramRun;
using testing::TempFolder;

// What a folder holds: each name with its bytes, or with what a link or a folder stands for.
using Snapshot = std::map<std::string, std::string>;

Snapshot snapshotOf(const fs::path& folder) {
  Snapshot result;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_symlink()) {
      result[name] = "link to " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_directory()) {
      result[name] = "a folder";
    } else if (entry.is_regular_file()) {
      result[name] = testing::readBytes(entry.path());
    } else {
      result[name] = "a special file";
    }
  }
  return result;
}

// The names of two snapshots and, for each file they share, whether its bytes agree: short enough
// to read when logs of thousands of calls differ.
void expectSameFiles(const Snapshot& actual, const Snapshot& expected) {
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

void writeAll(const TempFolder& folder, const Snapshot& files) {
  for (const auto& [name, bytes] : files) folder.write(name, bytes);
}

LogRecord call(std::uint16_t year, int index, std::uint8_t type) {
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

std::vector<LogRecord> calls(int count, std::uint16_t year, std::uint8_t type) {
  std::vector<LogRecord> records;
  for (int i = 0; i < count; ++i) records.push_back(call(year, i, type));
  return records;
}

std::string layoutALog(const std::vector<LogRecord>& records) { return encodeLayoutALog(records); }
std::string layoutBLog(const std::vector<LogRecord>& records) { return encodeLayoutBLog(records); }

// 20 voice calls and 20 faxes: record lines of 40 * 135 = 5400 bytes, a final document of
// 244 + 40 * 163 = 6764 bytes.
Snapshot logs223() {
  return {{"KESTAL.LOG", layoutALog(calls(20, 1994, 255))},
          {"VORN.LOG", layoutBLog(calls(20, 1996, 1))}};
}

// 19 voice-mail calls (a working copy of 16 + 19 * 245 = 4671 bytes), 10 + 10 faxes (a spool of
// 4900 bytes, a merged log of 4916), record lines of 39 * 135 = 5265 bytes and a final document
// of 244 + 39 * 163 = 6601 bytes: each write is larger than every one before it, so a file-size
// limit between two of them stops the run at the later one.
Snapshot logs300() {
  return {{"VORNVM.LOG", layoutBLog(calls(19, 1998, 255))},
          {"VORNIN.LOG", layoutBLog(calls(10, 1997, 0))},
          {"VORNOUT.LOG", layoutBLog(calls(10, 1999, 1))}};
}

const std::string kPrevious = "MY OLD DOCUMENT\r\n";
// The backup an earlier run made, as long as the previous document: the run swaps the two and
// writes the new document over it.
const std::string kOlderBackup = "AN OLDER BACKUP\r\n" + std::string(20000, 'o') + "\r\n";

// The document a clean run makes of these logs, with nothing else in the folder.
std::string cleanDocument(const Snapshot& logs) {
  TempFolder folder;
  writeAll(folder, logs);
  ProgramRun run;
  run.run(folder);
  EXPECT_EQ(run.status, kExitDone) << run.errors.str();
  return folder.read("VESTIBAR.DOC");
}

const std::string kLeftoverNotice =
    "vestibar: converted; the previous run had not finished, so its VESTIBAR.DOC was not kept as a "
    "backup (VESTIBAR.SIK still holds the last finished document)\n";
const std::string kLeftoverWithoutBackupNotice =
    "vestibar: converted; the previous run had not finished, so its VESTIBAR.DOC was not kept as a "
    "backup (there was no finished document to keep)\n";

// After a run that did not finish: the previous document stands whole in VESTIBAR.DOC or
// VESTIBAR.SIK, and every log of the user is unchanged.
void expectNothingLost(const Snapshot& after, const Snapshot& logs, const std::string& previous) {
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
// A run ended after it deleted its mark had nothing left to do but say "Ready.": its document is
// the last finished one.
void expectRerunRecovers(const TempFolder& folder, const Snapshot& logs, std::string previous,
                         const Snapshot& leftBehind) {
  const std::string clean = cleanDocument(logs);
  const auto left = leftBehind.find("VESTIBAR.DOC");
  if (left != leftBehind.end() && left->second == clean && !leftBehind.count("VESTIBAR.RUN")) {
    previous = clean;
  }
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

struct Generation {
  const char* name;
  Snapshot logs;
};

std::vector<Generation> generations() { return {{"2.23", logs223()}, {"3.00", logs300()}}; }

// A run that the keyboard break ends just before it looks for the break for the `check`-th time.
int runBrokenAt(const TempFolder& folder, int check) {
  ProgramRun broken;
  broken.keyboard.breakAtCheck(check);
  broken.run(folder);
  return broken.status;
}

// How many times a finished run looks for the keyboard break.
int breakChecksOfAFinishedRun(const Snapshot& logs) {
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

std::vector<Before> befores() {
  return {
      {"a previous document and an older backup", kPrevious, kOlderBackup, false},
      {"a previous document", kPrevious, "", false},
      {"no previous document", "", "", false},
      {"the mark of a run that stopped with its new document", kPrevious, kOlderBackup, true},
  };
}

void prepare(const TempFolder& folder, const Generation& generation, const Before& before) {
  writeAll(folder, generation.logs);
  if (!before.previous.empty()) folder.write("VESTIBAR.DOC", before.previous);
  if (!before.olderBackup.empty()) folder.write("VESTIBAR.SIK", before.olderBackup);
  if (before.stoppedRun) {
    EXPECT_EQ(runBrokenAt(folder, breakChecksOfAFinishedRun(generation.logs) - 2), kExitBreak);
    EXPECT_TRUE(folder.has("VESTIBAR.RUN"));
  }
}

TEST(UnfinishedRunTest, BreakAtEveryStepBoundaryLosesNothingAndTheRerunRecovers) {
  for (const Generation& generation : generations()) {
    const int checks = breakChecksOfAFinishedRun(generation.logs);
    EXPECT_GE(checks, 5) << generation.name;
    for (const Before& before : befores()) {
      const std::string& previous = before.previous;
      for (int check = 1; check <= checks; ++check) {
        SCOPED_TRACE(std::string(generation.name) + ", break at check " + std::to_string(check) +
                     ", " + before.name);
        TempFolder folder;
        prepare(folder, generation, before);
        EXPECT_EQ(runBrokenAt(folder, check), kExitBreak);
        const Snapshot after = snapshotOf(folder.path());
        expectNothingLost(after, generation.logs, previous);
        expectRerunRecovers(folder, generation.logs, previous, after);
      }
    }
  }
}

// The test's hold on the file layer: it counts the changes a run makes and, at the chosen one,
// ends the process as a kill or a power loss would, or makes the change fail as the system would.
enum class Stop { kKill, kFailure };
int changesSeen = 0;
int stopAtChange = 0;
Stop stopKind = Stop::kKill;

void countOrStop(Change, const fs::path&) {
  if (++changesSeen != stopAtChange) return;
  if (stopKind == Stop::kKill) ::_exit(137);
  throw FatalError("the disk refused the change");
}

// Runs the program in a child process that stops right before its `change`-th change (never,
// for 0); gives the child's exit status, 137 for a kill.
int runStoppedBeforeChange(const TempFolder& folder, int change, Stop stop) {
  const pid_t child = ::fork();
  if (child == 0) {
    changesSeen = 0;
    stopAtChange = change;
    stopKind = stop;
    setChangeHook(countOrStop);
    ProgramRun run;
    run.run(folder);
    ::_exit(change == 0 ? changesSeen : run.status);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Every moment between two changes a run makes (a file made, renamed, deleted, written or
// synced) is one where the process may die or the next change may fail: whichever it is, the
// last finished document survives and the next run recovers.
TEST(UnfinishedRunTest, StopBeforeEveryChangeLosesNothingAndTheRerunRecovers) {
  for (const Generation& generation : generations()) {
    for (const Before& before : befores()) {
      int changes = 0;
      {
        TempFolder folder;
        prepare(folder, generation, before);
        changes = runStoppedBeforeChange(folder, 0, Stop::kKill);
        EXPECT_GE(changes, 8) << generation.name;
      }
      for (int change = 1; change <= changes; ++change) {
        for (const Stop stop : {Stop::kKill, Stop::kFailure}) {
          SCOPED_TRACE(std::string(generation.name) + ", " + before.name +
                       (stop == Stop::kKill ? ", killed" : ", failed") + " before change " +
                       std::to_string(change));
          TempFolder folder;
          prepare(folder, generation, before);
          EXPECT_EQ(runStoppedBeforeChange(folder, change, stop),
                    stop == Stop::kKill ? 137 : kExitFailure);
          const Snapshot after = snapshotOf(folder.path());
          expectNothingLost(after, generation.logs, before.previous);
          expectRerunRecovers(folder, generation.logs, before.previous, after);
        }
      }
    }
  }
}

// A version 2.23 log that another program copies over a working copy while the run writes its
// final document.
const fs::path* folderOfTheRun = nullptr;
void copyLogOverTheVoiceCopy(Change change, const fs::path& path) {
  if (change != Change::kSync || path.filename() != "VESTIBAR.DOC") return;
  fs::remove(*folderOfTheRun / "KESTAL.LOG");
  testing::writeBytes(*folderOfTheRun / "KESTAL.LOG", logs223().at("KESTAL.LOG"));
}

// The run deletes its working copies only while they are the files it made: a log put under such
// a name meanwhile stays.
TEST(UnfinishedRunTest, LogPutOverAWorkingCopyWhileTheRunGoesOnStays) {
  TempFolder folder;
  writeAll(folder, logs300());
  folderOfTheRun = &folder.path();
  setChangeHook(copyLogOverTheVoiceCopy);
  ProgramRun run;
  run.run(folder);
  setChangeHook(nullptr);
  EXPECT_EQ(run.status, kExitDone) << run.errors.str();
  EXPECT_EQ(folder.read("KESTAL.LOG"), logs223().at("KESTAL.LOG"));
  EXPECT_FALSE(folder.has("VORN.LOG"));
  EXPECT_EQ(folder.read("VESTIBAR.DOC"), cleanDocument(logs300()));
}

TEST(UnfinishedRunTest, TwoUnfinishedRunsInARowStillKeepThePreviousDocument) {
  for (const Generation& generation : generations()) {
    const int checks = breakChecksOfAFinishedRun(generation.logs);
    for (int first = 1; first <= checks; ++first) {
      for (int second = 1; second <= checks; ++second) {
        SCOPED_TRACE(std::string(generation.name) + ", breaks at checks " + std::to_string(first) +
                     " and " + std::to_string(second));
        TempFolder folder;
        writeAll(folder, generation.logs);
        folder.write("VESTIBAR.DOC", kPrevious);
        folder.write("VESTIBAR.SIK", kOlderBackup);
        for (const int check : {first, second}) ASSERT_EQ(runBrokenAt(folder, check), kExitBreak);
        const Snapshot after = snapshotOf(folder.path());
        expectNothingLost(after, generation.logs, kPrevious);
        expectRerunRecovers(folder, generation.logs, kPrevious, after);
      }
    }
  }
}

// The logs with a speed code that has no name in the fifth call of one of them.
Snapshot withDamagedCall(Snapshot logs, const std::string& name) {
  const bool layoutA = name == "KESTAL.LOG";
  const std::size_t headerSize = layoutA ? layout_a::kHeaderSize : layout_b::kHeaderSize;
  const std::size_t recordSize = layoutA ? layout_a::kRecordSize : layout_b::kRecordSize;
  const std::size_t count = (logs.at(name).size() - headerSize) / recordSize;
  const std::uint8_t type = name == "KESTAL.LOG" || name == "VORNVM.LOG" ? 255 : 1;
  std::vector<LogRecord> records = calls(static_cast<int>(count), 1990, type);
  LogRecord& fifth = records.at(4);
  fifth.result = 0;
  fifth.speed = 14;
  logs[name] = layoutA ? layoutALog(records) : layoutBLog(records);
  return logs;
}

TEST(UnfinishedRunTest, DamagedLogEndsTheRunAndTheRunAfterTheRepairRecovers) {
  // A version-3 run reads working copies, but its report names the user's log and record.
  struct Case {
    const char* name;
    Snapshot logs;
    std::string damagedLog;
    std::string report;
  };
  const std::string what = ": speed code 14 has no name\n";
  const std::vector<Case> cases = {
      {"2.23 voice log", logs223(), "KESTAL.LOG", "KESTAL.LOG, record 5" + what},
      {"2.23 fax log", logs223(), "VORN.LOG", "VORN.LOG, record 5" + what},
      {"3.00 voice-mail log", logs300(), "VORNVM.LOG", "VORNVM.LOG, record 5 (KESTAL.LOG)" + what},
      {"3.00 incoming fax log", logs300(), "VORNIN.LOG",
       "VORNIN.LOG, record 5 (VORN.LOG, record 5)" + what},
      {"3.00 outgoing fax log", logs300(), "VORNOUT.LOG",
       "VORNOUT.LOG, record 5 (VORN.LOG, record 15)" + what},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    writeAll(folder, withDamagedCall(c.logs, c.damagedLog));
    folder.write("VESTIBAR.DOC", kPrevious);
    ProgramRun damaged;
    damaged.run(folder);
    EXPECT_EQ(damaged.status, kExitFailure);
    EXPECT_EQ(damaged.errors.str(), "vestibar: " + c.report);

    Snapshot others = c.logs;
    others.erase(c.damagedLog);
    const Snapshot after = snapshotOf(folder.path());
    expectNothingLost(after, others, kPrevious);
    folder.write(c.damagedLog, c.logs.at(c.damagedLog));
    expectRerunRecovers(folder, c.logs, kPrevious, after);
  }
}

TEST(UnfinishedRunTest, DamagedVoiceMailHeaderIsReportedUnderItsOwnName) {
  TempFolder folder;
  Snapshot logs = logs300();
  logs["VORNVM.LOG"][10] = '\xFF';
  logs["VORNVM.LOG"][11] = '\xFF';
  writeAll(folder, logs);
  ProgramRun run;
  run.run(folder);
  EXPECT_EQ(run.status, kExitFailure);
  EXPECT_EQ(run.errors.str(),
            "vestibar: VORNVM.LOG (KESTAL.LOG): record count 65535 is too large\n");
}

// Lowers the limit on the size of the files this process writes, and puts it back.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    struct rlimit lowered = saved_;
    lowered.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &saved_); }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  struct rlimit saved_;
};

TEST(UnfinishedRunTest, WriteThatFailsPartWayLosesNothingAndTheRerunRecovers) {
  // A lone carriage return in the file names splits a record line for the sort, which ends each
  // part with CR LF: its output is one byte longer per record than the lines it sorts, so a limit
  // of exactly their size stops the sort alone.
  Snapshot splitLines = logs223();
  std::vector<LogRecord> faxes = calls(20, 1996, 1);
  for (LogRecord& fax : faxes) fax.fileNames += " \rC:\\VORN\\X.FAX";
  splitLines["VORN.LOG"] = layoutBLog(faxes);

  struct Case {
    const char* name;
    Snapshot logs;
    rlim_t limit;
    std::string fileNamed;
  };
  const std::vector<Case> cases = {
      {"backup of a document over the limit, then the record lines", logs223(), 5000,
       "VESTIBAR.DOC"},
      {"final document", logs223(), 6000, "VESTIBAR.DOC"},
      {"sort", splitLines, 40 * 135, "VESTIBAR.TMP"},
      {"voice-mail working copy", logs300(), 4000, "KESTAL.LOG (the working copy of VORNVM.LOG)"},
      {"merge spool", logs300(), 4800, "VESTIBAR.TMP"},
      {"merged fax log", logs300(), 4910,
       "VORN.LOG (the working copy of VORNIN.LOG and VORNOUT.LOG)"},
      {"3.00 record lines", logs300(), 5000, "VESTIBAR.DOC"},
      {"3.00 final document", logs300(), 6000, "VESTIBAR.DOC"},
  };
  const std::string previous = kPrevious + std::string(8000, 'p') + "\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    writeAll(folder, c.logs);
    folder.write("VESTIBAR.DOC", previous);
    ProgramRun limited;
    {
      const FileSizeLimit limit(c.limit);
      limited.run(folder);
    }
    EXPECT_EQ(limited.status, kExitFailure);
    EXPECT_EQ(limited.errors.str().rfind("vestibar: " + c.fileNamed + ": cannot ", 0), 0u)
        << limited.errors.str();
    EXPECT_NE(limited.errors.str().find("File too large"), std::string::npos);
    const Snapshot after = snapshotOf(folder.path());
    expectNothingLost(after, c.logs, previous);
    expectRerunRecovers(folder, c.logs, previous, after);
  }
}

// Every name the run writes, planted as a symbolic link to a file outside the folder, or as
// something else that is not a regular file: the run stops before any change.
TEST(UnfinishedRunTest, NamesTheRunWritesMustBeRegularFilesOfTheFolder) {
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
  const std::vector<std::string> kinds = {"link to a file", "link to nothing", "folder", "pipe"};
  for (const Case& c : cases) {
    for (const std::string& kind : kinds) {
      SCOPED_TRACE(std::string(c.generation) + ", " + c.name + " as a " + kind);
      TempFolder outside;
      outside.write("target", "outside the folder");
      TempFolder folder;
      writeAll(folder, std::string(c.generation) == "2.23" ? logs223() : logs300());
      if (std::string(c.name) != "VESTIBAR.DOC") folder.write("VESTIBAR.DOC", kPrevious);
      if (kind == "link to a file") fs::create_symlink(outside / "target", folder / c.name);
      if (kind == "link to nothing") fs::create_symlink(outside / "missing", folder / c.name);
      if (kind == "folder") fs::create_directory(folder / c.name);
      if (kind == "pipe") {
        ASSERT_EQ(::mkfifo((folder / c.name).c_str(), 0644), 0);
      }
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
}

TEST(UnfinishedRunTest, LogsThatAreOnlyReadMayBeLinksButMustLeadToRegularFiles) {
  TempFolder outside;
  const Snapshot logs = logs223();
  writeAll(outside, logs);
  {
    SCOPED_TRACE("links to logs elsewhere");
    TempFolder folder;
    fs::create_symlink(outside / "KESTAL.LOG", folder / "KESTAL.LOG");
    fs::create_symlink(outside / "VORN.LOG", folder / "VORN.LOG");
    ProgramRun run;
    run.run(folder);
    EXPECT_EQ(run.status, kExitDone) << run.errors.str();
    EXPECT_EQ(folder.read("VESTIBAR.DOC"), cleanDocument(logs));
    EXPECT_EQ(snapshotOf(outside.path()), logs);
  }
  for (const char* name : {"KESTAL.LOG", "VORN.LOG"}) {
    for (const bool pipe : {false, true}) {
      SCOPED_TRACE(std::string(name) + (pipe ? " as a pipe" : " as a folder"));
      TempFolder folder;
      writeAll(folder, logs);
      folder.write("VESTIBAR.DOC", kPrevious);
      fs::remove(folder / name);
      if (pipe) {
        ASSERT_EQ(::mkfifo((folder / name).c_str(), 0644), 0);
      } else {
        fs::create_directory(folder / name);
      }
      const Snapshot before = snapshotOf(folder.path());
      ProgramRun run;
      run.run(folder);
      EXPECT_EQ(run.status, kExitFailure);
      EXPECT_EQ(run.errors.str().rfind("vestibar: " + std::string(name) + ": ", 0), 0u)
          << run.errors.str();
      EXPECT_EQ(snapshotOf(folder.path()), before);
    }
  }
}

TEST(UnfinishedRunTest, SecondRunWhileTheFolderIsLockedChangesNothing) {
  for (const Generation& generation : generations()) {
    SCOPED_TRACE(generation.name);
    TempFolder folder;
    writeAll(folder, generation.logs);
    folder.write("VESTIBAR.DOC", kPrevious);
    const Snapshot before = snapshotOf(folder.path());
    const int held = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    // Even a shared lock keeps the run out: it takes the lock for itself alone.
    ASSERT_EQ(::flock(held, LOCK_SH | LOCK_NB), 0);
    ProgramRun second;
    second.run(folder);
    EXPECT_EQ(second.status, kExitFailure);
    EXPECT_EQ(second.errors.str(), "vestibar: another vestibar run is converting in this folder\n");
    EXPECT_EQ(snapshotOf(folder.path()), before);
    ::close(held);

    ProgramRun after;
    after.run(folder);
    EXPECT_EQ(after.status, kExitDone) << "the lock goes with its holder";
  }
}

TEST(UnfinishedRunTest, NewDocumentKeepsThePermissionBitsOfTheOneItReplaces) {
  for (const bool olderBackup : {false, true}) {
    SCOPED_TRACE(olderBackup ? "beside an older backup" : "without a backup");
    TempFolder folder;
    writeAll(folder, logs223());
    folder.write("VESTIBAR.DOC", kPrevious);
    fs::permissions(folder / "VESTIBAR.DOC", fs::perms(0640));
    if (olderBackup) {
      folder.write("VESTIBAR.SIK", kOlderBackup);
      fs::permissions(folder / "VESTIBAR.SIK", fs::perms(0604));
    }
    ProgramRun run;
    run.run(folder);
    ASSERT_EQ(run.status, kExitDone) << run.errors.str();
    EXPECT_EQ(fs::status(folder / "VESTIBAR.DOC").permissions(), fs::perms(0640));
    EXPECT_EQ(folder.read("VESTIBAR.DOC"), cleanDocument(logs223()));
    EXPECT_EQ(folder.read("VESTIBAR.SIK"), kPrevious);
  }
}

// A working copy is no more open than the logs it is made from: a private log stays private.
TEST(UnfinishedRunTest, WorkingCopiesKeepThePermissionBitsOfTheirLogs) {
  TempFolder folder;
  writeAll(folder, logs300());
  fs::permissions(folder / "VORNVM.LOG", fs::perms(0600));
  fs::permissions(folder / "VORNIN.LOG", fs::perms(0640));
  fs::permissions(folder / "VORNOUT.LOG", fs::perms(0604));
  ASSERT_EQ(runBrokenAt(folder, breakChecksOfAFinishedRun(logs300()) - 2), kExitBreak);
  EXPECT_EQ(fs::status(folder / "KESTAL.LOG").permissions(), fs::perms(0600));
  EXPECT_EQ(fs::status(folder / "VORN.LOG").permissions(), fs::perms(0600));
}

// An older backup that has a second name elsewhere is not written over: the file behind the
// other name keeps its bytes.
TEST(UnfinishedRunTest, OlderBackupWithAnotherNameStaysWhole) {
  TempFolder archive;
  archive.write("kept.doc", kOlderBackup);
  TempFolder folder;
  writeAll(folder, logs223());
  folder.write("VESTIBAR.DOC", kPrevious);
  fs::create_hard_link(archive / "kept.doc", folder / "VESTIBAR.SIK");
  ProgramRun run;
  run.run(folder);
  ASSERT_EQ(run.status, kExitDone) << run.errors.str();
  EXPECT_EQ(archive.read("kept.doc"), kOlderBackup);
  EXPECT_EQ(folder.read("VESTIBAR.SIK"), kPrevious);
  EXPECT_EQ(folder.read("VESTIBAR.DOC"), cleanDocument(logs223()));
}

// Runs the program in a child process and ends it with SIGKILL once `delay` has passed, or lets
// it finish when it is quicker. Gives how long the child ran.
std::chrono::nanoseconds runKilledAfter(const TempFolder& folder, std::chrono::nanoseconds delay) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    ProgramRun run;
    run.run(folder);
    ::_exit(run.status);
  }
  EXPECT_GT(child, 0);
  int status = 0;
  while (::waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() - start >= delay) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      break;
    }
  }
  return std::chrono::steady_clock::now() - start;
}

// Where the kill lands differs from trial to trial; what is checked holds wherever it lands.
TEST(UnfinishedRunTest, RunKilledAtRandomMomentsLosesNothing) {
  const std::vector<Generation> cases = {
      {"2.23",
       {{"KESTAL.LOG", layoutALog(calls(3000, 1994, 255))},
        {"VORN.LOG", layoutBLog(calls(3000, 1996, 1))}}},
      {"3.00",
       {{"VORNVM.LOG", layoutBLog(calls(2000, 1998, 255))},
        {"VORNIN.LOG", layoutBLog(calls(2000, 1997, 0))},
        {"VORNOUT.LOG", layoutBLog(calls(2000, 1999, 1))}}},
  };
  std::mt19937 random(20261221);
  for (const Generation& generation : cases) {
    std::chrono::nanoseconds whole{};
    {
      TempFolder folder;
      writeAll(folder, generation.logs);
      whole = runKilledAfter(folder, std::chrono::hours(1));
    }
    std::uniform_int_distribution<std::int64_t> moment(0, whole.count() * 5 / 4);
    for (int trial = 0; trial < 12; ++trial) {
      SCOPED_TRACE(std::string(generation.name) + ", trial " + std::to_string(trial));
      TempFolder folder;
      writeAll(folder, generation.logs);
      folder.write("VESTIBAR.DOC", kPrevious);
      if (trial % 2 == 0) folder.write("VESTIBAR.SIK", kOlderBackup);
      runKilledAfter(folder, std::chrono::nanoseconds(moment(random)));
      const Snapshot after = snapshotOf(folder.path());
      expectNothingLost(after, generation.logs, kPrevious);
      expectRerunRecovers(folder, generation.logs, kPrevious, after);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// What users, other programs and disks do to the folder between two runs: moving or linking the
// backup back, copying logs in, de-duplicating, hard links, copying the folder, taking the logs
// away, an unreadable folder, a tight file-creation mask. The last finished document must be in
// VESTIBAR.DOC or VESTIBAR.SIK after the run, or the run must refuse with the folder unchanged.

struct RunOutcome {
  int status = -1;
  std::string errors;
};

constexpr uid_t kNobody = 65534;

// Gives the folder and what it holds to the unprivileged user.
void giveToNobody(const TempFolder& folder) {
  EXPECT_EQ(::chown(folder.path().c_str(), kNobody, kNobody), 0);
  for (const auto& entry : fs::directory_iterator(folder.path())) {
    EXPECT_EQ(::lchown(entry.path().c_str(), kNobody, kNobody), 0);
  }
}

// Runs the program in the folder, as an unprivileged user where asked and the tests run as root
// (root passes every permission check), in a child process so that the user and the mask are
// its own.
RunOutcome runAs(const TempFolder& folder, bool unprivileged, std::optional<mode_t> mask) {
  if (!unprivileged && !mask) {
    ProgramRun run;
    run.run(folder);
    return {run.status, run.errors.str()};
  }
  const bool dropping = unprivileged && ::geteuid() == 0;
  if (dropping) giveToNobody(folder);
  int report[2];
  EXPECT_EQ(::pipe(report), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(report[0]);
    if (mask) ::umask(*mask);
    if (dropping &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
      ::_exit(99);
    }
    ProgramRun run;
    run.run(folder);
    const std::string errors = run.errors.str();
    if (::write(report[1], errors.data(), errors.size()) < 0) ::_exit(98);
    ::_exit(run.status);
  }
  ::close(report[1]);
  RunOutcome outcome;
  char buffer[4096];
  for (ssize_t count; (count = ::read(report[0], buffer, sizeof buffer)) > 0;) {
    outcome.errors.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(report[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

// A finished run in the folder as it stands; gives the document it made.
std::string finishedRun(const TempFolder& folder) {
  ProgramRun run;
  run.run(folder);
  EXPECT_EQ(run.status, kExitDone) << run.errors.str();
  return folder.read("VESTIBAR.DOC");
}

// Every file of the folder made anew under its name, as a copy of the folder (cp -a) has them:
// the same names and bytes, other files.
void copyFolderInPlace(const TempFolder& folder) {
  TempFolder copy;
  fs::copy(folder.path(), copy.path(), fs::copy_options::recursive);
  for (const auto& entry : fs::directory_iterator(folder.path())) fs::remove_all(entry.path());
  fs::copy(copy.path(), folder.path(), fs::copy_options::recursive);
}

void hardLink(const TempFolder& folder, const char* from, const char* to) {
  fs::remove(folder / to);
  fs::create_hard_link(folder / from, folder / to);
}

// The new document takes the previous one's permission bits exactly, whatever the mask would
// allow, for a user whom the system holds to its permission rules.
TEST(UnfinishedRunTest, NewDocumentKeepsThePermissionBitsForAnUnprivilegedUserWhateverTheMask) {
  for (const unsigned bits : {0640u, 0604u, 0660u, 02640u, 01640u}) {
    SCOPED_TRACE(bits);
    TempFolder folder;
    writeAll(folder, logs223());
    folder.write("VESTIBAR.DOC", kPrevious);
    fs::permissions(folder / "VESTIBAR.DOC", fs::perms(bits));
    const RunOutcome run = runAs(folder, true, 077);
    ASSERT_EQ(run.status, kExitDone) << run.errors;
    EXPECT_EQ(fs::status(folder / "VESTIBAR.DOC").permissions(), fs::perms(bits));
    EXPECT_EQ(folder.read("VESTIBAR.SIK"), kPrevious);
  }
}

TEST(UnfinishedRunTest, WhatUsersAndOtherProgramsDoBetweenTwoRunsLosesNothing) {
  using World = std::function<void(const TempFolder& folder, const TempFolder& outside)>;
  struct Case {
    const char* name;
    Snapshot logs;
    // Brings the folder (which holds the logs) to where the user acts; gives the last finished
    // document that must survive.
    std::function<std::string(const TempFolder&)> before;
    // What the user, another program or the world does then; `outside` is a folder elsewhere.
    World world;
    // How the run after begins its report when it must refuse; empty when it must finish.
    std::string refusal;
    bool unprivileged;
    std::optional<mode_t> mask;
  };
  const auto cutFaxLogThenFail = [](const TempFolder& folder) {
    const std::string finished = finishedRun(folder);
    folder.write("VORN.LOG", folder.read("VORN.LOG").substr(0, 3000));
    ProgramRun failed;
    failed.run(folder);
    EXPECT_EQ(failed.status, kExitFailure);
    EXPECT_EQ(folder.read("VESTIBAR.SIK"), finished);
    return finished;
  };
  const auto repair = [](const TempFolder& folder) {
    folder.write("VORN.LOG", logs223().at("VORN.LOG"));
  };
  // A run stopped once it has made its document (and, in version 3, its working copies).
  const auto stopped = [](const Snapshot& logs) {
    return [logs](const TempFolder& folder) {
      folder.write("VESTIBAR.DOC", kPrevious);
      EXPECT_EQ(runBrokenAt(folder, breakChecksOfAFinishedRun(logs) - 2), kExitBreak);
      EXPECT_NE(folder.read("VESTIBAR.DOC"), kPrevious);
      return kPrevious;
    };
  };
  const auto convertedTwice = [](const TempFolder& folder) {
    finishedRun(folder);
    return finishedRun(folder);
  };
  const auto previousDocument = [](const TempFolder& folder) {
    folder.write("VESTIBAR.DOC", kPrevious);
    return kPrevious;
  };
  const auto linked = [](const char* from, const char* to) -> World {
    return [from, to](const TempFolder& folder, const TempFolder&) { hardLink(folder, from, to); };
  };
  const auto linkedFromOutside = [](const char* name) -> World {
    return [name](const TempFolder& folder, const TempFolder& outside) {
      fs::create_hard_link(outside / "kept", folder / name);
    };
  };
  const auto removed = [](std::vector<std::string> names) -> World {
    return [names](const TempFolder& folder, const TempFolder&) {
      for (const std::string& name : names) fs::remove(folder / name);
    };
  };
  const World copiedFolder = [](const TempFolder& folder, const TempFolder&) {
    copyFolderInPlace(folder);
  };
  const std::string unknownCopy = "KESTAL.LOG: VESTIBAR.RUN names a working copy";
  // Stands for the folder's own name in a report.
  const std::string folderName = "FOLDER";
  const std::string unknownDocument = "VESTIBAR.DOC: VESTIBAR.RUN names a VESTIBAR.DOC";
  const std::vector<Case> cases = {
      {"the backup moved back by hand after a failed run, the log repaired", logs223(),
       cutFaxLogThenFail,
       [&](const TempFolder& folder, const TempFolder&) {
         fs::rename(folder / "VESTIBAR.SIK", folder / "VESTIBAR.DOC");
         repair(folder);
       },
       "", false, std::nullopt},
      {"the backup linked back by hand after a failed run, the log repaired", logs223(),
       cutFaxLogThenFail,
       [&](const TempFolder& folder, const TempFolder&) {
         hardLink(folder, "VESTIBAR.SIK", "VESTIBAR.DOC");
         repair(folder);
       },
       "", false, std::nullopt},
      {"version 2.23 logs copied over the working copies of a stopped version 3 run", logs300(),
       stopped(logs300()),
       [](const TempFolder& folder, const TempFolder&) { writeAll(folder, logs223()); },
       unknownCopy, false, std::nullopt},
      {"version 2.23 logs put in place of the working copies of a stopped version 3 run", logs300(),
       stopped(logs300()),
       [](const TempFolder& folder, const TempFolder&) {
         fs::remove(folder / "KESTAL.LOG");
         fs::remove(folder / "VORN.LOG");
         writeAll(folder, logs223());
       },
       unknownCopy, false, std::nullopt},
      {"the version 3 logs taken away after a stopped version 3 run", logs300(), stopped(logs300()),
       removed({"VORNVM.LOG", "VORNIN.LOG", "VORNOUT.LOG"}),
       "KESTAL.LOG: VESTIBAR.RUN names it as a working copy", false, std::nullopt},
      {"the version 3 logs and one working copy taken away after a stopped version 3 run",
       logs300(), stopped(logs300()),
       removed({"VORNVM.LOG", "VORNIN.LOG", "VORNOUT.LOG", "KESTAL.LOG"}),
       "VORN.LOG: VESTIBAR.RUN names it as a working copy", false, std::nullopt},
      {"the voice-mail log taken away after a stopped version 3 run", logs300(), stopped(logs300()),
       removed({"VORNVM.LOG"}), "", false, std::nullopt},
      {"VESTIBAR.DOC and VESTIBAR.SIK made one file by a de-duplicating tool", logs223(),
       convertedTwice, linked("VESTIBAR.SIK", "VESTIBAR.DOC"), "", false, std::nullopt},
      {"KESTAL.LOG hard-linked as VESTIBAR.TMP", logs223(), previousDocument,
       linked("KESTAL.LOG", "VESTIBAR.TMP"), "", false, std::nullopt},
      {"VORNIN.LOG hard-linked as VESTIBAR.TMP", logs300(), previousDocument,
       linked("VORNIN.LOG", "VESTIBAR.TMP"), "", false, std::nullopt},
      {"VESTIBAR.DOC hard-linked as VESTIBAR.TMP", logs223(), previousDocument,
       linked("VESTIBAR.DOC", "VESTIBAR.TMP"), "", false, std::nullopt},
      {"a file elsewhere hard-linked as VESTIBAR.TMP", logs300(), previousDocument,
       linkedFromOutside("VESTIBAR.TMP"), "", false, std::nullopt},
      {"a file elsewhere hard-linked as VESTIBAR.RUN", logs223(), previousDocument,
       linkedFromOutside("VESTIBAR.RUN"), "", false, std::nullopt},
      {"an empty file elsewhere hard-linked as VESTIBAR.DOC", logs223(),
       [](const TempFolder&) { return std::string(); },
       [](const TempFolder& folder, const TempFolder& outside) {
         outside.write("kept", "");
         fs::create_hard_link(outside / "kept", folder / "VESTIBAR.DOC");
       },
       "", false, std::nullopt},
      {"the folder copied after a run that stopped with its new document", logs223(),
       stopped(logs223()), copiedFolder, unknownDocument, false, std::nullopt},
      {"the folder copied after a version 3 run that stopped", logs300(), stopped(logs300()),
       copiedFolder, unknownDocument, false, std::nullopt},
      {"the logs taken away after a finished run", logs223(), finishedRun,
       [](const TempFolder& folder, const TempFolder&) {
         fs::remove(folder / "KESTAL.LOG");
         fs::remove(folder / "VORN.LOG");
       },
       folderName + ": no logs in this folder", false, std::nullopt},
      {"a mark of 16 MiB, sparse", logs223(), previousDocument,
       [](const TempFolder& folder, const TempFolder&) {
         folder.write("VESTIBAR.RUN", "");
         fs::resize_file(folder / "VESTIBAR.RUN", 1 << 24);
       },
       "VESTIBAR.RUN: holds 16777216 bytes", false, std::nullopt},
      {"a folder that may be written but not read", logs223(), previousDocument,
       [](const TempFolder& folder, const TempFolder&) {
         fs::permissions(folder.path(), fs::perms(0300));
       },
       folderName + ": cannot lock this folder: Permission denied", true, std::nullopt},
      {"a folder that may be read but not written", logs223(), previousDocument,
       [](const TempFolder& folder, const TempFolder&) {
         fs::permissions(folder.path(), fs::perms(0500));
       },
       folderName + ": cannot write in this folder: Permission denied", true, std::nullopt},
      {"a VESTIBAR.DOC that may not be written", logs223(), previousDocument,
       [](const TempFolder& folder, const TempFolder&) {
         fs::permissions(folder / "VESTIBAR.DOC", fs::perms(0444));
       },
       "VESTIBAR.DOC: cannot open for writing: Permission denied", true, std::nullopt},
      {"a file-creation mask that leaves the owner only reading", logs300(), previousDocument,
       [](const TempFolder&, const TempFolder&) {}, "", true, 0277},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder outside;
    outside.write("kept", "a file of another folder");
    TempFolder folder;
    writeAll(folder, c.logs);
    const std::string finished = c.before(folder);
    c.world(folder, outside);
    const Snapshot outsideBefore = snapshotOf(outside.path());
    Snapshot logsNow;
    for (const auto& [name, bytes] : c.logs) {
      if (folder.has(name)) logsNow[name] = bytes;
    }
    const fs::perms mode = fs::status(folder.path()).permissions();
    fs::permissions(folder.path(), fs::perms(0700));
    const Snapshot before = snapshotOf(folder.path());

    // A run that must refuse refuses again when it is run once more.
    for (int run = 0; run < (c.refusal.empty() ? 1 : 2); ++run) {
      fs::permissions(folder.path(), mode);
      const RunOutcome rerun = runAs(folder, c.unprivileged, c.mask);
      fs::permissions(folder.path(), fs::perms(0700));
      const Snapshot after = snapshotOf(folder.path());
      if (c.refusal.empty()) {
        EXPECT_EQ(rerun.status, kExitDone) << rerun.errors;
        Snapshot expected = logsNow;
        expected["VESTIBAR.DOC"] = cleanDocument(logsNow);
        if (!finished.empty()) expected["VESTIBAR.SIK"] = finished;
        expectSameFiles(after, expected);
      } else {
        EXPECT_EQ(rerun.status, kExitFailure);
        const std::string refusal =
            c.refusal.rfind(folderName, 0) == 0
                ? folder.path().string() + c.refusal.substr(folderName.size())
                : c.refusal;
        EXPECT_EQ(rerun.errors.rfind("vestibar: " + refusal, 0), 0u) << rerun.errors;
        EXPECT_EQ(after, before) << "the folder is unchanged";
        const auto holds = [&](const char* name) {
          return after.count(name) > 0 && after.at(name) == finished;
        };
        EXPECT_TRUE(holds("VESTIBAR.DOC") || holds("VESTIBAR.SIK"));
      }
    }
    EXPECT_EQ(snapshotOf(outside.path()), outsideBefore) << "nothing elsewhere is written";
  }
}

}  // namespace
}  // namespace vestibar
