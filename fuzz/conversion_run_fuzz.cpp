// Fuzzes whole runs, runProgram, in a temporary folder made from the input, and the runs that
// follow in that folder. The input (fuzz/conversion_run_input.h) says what the folder holds and
// how the runs go; this file makes the folder and drives the runs, which fuzz/program_runs.h
// carries out and fuzz/folder_run_checker.h checks.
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

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "fuzz/conversion_run_input.h"
#include "fuzz/folder_account.h"
#include "fuzz/folder_run_checker.h"
#include "fuzz/fuzz_checks.h"
#include "fuzz/program_runs.h"

namespace vestibar::fuzz {
namespace {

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

// The folder that the input describes, then its runs, each checked.
void fuzzRuns(const std::uint8_t* data, std::size_t size) {
  const Input input = decodeInput(data, size);
  const Options& options = input.options;
  const std::vector<std::string_view>& parts = input.parts;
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

  FolderRunChecker checker(folder);
  Disturbance first;
  if ((options.flags & kBreakAtFirstPause) != 0) first.breakAtPause = 1;
  first.breakAtCheck = options.firstBreak;
  first.fileSizeLimit = options.fileSizeLimit;
  first.troubleAtChange = options.changeTrouble & 127;
  first.dieAtChange = (options.changeTrouble & kDieAtChange) != 0;
  checker.run(first);
  if (options.middleBreak != 0) {
    Disturbance middle;
    middle.breakAtCheck = options.middleBreak;
    checker.run(middle);
  }
  if ((options.more & kRepair) != 0) {
    checker.repair(
        [&] { place(folder, logs, parts, next, emptyIsAFile, (options.more & kRepairAnew) != 0); });
  }
  if ((options.more & kBackupPutBack) != 0)
    checker.putBackupBack((options.more & kPutBackByLink) != 0);
  if ((options.more & kFolderCopied) != 0) checker.copyFolder();
  checker.run({});
  fs::remove_all(folder, error);
}

}  // namespace
}  // namespace vestibar::fuzz

// The helper process of the limited runs is forked while the fuzzer is still small.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vestibar::fuzz::ChildRuns::instance();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size != 0) vestibar::fuzz::fuzzRuns(data, size);
  return 0;
}
