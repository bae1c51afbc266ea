// Fuzzes whole runs, runProgram, in a temporary folder made from the input, and the runs that
// follow in that folder:
//
//   byte 0     what the folder holds, and how the first run goes:
//                bit 0  the version-3 logs VORNVM.LOG, VORNIN.LOG, VORNOUT.LOG (else KESTAL.LOG
//                       and VORN.LOG)
//                bit 1  then also KESTAL.LOG and VORN.LOG beside the version-3 logs
//                bit 2  a previous VESTIBAR.DOC
//                bit 3  an empty part makes an empty file (else the file is missing)
//                bit 4  a keyboard break arrives during the first pause of the first run
//                bit 5  a previous VESTIBAR.SIK
//                bit 6  a leftover mark VESTIBAR.RUN: in its text, @ID:NAME@ and @CH:NAME@ stand
//                       for the identity and the change time of the file NAME of the folder, so
//                       that it can name the files made before it, rightly or wrongly
//                bit 7  the five option bytes below follow
//   byte 1     bit 0  the logs are replaced before the last run (the repair): their parts follow
//              bit 1  VESTIBAR.DOC is a second name of VESTIBAR.SIK (a de-duplicating tool)
//              bit 2  a leftover VESTIBAR.TMP
//              bit 3  the repair makes each log anew (else it writes over it, as cp does)
//              bit 4  before the last run, the user puts VESTIBAR.SIK back as VESTIBAR.DOC: by
//                     a rename, or with bit 5 by a hard link
//              bit 6  before the last run, the folder is copied: every file made anew
//              bit 7  byte 6 follows
//   byte 2     the first run meets a keyboard break when it looks for one for this time (0: never)
//   bytes 3-4  the first run may write files of at most this many bytes (little-endian; 0: any)
//   byte 5     a middle run follows, broken as byte 2 says for the first one (0: none)
//   byte 6     the first run's change (a file made, renamed, deleted, written to or synced) with
//              the number in bits 0-6 fails as a failing system call would, or with bit 7 the
//              process dies right before it, as a killed one does (0: none)
//   the rest   the files' bytes in the order above (logs, VESTIBAR.DOC, VESTIBAR.SIK,
//              VESTIBAR.TMP, VESTIBAR.RUN, the repaired logs), separated by kSeparator
//
// After the first run, however it ended, the last run follows with nothing in its way; before
// it, the logs may be repaired and the user may act on the folder. Every run is checked against
// what the folder told before it (fuzz/folder_account.h): a run that must refuse ends with
// status 1 and leaves the folder as it was; every run leaves the user's logs as they are; a run
// that finishes leaves the document that a clean folder of the same logs gives, the last
// finished document before it in VESTIBAR.SIK, nothing else, and a word on stderr exactly when
// it dropped an unfinished run's document or found no log; a run that does not finish keeps the
// last finished document in VESTIBAR.DOC or VESTIBAR.SIK and leaves a folder that tells the next
// run so, in which that run need not refuse. A run with nothing in its way finishes wherever a
// clean folder of its logs converts, and otherwise fails as that one does. A backup that an
// unfinished run made and the user put back is the finished document.

#include <sanitizer/common_interface_defs.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "fuzz/folder_account.h"
#include "fuzz/fuzz_checks.h"
#include "host/change_hook.h"
#include "host/fatal_error.h"
#include "host/files.h"
#include "host/test_console.h"
#include "run/program.h"

namespace {

namespace fs = std::filesystem;
using vestibar::fuzz::broken;
using vestibar::fuzz::fileNamed;
using vestibar::fuzz::filesOf;
using vestibar::fuzz::FolderFiles;
using vestibar::fuzz::kBackupName;
using vestibar::fuzz::kDocumentName;
using vestibar::fuzz::kMarkName;
using vestibar::fuzz::kVoiceCopyName;
using vestibar::fuzz::kVoiceMailName;
using vestibar::fuzz::kWorkFileName;
using vestibar::fuzz::MarkText;
using vestibar::fuzz::Standing;
using vestibar::fuzz::standingOf;
using vestibar::fuzz::StoredFile;
using vestibar::fuzz::unchangedApartFromEmptyLogs;

constexpr std::string_view kSeparator = "\n@@FILE@@\n";

constexpr std::uint8_t kVersion3 = 1;
constexpr std::uint8_t kBothGenerations = 2;
constexpr std::uint8_t kPreviousDocument = 4;
constexpr std::uint8_t kEmptyPartIsAFile = 8;
constexpr std::uint8_t kBreakAtFirstPause = 16;
constexpr std::uint8_t kPreviousBackup = 32;
constexpr std::uint8_t kLeftoverMark = 64;
constexpr std::uint8_t kMoreOptions = 128;

constexpr std::uint8_t kRepair = 1;
constexpr std::uint8_t kDocumentIsBackup = 2;
constexpr std::uint8_t kLeftoverWorkFile = 4;
constexpr std::uint8_t kRepairAnew = 8;
constexpr std::uint8_t kBackupPutBack = 16;
constexpr std::uint8_t kPutBackByLink = 32;
constexpr std::uint8_t kFolderCopied = 64;
constexpr std::uint8_t kTroubleAtChange = 128;
constexpr std::uint8_t kDieAtChange = 128;
constexpr std::size_t kOptionBytes = 5;

const std::string kLeftoverNotice =
    "vestibar: converted; the previous run had not finished, so its VESTIBAR.DOC was not kept as a "
    "backup (VESTIBAR.SIK still holds the last finished document)\n";
const std::string kLeftoverWithoutBackupNotice =
    "vestibar: converted; the previous run had not finished, so its VESTIBAR.DOC was not kept as a "
    "backup (there was no finished document to keep)\n";

// A run in a child process that dies of a sanitizer report exits with this status, and one that
// dies at a change as asked with the other.
constexpr int kChildDied = 86;
constexpr int kKilled = 87;

const fs::path& baseFolder() {
  // Never destroyed: the exit handler that removes the folder runs after the static objects go.
  static const fs::path* const base = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/vestibar-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) broken("cannot make a temporary folder");
    // Removed when the fuzzer ends normally; a crash leaves the folder of the failing input.
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(baseFolder(), ignored);
    });
    return new fs::path(pattern);
  }();
  return *base;
}

void writeFile(const fs::path& path, std::string_view bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file.good()) broken("cannot write " + path.string());
}

void freshFolder(const fs::path& folder) {
  std::error_code error;
  fs::remove_all(folder, error);
  if (!fs::create_directory(folder, error)) broken("cannot make " + folder.string());
}

std::vector<std::string_view> splitParts(std::string_view rest) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t at = rest.find(kSeparator);
    if (at == std::string_view::npos) {
      parts.push_back(rest);
      return parts;
    }
    parts.push_back(rest.substr(0, at));
    rest.remove_prefix(at + kSeparator.size());
  }
}

// The mark text with each @ID:NAME@ and @CH:NAME@ replaced by that fact of the file NAME as it
// stands in the folder (nothing where there is no such file).
std::string withFacts(std::string_view text, const fs::path& folder) {
  std::string result;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::string_view rest = text.substr(at);
    const bool identity = rest.starts_with("@ID:");
    if (identity || rest.starts_with("@CH:")) {
      const std::size_t end = rest.find('@', 4);
      const std::string_view name = end == std::string_view::npos ? "" : rest.substr(4, end - 4);
      if (!name.empty() && name != "." && name != ".." &&
          name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos) {
        vestibar::FileFacts facts;
        try {
          facts = vestibar::factsOf(folder / name);
        } catch (const vestibar::FatalError&) {
          // A name that no file can have (too long, say): it stands for nothing.
        }
        result += identity ? facts.identity : facts.changed;
        at += end + 1;
        continue;
      }
    }
    result += text[at++];
  }
  return result;
}

// What stands in a run's way: a keyboard break, a limit on the size of the files it writes, a
// change that fails or that the process does not live to make.
struct Disturbance {
  int breakAtPause = 0;
  int breakAtCheck = 0;
  rlim_t fileSizeLimit = 0;
  int troubleAtChange = 0;
  bool dieAtChange = false;

  bool breaks() const { return breakAtPause != 0 || breakAtCheck != 0; }
  bool any() const { return breaks() || fileSizeLimit != 0 || troubleAtChange != 0; }
  // Runs that would change the fuzzer's own process go to a child.
  bool needsChild() const { return fileSizeLimit != 0 || (troubleAtChange != 0 && dieAtChange); }
};

struct Outcome {
  int status = -1;
  std::string report;
  bool killed = false;
};

// The file layer asks before each change; the run's trouble waits for its change.
int changesToTrouble = 0;
bool dieAtTrouble = false;

void troubleAtChange(vestibar::Change, const fs::path& path) {
  if (changesToTrouble == 0 || --changesToTrouble != 0) return;
  if (dieAtTrouble) ::_exit(kKilled);
  throw vestibar::FatalError(path.filename().string() + ": cannot change: Input/output error");
}

Outcome runHere(const fs::path& folder, const Disturbance& disturbance) {
  vestibar::TestConsole console;
  vestibar::TestKeyboard keyboard(&console);
  if (disturbance.breakAtPause != 0) keyboard.breakDuringPause(disturbance.breakAtPause);
  if (disturbance.breakAtCheck != 0) keyboard.breakAtCheck(disturbance.breakAtCheck);
  std::ostringstream errors;
  vestibar::Host host{folder, console, keyboard, errors};
  changesToTrouble = disturbance.troubleAtChange;
  dieAtTrouble = disturbance.dieAtChange;
  vestibar::setChangeHook(disturbance.troubleAtChange != 0 ? troubleAtChange : nullptr);
  const int status = vestibar::runProgram("", host);
  vestibar::setChangeHook(nullptr);
  return {status, errors.str()};
}

// Reads or writes all `size` bytes; the fuzzer's own timer signals interrupt the calls.
bool readExactly(int descriptor, void* data, std::size_t size) {
  char* at = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t count = ::read(descriptor, at, size);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    at += count;
    size -= static_cast<std::size_t>(count);
  }
  return true;
}

bool writeExactly(int descriptor, const void* data, std::size_t size) {
  const char* at = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t count = ::write(descriptor, at, size);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    at += count;
    size -= static_cast<std::size_t>(count);
  }
  return true;
}

std::string readToEnd(int descriptor) {
  std::string bytes;
  char buffer[4096];
  for (;;) {
    const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(count));
  }
}

// A file-size limit holds for every file the process writes, so a run under one goes to a child
// process, and so does one that dies at a change: the fuzzer then still writes a failing input
// whole, and lives on. Forking the fuzzer, with all the memory it holds, costs many times the
// run, so a small helper process forked at the start forks each child. A child that crashes
// leaves its report on stderr and the finding to the fuzzer.
class ChildRuns {
 public:
  static ChildRuns& instance() {
    static ChildRuns runs;
    return runs;
  }

  Outcome run(const fs::path& folder, const Disturbance& disturbance) const {
    Request request{disturbance.breakAtPause,
                    disturbance.breakAtCheck,
                    static_cast<std::uint64_t>(disturbance.fileSizeLimit),
                    disturbance.troubleAtChange,
                    disturbance.dieAtChange ? 1 : 0,
                    static_cast<std::uint32_t>(folder.native().size())};
    if (!writeExactly(requests_, &request, sizeof request) ||
        !writeExactly(requests_, folder.native().data(), folder.native().size())) {
      broken("cannot reach the helper process of the limited runs");
    }
    Reply reply;
    Outcome outcome;
    if (!readExactly(replies_, &reply, sizeof reply)) broken("the helper process is gone");
    outcome.report.resize(reply.reportSize);
    if (!readExactly(replies_, outcome.report.data(), reply.reportSize)) {
      broken("the helper process is gone");
    }
    if (reply.signal != 0) {
      broken("the run in a child process ended by signal " + std::to_string(reply.signal));
    }
    if (reply.status == kChildDied) broken("the run in a child process crashed; see above");
    outcome.killed = reply.status == kKilled;
    outcome.status = reply.status;
    return outcome;
  }

 private:
  struct Request {
    std::int32_t breakAtPause;
    std::int32_t breakAtCheck;
    std::uint64_t fileSizeLimit;
    std::int32_t troubleAtChange;
    std::int32_t dieAtChange;
    std::uint32_t folderSize;
  };
  struct Reply {
    std::int32_t status;
    std::int32_t signal;
    std::uint32_t reportSize;
  };

  ChildRuns() {
    int requests[2];
    int replies[2];
    if (::pipe(requests) != 0 || ::pipe(replies) != 0) broken("cannot make a pipe");
    const pid_t helper = ::fork();
    if (helper < 0) broken("cannot fork");
    if (helper == 0) {
      ::close(requests[1]);
      ::close(replies[0]);
      serve(requests[0], replies[1]);
    }
    ::close(requests[0]);
    ::close(replies[1]);
    requests_ = requests[1];
    replies_ = replies[0];
  }

  // Ends when the fuzzer does, which closes the requests.
  [[noreturn]] static void serve(int requests, int replies) {
    __sanitizer_set_death_callback([] { ::_exit(kChildDied); });
    std::signal(SIGABRT, SIG_DFL);
    // A write beyond the limit then fails, as on a full disk, instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    for (Request request; readExactly(requests, &request, sizeof request);) {
      std::string folder(request.folderSize, '\0');
      if (!readExactly(requests, folder.data(), folder.size())) break;
      int report[2];
      if (::pipe(report) != 0) ::_exit(kChildDied);
      const pid_t child = ::fork();
      if (child < 0) ::_exit(kChildDied);
      if (child == 0) {
        ::close(report[0]);
        if (request.fileSizeLimit != 0) {
          struct rlimit limit;
          ::getrlimit(RLIMIT_FSIZE, &limit);
          limit.rlim_cur = static_cast<rlim_t>(request.fileSizeLimit);
          if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(kChildDied);
        }
        Disturbance disturbance;
        disturbance.breakAtPause = request.breakAtPause;
        disturbance.breakAtCheck = request.breakAtCheck;
        disturbance.troubleAtChange = request.troubleAtChange;
        disturbance.dieAtChange = request.dieAtChange != 0;
        const Outcome outcome = runHere(folder, disturbance);
        if (!writeExactly(report[1], outcome.report.data(), outcome.report.size())) {
          ::_exit(kChildDied);
        }
        ::_exit(outcome.status);
      }
      ::close(report[1]);
      const std::string bytes = readToEnd(report[0]);
      ::close(report[0]);
      int status = 0;
      pid_t waited;
      do {
        waited = ::waitpid(child, &status, 0);
      } while (waited < 0 && errno == EINTR);
      Reply reply{kChildDied, 0, static_cast<std::uint32_t>(bytes.size())};
      if (waited == child && WIFEXITED(status)) reply.status = WEXITSTATUS(status);
      if (waited == child && WIFSIGNALED(status)) reply.signal = WTERMSIG(status);
      if (!writeExactly(replies, &reply, sizeof reply) ||
          !writeExactly(replies, bytes.data(), bytes.size())) {
        break;
      }
    }
    ::_exit(0);
  }

  int requests_ = -1;
  int replies_ = -1;
};

Outcome runOnce(const fs::path& folder, const Disturbance& disturbance) {
  if (disturbance.needsChild()) return ChildRuns::instance().run(folder, disturbance);
  return runHere(folder, disturbance);
}

using Logs = std::map<std::string, std::string, std::less<>>;

// What a finished run says where none of the logs has content: that it found none in the folder.
std::string noLogNotice(const Logs& logs, const fs::path& folder) {
  for (const auto& entry : logs) {
    if (!entry.second.empty()) return "";
  }
  return "vestibar: no log was found in " + vestibar::shownFolder(folder) +
         ", so VESTIBAR.DOC holds no calls; run vestibar in the folder of the logs\n";
}

struct CleanRun {
  Outcome outcome;
  std::optional<std::string> document;
};

// What a run gives in a folder that holds these logs and nothing else; remembered for the input.
class CleanRuns {
 public:
  const CleanRun& of(const Logs& logs) {
    const auto known = runs_.find(logs);
    if (known != runs_.end()) return known->second;
    const fs::path folder = baseFolder() / "clean";
    freshFolder(folder);
    for (const auto& [name, bytes] : logs) writeFile(folder / name, bytes);
    CleanRun clean;
    clean.outcome = runHere(folder, {});
    const FolderFiles files = filesOf(folder);
    if (const StoredFile* document = fileNamed(files, kDocumentName)) {
      clean.document = document->bytes;
    }
    if (clean.outcome.status == vestibar::kExitDone &&
        clean.outcome.report != noLogNotice(logs, folder)) {
      broken("a run in a clean folder reported: " + clean.outcome.report);
    }
    return runs_.emplace(logs, std::move(clean)).first->second;
  }

 private:
  std::map<Logs, CleanRun> runs_;
};

// Returns once a file written now gets a later change time than `changed` ("seconds.nanoseconds"),
// which the system takes from a clock that moves on in ticks: as a user's copy made after the run.
void waitPast(const std::string& changed) {
  const std::size_t point = changed.find('.');
  const long long seconds = std::atoll(changed.substr(0, point).c_str());
  const long long nanoseconds =
      point == std::string::npos ? 0 : std::atoll(changed.substr(point + 1).c_str());
  for (;;) {
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    if (now.tv_sec > seconds || (now.tv_sec == seconds && now.tv_nsec > nanoseconds)) return;
    ::usleep(500);
  }
}

bool holds(const FolderFiles& files, std::string_view name, const std::string& bytes) {
  const StoredFile* file = fileNamed(files, name);
  return file != nullptr && file->bytes == bytes;
}

// The runs in one folder, each checked against what the folder told before it. Between two runs
// the last finished document is followed here, so that a folder that tells another one after a
// run that did not finish is caught, whatever the next run makes of it.
class Runs {
 public:
  explicit Runs(fs::path folder) : folder_(std::move(folder)) {
    const Standing standing = standingOf(filesOf(folder_));
    documentKnown_ = standing.documentKnown;
    lastFinished_ = standing.lastFinished;
  }

  // The user puts the backup back as VESTIBAR.DOC. Where the last finished document is a backup
  // that an unfinished run made, its mark saw it become VESTIBAR.SIK, and the folder must tell
  // that it is the finished document; otherwise the user has chosen the document.
  void putBackupBack(bool byLink) {
    const FolderFiles before = filesOf(folder_);
    const StoredFile* backup = fileNamed(before, kBackupName);
    if (backup == nullptr) return;
    const bool madeUnfinished = !backupMadeUnfinished_.empty() &&
                                backup->facts.identity == backupMadeUnfinished_ &&
                                lastFinished_ == backup->bytes;
    std::error_code error;
    if (byLink) {
      fs::remove(folder_ / kDocumentName, error);
      fs::create_hard_link(folder_ / kBackupName, folder_ / kDocumentName, error);
    } else {
      fs::rename(folder_ / kBackupName, folder_ / kDocumentName, error);
    }
    if (error) broken("cannot put VESTIBAR.SIK back");
    const Standing standing = standingOf(filesOf(folder_));
    if (madeUnfinished && (!standing.documentKnown || standing.lastFinished != lastFinished_)) {
      finding(
          "after the backup it made was put back, the folder does not tell that it is the "
          "last finished document");
    }
    documentKnown_ = standing.documentKnown;
    lastFinished_ = standing.lastFinished;
  }

  // The user replaces the logs. A log written over a complete working copy, as cp writes over a
  // file, is the user's: the copy was noted complete, and the file has changed since.
  void repair(const std::function<void()>& replaceLogs) {
    const FolderFiles before = filesOf(folder_);
    const StoredFile* copy = fileNamed(before, kVoiceCopyName);
    const StoredFile* voiceMail = fileNamed(before, kVoiceMailName);
    const bool completeCopy = copy != nullptr && voiceMail != nullptr && !copy->bytes.empty() &&
                              copy->bytes == voiceMail->bytes &&
                              MarkText(before).namesAsThisFile(kVoiceCopyName, before);
    if (completeCopy) waitPast(copy->facts.changed);
    replaceLogs();
    const FolderFiles after = filesOf(folder_);
    const StoredFile* now = fileNamed(after, kVoiceCopyName);
    if (completeCopy && now != nullptr && now->facts.identity == copy->facts.identity &&
        now->facts.changed != copy->facts.changed &&
        MarkText(after).namesAsThisFile(kVoiceCopyName, after)) {
      finding("KESTAL.LOG written over the complete working copy is still taken for the copy");
    }
  }

  // Every file made anew with its bytes, as a copy of the folder has them: the mark names none
  // of them as the very file any more. The last finished document stays what it was, or the
  // folder can no longer tell it.
  void copyFolder() {
    for (const auto& [name, file] : filesOf(folder_)) {
      std::error_code error;
      fs::remove(folder_ / name, error);
      writeFile(folder_ / name, file.bytes);
    }
    const Standing standing = standingOf(filesOf(folder_));
    if (standing.documentKnown && standing.lastFinished != lastFinished_) {
      finding("the copied folder tells another last finished document");
    }
    documentKnown_ = standing.documentKnown;
  }

  void run(const Disturbance& disturbance) {
    ++number_;
    const FolderFiles before = filesOf(folder_);
    const Standing standing = standingOf(before);
    if (standing.refusals.empty() && !documentKnown_) {
      finding("the folder that could not tell its last finished document can tell now");
    }
    const Outcome outcome = runOnce(folder_, disturbance);
    const FolderFiles after = filesOf(folder_);
    if (std::getenv("VESTIBAR_FUZZ_TRACE") != nullptr) trace(standing, disturbance, outcome, after);

    checkStatusAndReport(outcome, disturbance);
    for (const auto& [name, bytes] : standing.userLogs) {
      if (!bytes.empty() && !holds(after, name, bytes)) finding(name + " was changed");
    }
    if (!standing.refusals.empty()) {
      // A keyboard break may come first, as the refusal in a folder without logs shows what is
      // missing, with its pauses, before it stops.
      if (outcome.status != vestibar::kExitFailure && outcome.status != vestibar::kExitBreak &&
          !outcome.killed) {
        finding("ended with status " + std::to_string(outcome.status) +
                " where it must refuse: " + standing.refusals.front());
      }
      if (!unchangedApartFromEmptyLogs(before, after)) {
        finding("refused (" + standing.refusals.front() + ") and changed the folder");
      }
      return;
    }
    if (outcome.status == vestibar::kExitDone) {
      checkFinished(standing, cleanRuns_.of(standing.userLogs), after, outcome);
      lastFinished_ = fileNamed(after, kDocumentName)->bytes;
      backupMadeUnfinished_.clear();
      return;
    }
    // The run kept the finished document as the backup: renamed, or the second name dropped.
    const StoredFile* document = fileNamed(before, kDocumentName);
    const StoredFile* backup = fileNamed(after, kBackupName);
    if (document != nullptr && !document->bytes.empty() && !standing.documentIsLeftover &&
        backup != nullptr && backup->facts.identity == document->facts.identity) {
      backupMadeUnfinished_ = backup->facts.identity;
    }
    if (!disturbance.any()) {
      const CleanRun& clean = cleanRuns_.of(standing.userLogs);
      if (clean.outcome.status == vestibar::kExitDone) {
        finding("failed where a clean folder of its logs converts: " + outcome.report);
      }
      if (outcome.report != clean.outcome.report) {
        finding("reported " + outcome.report + " where a clean folder reports " +
                clean.outcome.report);
      }
    }
    // A run that ended after it deleted its mark had nothing left to do but make the mark's
    // going durable and say "Ready.": its document is the last finished one.
    const CleanRun& clean = cleanRuns_.of(standing.userLogs);
    if (fileNamed(after, kMarkName) == nullptr && clean.outcome.status == vestibar::kExitDone &&
        clean.document && holds(after, kDocumentName, *clean.document)) {
      lastFinished_ = clean.document;
      backupMadeUnfinished_.clear();
    }
    checkNothingLost(after);
  }

 private:
  [[noreturn]] void finding(const std::string& what) const {
    broken("run " + std::to_string(number_) + ": " + what);
  }

  // For reading a kept input: fuzz/run.sh's build, VESTIBAR_FUZZ_TRACE=1 and the input.
  void trace(const Standing& standing, const Disturbance& disturbance, const Outcome& outcome,
             const FolderFiles& after) const {
    std::string line = "run " + std::to_string(number_) + ":";
    if (disturbance.breakAtPause != 0) line += " break at pause 1;";
    if (disturbance.breakAtCheck != 0) {
      line += " break at check " + std::to_string(disturbance.breakAtCheck) + ";";
    }
    if (disturbance.fileSizeLimit != 0) {
      line += " files up to " + std::to_string(disturbance.fileSizeLimit) + " bytes;";
    }
    if (disturbance.troubleAtChange != 0) {
      line += (disturbance.dieAtChange ? " dies at change " : " fails at change ") +
              std::to_string(disturbance.troubleAtChange) + ";";
    }
    for (const std::string& refusal : standing.refusals) line += " must refuse: " + refusal + ";";
    line +=
        outcome.killed ? " killed; left" : " status " + std::to_string(outcome.status) + "; left";
    for (const auto& [name, file] : after) {
      line += " " + name + " (" + std::to_string(file.bytes.size()) + ")";
    }
    for (const auto& [name, file] : after) {
      line += "\n  " + name + " " + file.facts.identity + " changed " + file.facts.changed;
    }
    if (const StoredFile* mark = fileNamed(after, kMarkName)) line += "\n" + mark->bytes;
    std::fprintf(stderr, "%s\n%s", line.c_str(), outcome.report.c_str());
  }

  void checkStatusAndReport(const Outcome& outcome, const Disturbance& disturbance) const {
    if (outcome.status == vestibar::kExitDone || outcome.killed) return;
    if (outcome.status != vestibar::kExitFailure &&
        !(outcome.status == vestibar::kExitBreak && disturbance.breaks())) {
      finding("exit status " + std::to_string(outcome.status));
    }
    const std::string& report = outcome.report;
    if (report.empty() || report.find('\n') != report.size() - 1) {
      finding("the report is not one line: " + report);
    }
  }

  // The clean document, the last finished one before it kept as the backup, the logs, and
  // nothing else; a word to the user exactly when an unfinished run's document was dropped, and
  // when no log was found.
  void checkFinished(const Standing& standing, const CleanRun& clean, const FolderFiles& after,
                     const Outcome& outcome) const {
    if (clean.outcome.status != vestibar::kExitDone) {
      finding("converted where a clean folder of its logs fails: " + clean.outcome.report);
    }
    if (!clean.document || !holds(after, kDocumentName, *clean.document)) {
      finding("VESTIBAR.DOC is not the document that a clean folder of its logs gives");
    }
    if (lastFinished_ ? !holds(after, kBackupName, *lastFinished_)
                      : fileNamed(after, kBackupName) != nullptr) {
      finding("VESTIBAR.SIK is not the last finished document before the run");
    }
    std::vector<std::string> expected = {std::string(kDocumentName)};
    if (lastFinished_) expected.emplace_back(kBackupName);
    for (const auto& [name, bytes] : standing.userLogs) {
      if (!bytes.empty()) expected.push_back(name);
    }
    std::vector<std::string> names;
    for (const auto& entry : after) names.push_back(entry.first);
    std::sort(expected.begin(), expected.end());
    if (names != expected) {
      std::string left;
      for (const std::string& name : names) left += " " + name;
      finding("a finished run left" + left);
    }
    const std::string notice = !standing.documentIsLeftover ? ""
                               : standing.backupStands      ? kLeftoverNotice
                                                            : kLeftoverWithoutBackupNotice;
    if (outcome.report != notice + noLogNotice(standing.userLogs, folder_)) {
      finding("a finished run reported: " + outcome.report);
    }
  }

  // A run that did not finish: the last finished document stands whole, and the folder tells
  // the next run which one it is, without a reason to refuse.
  void checkNothingLost(const FolderFiles& after) const {
    if (lastFinished_ && !holds(after, kDocumentName, *lastFinished_) &&
        !holds(after, kBackupName, *lastFinished_)) {
      finding("the last finished document is neither in VESTIBAR.DOC nor in VESTIBAR.SIK");
    }
    const Standing left = standingOf(after);
    if (!left.refusals.empty()) {
      finding("left a folder in which the next run must refuse: " + left.refusals.front());
    }
    if (!left.documentKnown || left.lastFinished != lastFinished_) {
      finding("left a folder that tells another last finished document");
    }
  }

  fs::path folder_;
  int number_ = 0;
  // The identity of VESTIBAR.SIK where a run that did not finish made it of the last finished
  // document, and no run has finished since.
  std::string backupMadeUnfinished_;
  bool documentKnown_ = true;
  std::optional<std::string> lastFinished_;
  CleanRuns cleanRuns_;
};

struct Options {
  std::uint8_t flags = 0;
  std::uint8_t more = 0;
  int firstBreak = 0;
  rlim_t fileSizeLimit = 0;
  int middleBreak = 0;
  std::uint8_t changeTrouble = 0;
};

// Each named part as a file of the folder: an empty part as an empty file or none.
void place(const fs::path& folder, const std::vector<std::string>& names,
           const std::vector<std::string_view>& parts, std::size_t& next, bool emptyIsAFile,
           bool anew) {
  for (const std::string& name : names) {
    if (next >= parts.size()) return;
    const std::string_view part = parts[next++];
    std::error_code ignored;
    if (anew || (part.empty() && !emptyIsAFile)) fs::remove(folder / name, ignored);
    if (!part.empty() || emptyIsAFile) writeFile(folder / name, part);
  }
}

}  // namespace

// The helper process of the limited runs is forked while the fuzzer is still small.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ChildRuns::instance();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  Options options;
  options.flags = data[0];
  std::size_t offset = 1;
  if ((options.flags & kMoreOptions) != 0) {
    const auto byteAt = [&](std::size_t at) -> std::uint8_t { return at < size ? data[at] : 0; };
    options.more = byteAt(1);
    options.firstBreak = byteAt(2);
    options.fileSizeLimit = byteAt(3) + 256u * byteAt(4);
    options.middleBreak = byteAt(5);
    std::size_t optionBytes = kOptionBytes;
    if ((options.more & kTroubleAtChange) != 0) options.changeTrouble = byteAt(optionBytes++ + 1);
    offset = std::min(size, 1 + optionBytes);
  }
  const std::vector<std::string_view> parts =
      splitParts(std::string_view(reinterpret_cast<const char*>(data) + offset, size - offset));
  const bool emptyIsAFile = (options.flags & kEmptyPartIsAFile) != 0;

  std::vector<std::string> logs;
  if ((options.flags & kVersion3) != 0) {
    logs = {"VORNVM.LOG", "VORNIN.LOG", "VORNOUT.LOG"};
    if ((options.flags & kBothGenerations) != 0)
      logs.insert(logs.end(), {"KESTAL.LOG", "VORN.LOG"});
  } else {
    logs = {"KESTAL.LOG", "VORN.LOG"};
  }
  std::vector<std::string> others;
  if ((options.flags & kPreviousDocument) != 0) others.emplace_back(kDocumentName);
  if ((options.flags & kPreviousBackup) != 0) others.emplace_back(kBackupName);
  if ((options.more & kLeftoverWorkFile) != 0) others.emplace_back(kWorkFileName);

  const fs::path folder = baseFolder() / "run";
  freshFolder(folder);
  std::size_t next = 0;
  place(folder, logs, parts, next, emptyIsAFile, false);
  place(folder, others, parts, next, emptyIsAFile, false);
  std::error_code error;
  if ((options.more & kDocumentIsBackup) != 0 && fs::exists(folder / kBackupName, error)) {
    fs::remove(folder / kDocumentName, error);
    fs::create_hard_link(folder / kBackupName, folder / kDocumentName, error);
    if (error) broken("cannot link VESTIBAR.DOC");
  }
  // The mark comes last, so that it can name the files as they stand.
  if ((options.flags & kLeftoverMark) != 0 && next < parts.size()) {
    const std::string_view mark = parts[next++];
    if (!mark.empty() || emptyIsAFile) writeFile(folder / kMarkName, withFacts(mark, folder));
  }

  Runs runs(folder);
  Disturbance first;
  if ((options.flags & kBreakAtFirstPause) != 0) first.breakAtPause = 1;
  first.breakAtCheck = options.firstBreak;
  first.fileSizeLimit = options.fileSizeLimit;
  first.troubleAtChange = options.changeTrouble & 127;
  first.dieAtChange = (options.changeTrouble & kDieAtChange) != 0;
  runs.run(first);
  if (options.middleBreak != 0) {
    Disturbance middle;
    middle.breakAtCheck = options.middleBreak;
    runs.run(middle);
  }
  if ((options.more & kRepair) != 0) {
    runs.repair(
        [&] { place(folder, logs, parts, next, emptyIsAFile, (options.more & kRepairAnew) != 0); });
  }
  if ((options.more & kBackupPutBack) != 0)
    runs.putBackupBack((options.more & kPutBackByLink) != 0);
  if ((options.more & kFolderCopied) != 0) runs.copyFolder();
  runs.run({});
  fs::remove_all(folder, error);
  return 0;
}
