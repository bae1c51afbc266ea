#pragma once

// The checks of the whole-run fuzz target: the runs in one folder, each checked against what the
// folder told before it (folder_account.h) and against a run in a clean folder of the same logs.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "fuzz/folder_account.h"
#include "fuzz/fuzz_checks.h"
#include "fuzz/program_runs.h"
#include "run/program.h"
#include "run/test_run_notices.h"

namespace vestibar::fuzz {

using testing::kLeftoverNotice;
using testing::kLeftoverWithoutBackupNotice;

using Logs = std::map<std::string, std::string, std::less<>>;

// What a finished run says where none of the logs has content: that it found none in the folder.
inline std::string noLogNotice(const Logs& logs, const fs::path& folder) {
  for (const auto& entry : logs) {
    if (!entry.second.empty()) return "";
  }
  return "vestibar: no log was found in " + shownFolder(folder) +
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
    if (clean.outcome.status == kExitDone && clean.outcome.report != noLogNotice(logs, folder)) {
      broken("a run in a clean folder reported: " + clean.outcome.report);
    }
    return runs_.emplace(logs, std::move(clean)).first->second;
  }

 private:
  std::map<Logs, CleanRun> runs_;
};

inline bool holds(const FolderFiles& files, std::string_view name, const std::string& bytes) {
  const StoredFile* file = fileNamed(files, name);
  return file != nullptr && file->bytes == bytes;
}

// Drives the runs in one folder, and what the user does there between them, and checks each run
// against what the folder told before it. Between two runs the last finished document is followed
// here, so that a folder that tells another one after a run that did not finish is caught,
// whatever the next run makes of it.
class FolderRunChecker {
 public:
  explicit FolderRunChecker(fs::path folder) : folder_(std::move(folder)) {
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
    const bool madeUnfinished = backupMadeUnfinished_.isKnown() &&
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

  // The user replaces the logs. A log written over a working copy, as cp writes over a file,
  // keeps the copy's identity; it is the user's all the same where its bytes are not the
  // beginning of what a run writes there.
  void repair(const std::function<void()>& replaceLogs) {
    const FolderFiles before = filesOf(folder_);
    const StoredFile* copy = fileNamed(before, kVoiceCopyName);
    replaceLogs();
    const FolderFiles after = filesOf(folder_);
    const StoredFile* now = fileNamed(after, kVoiceCopyName);
    if (copy == nullptr || now == nullptr || now->facts.identity != copy->facts.identity ||
        now->bytes == copy->bytes || !standingOf(after).version3) {
      return;
    }
    const std::string written = workingCopyOf(after, kVoiceCopyName);
    const bool begins = now->bytes.size() <= written.size() &&
                        written.compare(0, now->bytes.size(), now->bytes) == 0;
    if (!begins && !standingOf(after).userLogs.contains(kVoiceCopyName)) {
      finding("KESTAL.LOG written over the working copy is still taken for the copy");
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

    checkStatusAndReport(outcome, disturbance, before, after);
    for (const auto& [name, bytes] : standing.userLogs) {
      if (!bytes.empty() && !holds(after, name, bytes)) finding(name + " was changed");
    }
    for (const std::string& name : standing.keptAside) {
      if (!holds(after, name, fileNamed(before, name)->bytes)) finding(name + " was not kept");
    }
    if (!standing.refusals.empty()) {
      // A keyboard break may come first, as the refusal in a folder without logs shows what is
      // missing, with its pauses, before it stops.
      if (outcome.status != kExitFailure && outcome.status != kExitBreak && !outcome.killed) {
        finding("ended with status " + std::to_string(outcome.status) +
                " where it must refuse: " + standing.refusals.front());
      }
      if (!unchangedApartFromEmptyLogs(before, after)) {
        finding("refused (" + standing.refusals.front() + ") and changed the folder");
      }
      return;
    }
    if (outcome.status == kExitDone) {
      checkFinished(standing, cleanRuns_.of(standing.userLogs), after, outcome);
      lastFinished_ = fileNamed(after, kDocumentName)->bytes;
      backupMadeUnfinished_ = FileIdentity();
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
      if (clean.outcome.status == kExitDone) {
        finding("failed where a clean folder of its logs converts: " + outcome.report);
      }
      // The line that says where the last finished document is tells of each folder's own.
      if (firstLineOf(outcome.report) != firstLineOf(clean.outcome.report)) {
        finding("reported " + outcome.report + " where a clean folder reports " +
                clean.outcome.report);
      }
    }
    // A run writes its document's header last, once the rest is on the disk: a run that ended
    // after that had finished its document, which is the last finished one.
    const CleanRun& clean = cleanRuns_.of(standing.userLogs);
    if (clean.outcome.status == kExitDone && clean.document &&
        holds(after, kDocumentName, *clean.document)) {
      lastFinished_ = clean.document;
      backupMadeUnfinished_ = FileIdentity();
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
      line += "\n  " + name + " " + file.facts.identity.text() + " changed " + file.facts.changed;
    }
    if (const StoredFile* mark = fileNamed(after, kMarkName)) line += "\n" + mark->bytes;
    std::fprintf(stderr, "%s\n%s", line.c_str(), outcome.report.c_str());
  }

  static std::string firstLineOf(const std::string& report) {
    return report.substr(0, report.find('\n') + 1);
  }

  // A failed or stopped run reports in one line, and then says in another where the last
  // finished document is, as the folder it left shows: VESTIBAR.DOC where that is finished, else
  // VESTIBAR.SIK, and that the next run recovers where it left its mark.
  void checkStatusAndReport(const Outcome& outcome, const Disturbance& disturbance,
                            const FolderFiles& before, const FolderFiles& after) const {
    if (outcome.status == kExitDone || outcome.killed) return;
    if (outcome.status != kExitFailure && !(outcome.status == kExitBreak && disturbance.breaks())) {
      finding("exit status " + std::to_string(outcome.status));
    }
    const std::string& report = outcome.report;
    const std::size_t end = report.find('\n');
    if (report.empty() || end == std::string::npos || !report.ends_with('\n')) {
      finding("the report is not whole lines: " + report);
    }
    const std::string rest = report.substr(end + 1);
    if (rest.empty()) return;
    const auto finished = [&](std::string_view name) {
      const StoredFile* file = fileNamed(after, name);
      return file != nullptr && looksFinished(file->bytes);
    };
    // The run changed the folder where a mark of its own stands, and did not where the folder is
    // as it was; in between (a mark made and gone again, leftovers deleted) it may say either.
    const StoredFile* markBefore = fileNamed(before, kMarkName);
    const StoredFile* markAfter = fileNamed(after, kMarkName);
    const bool marked = markAfter != nullptr &&
                        (markBefore == nullptr || markBefore->bytes != markAfter->bytes ||
                         markBefore->facts.identity != markAfter->facts.identity);
    const bool unchanged = unchangedApartFromEmptyLogs(before, after);
    const std::string recovers = "; the next vestibar run in this folder recovers from this one\n";
    const auto expectedFor = [&](bool changed) {
      if (finished(kDocumentName) || finished(kBackupName)) {
        return "vestibar: " +
               std::string(finished(kDocumentName) ? kDocumentName : kBackupName) +
               " holds the last finished document" + (changed ? recovers : ", as before this run\n");
      }
      return changed ? "vestibar: there is no finished document in this folder yet" + recovers
                     : std::string();
    };
    if (!marked && !unchanged && (rest == expectedFor(true) || rest == expectedFor(false))) return;
    const std::string expected = expectedFor(marked);
    if (rest != expected) finding("the report ends with " + rest + " where the folder shows " + expected);
  }

  // The clean document, the last finished one before it kept as the backup, the logs, and
  // nothing else; a word to the user exactly when an unfinished run's document was dropped, and
  // when no log was found.
  void checkFinished(const Standing& standing, const CleanRun& clean, const FolderFiles& after,
                     const Outcome& outcome) const {
    if (clean.outcome.status != kExitDone) {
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
    std::string keptNotices;
    for (const std::string& name : standing.keptAside) {
      expected.push_back(name);
      keptNotices += "vestibar: " + name +
                     ": a vestibar run set a file aside under this name to delete it, but this is "
                     "another file (a copy of the folder, or a file that another program put "
                     "there?), so it was left as it stands; if it is no file of yours, delete it\n";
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
    if (outcome.report != notice + keptNotices + noLogNotice(standing.userLogs, folder_)) {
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
    // A run stopped once it had finished the document of a folder without logs leaves what a
    // finished one leaves there: a finished document that the next run keeps, refusing.
    const bool finishedWithoutLogs =
        left.refusals.size() == 1 && left.refusals.front() == kNoLogsRefusal &&
        lastFinished_ && holds(after, kDocumentName, *lastFinished_);
    if (!left.refusals.empty() && !finishedWithoutLogs) {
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
  FileIdentity backupMadeUnfinished_;
  bool documentKnown_ = true;
  std::optional<std::string> lastFinished_;
  CleanRuns cleanRuns_;
};

}  // namespace vestibar::fuzz
