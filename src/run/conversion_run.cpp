#include "run/conversion_run.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/fatal_error.h"
#include "logs/layout_a.h"
#include "logs/layout_b.h"
#include "run/disk_room.h"
#include "run/document_assembly.h"
#include "run/log_files.h"
#include "run/progress.h"
#include "run/run_mark.h"
#include "run/version3_logs.h"
#include "text/program_templates.h"

namespace vestibar {
namespace {

constexpr std::string_view kVersion3 = "3.00";
constexpr std::string_view kVersion2 = "2.23";
constexpr Slot kWorkingCopies[] = {Slot::kVoiceLog, Slot::kFaxLog};
constexpr Slot kVersion3Logs[] = {Slot::kVoiceMailLog, Slot::kFaxInLog, Slot::kFaxOutLog};

bool version3LogsHaveContent(const LogFiles& logs) {
  for (const Slot slot : kVersion3Logs) {
    if (logs.hasContent(slot)) return true;
  }
  return false;
}

[[noreturn]] void refuseMixedGenerations(std::string_view name) {
  throw FatalError(std::string(name) +
                   ": version 2.23 logs stand beside version 3 logs; move the version 2.23 "
                   "logs KESTAL.LOG and VORN.LOG to another folder first");
}

// The mark names a working copy, and another file stands under its name, or the file has changed
// since: a log the user copied in, the copy of a folder, or a power loss that kept the mark's
// word of it but not its bytes. Which of them cannot be told, so the run leaves it.
[[noreturn]] void refuseUnknownWorkingCopy(std::string_view name) {
  throw FatalError(std::string(name) +
                   ": VESTIBAR.RUN names a working copy of this name that a version 3 run did not "
                   "finish, but this is another file (a log copied in, or a copied folder) or one "
                   "that is not as that run left it (after a power loss, say); if it is a version "
                   "2.23 log of your own, move it to a folder of its own, otherwise delete it; "
                   "then run again. Nothing was changed");
}

// What the checks before the first change found, for the changes that follow.
struct Checked {
  // The room that the run's own leftovers hold, which it frees.
  std::uint64_t leftovers = 0;
  // Empty logs that go once every check has passed: version-3 logs, and version-2.23 logs under
  // their names in other letter case in a version-3 run.
  std::vector<Slot> emptyLogs;
  // The working copies that an unfinished run left, by identity.
  std::vector<std::pair<Slot, std::string>> leftoverCopies;
  // VESTIBAR.DOC as it stood.
  FileFacts document;
};

// A version-3 run makes its working copies under the version-2.23 names and deletes them at the
// end, so version-2.23 logs with content in the same folder would be lost: refuse instead. The
// working copies that an unfinished run left are known by the mark and are made anew; one that
// it had not finished counts as its own only while it holds the beginning of what the run writes
// there. A 2.23 log under its name in other letter case is a log of the user's too; an empty one
// is deleted, as empty logs are.
void checkWorkingCopyNames(const FileTable& files, LogFiles& logs, const RunMark& mark,
                           Checked& checked) {
  for (const Slot slot : kWorkingCopies) {
    if (files.shownName(slot) != FileTable::name(slot)) {
      logs.open(slot);
      if (logs.hasContent(slot)) refuseMixedGenerations(files.shownName(slot));
      checked.emptyLogs.push_back(slot);
      continue;
    }
    requireRegularOrAbsent(files.path(slot));
    const FileFacts copy = factsOf(files.path(slot));
    if (copy.kind == FileKind::kAbsent) continue;
    requireReplaceable(files.path(slot));
    if (copy.size == 0) {
      checked.leftoverCopies.emplace_back(slot, copy.identity);
      continue;
    }
    const RunMark::Left left = mark.leftover(slot, copy);
    if (left == RunMark::Left::kNotNamed) refuseMixedGenerations(FileTable::name(slot));
    // A copy that the mark noted complete and that is unchanged since is the run's own. One it
    // names unfinished, or one changed since it was noted (a power loss may keep the note but
    // not all of the copy's bytes), is told by its bytes.
    if (left != RunMark::Left::kThisFile || mark.isUnfinished(slot)) {
      if (!mark.namesThisIdentity(slot, copy)) refuseUnknownWorkingCopy(FileTable::name(slot));
      InputFile leftover(files.path(slot), copy.identity);
      if (!beginsWorkingCopy(files, logs, slot, leftover)) {
        refuseUnknownWorkingCopy(FileTable::name(slot));
      }
    }
    checked.leftovers += static_cast<std::uint64_t>(copy.size);
    checked.leftoverCopies.emplace_back(slot, copy.identity);
  }
}

// Working copies left by an unfinished version-3 run, with the version-3 logs gone since: read as
// version-2.23 logs they would give a wrong document, so the run stops and leaves them.
void refuseStaleWorkingCopies(const FileTable& files, const RunMark& mark) {
  for (const Slot slot : kWorkingCopies) {
    if (files.shownName(slot) != FileTable::name(slot)) continue;
    const FileFacts log = factsOf(files.path(slot));
    if (log.size == 0) continue;
    switch (mark.leftover(slot, log)) {
      case RunMark::Left::kNotNamed:
        break;
      case RunMark::Left::kThisFile:
        throw FatalError(std::string(FileTable::name(slot)) +
                         ": VESTIBAR.RUN names it as a working copy of a version 3 run that did "
                         "not finish, but the version 3 logs are gone; put VORNVM.LOG, VORNIN.LOG "
                         "and VORNOUT.LOG back, or move KESTAL.LOG and VORN.LOG, which are copies "
                         "of them, out of the folder; then run again. Nothing was changed");
      case RunMark::Left::kAnotherFile:
        refuseUnknownWorkingCopy(FileTable::name(slot));
    }
  }
}

// The mark names a VESTIBAR.DOC that a run did not finish, and another file with content
// stands there now, which is not the backup that run kept either: a copied folder, say. Whether
// it is a finished document cannot be told, and backing it up could put a half-written one over
// the last finished document in VESTIBAR.SIK.
void refuseUnknownDocument(const RunMark& mark, const FileFacts& document) {
  if (document.size == 0 ||
      mark.leftover(Slot::kDocument, document) != RunMark::Left::kAnotherFile ||
      mark.isKeptBackup(document)) {
    return;
  }
  throw FatalError(
      "VESTIBAR.DOC: VESTIBAR.RUN names a VESTIBAR.DOC that a run did not finish, but this is "
      "another file (a copied or restored folder?), so whether it is a finished document cannot "
      "be told; if it is one, keep it under another name; then delete VESTIBAR.DOC and run "
      "again. Nothing was changed");
}

// Whether the previous document becomes VESTIBAR.SIK by a rename, over what stands there.
bool goesOverTheBackup(const FileTable& files, const RunMark& mark, const FileFacts& document) {
  return document.size > 0 &&
         mark.leftover(Slot::kDocument, document) != RunMark::Left::kThisFile &&
         factsOf(files.backupPath()).identity != document.identity;
}

// Only a finished document takes the place of the backup: one that a run left unfinished, with
// its mark lost since (deleted, cut short, or never on the disk), would put its record lines over
// the last finished document.
void refuseUnfinishedOverTheBackup(const FileTable& files, const RunMark& mark,
                                   const FileFacts& document) {
  if (!goesOverTheBackup(files, mark, document) || factsOf(files.backupPath()).size == 0) return;
  InputFile previous(files.path(Slot::kDocument), document.identity);
  if (isFinishedDocument(previous)) return;
  throw FatalError(
      "VESTIBAR.DOC: is no finished document (it lacks the document's header, or its last "
      "paragraph is cut short; a run that did not finish?), and VESTIBAR.SIK, which holds the "
      "last finished document, would be replaced by it; if VESTIBAR.DOC is a file of your own, "
      "keep it under another name, otherwise delete it; then run again. Nothing was changed");
}

// Everything the run will read or write is looked at before its first change, so a file it
// cannot use stops the run with the folder as it was. The files it writes must be regular files
// of the folder or absent, and the user's to replace; the logs it only reads may be symbolic
// links to regular files.
Checked checkFilesBeforeChanging(const FileTable& files, LogFiles& logs, bool version3,
                                 const RunMark& mark) {
  Checked checked;
  for (const auto& path : {files.path(Slot::kDocument), files.backupPath(),
                           files.path(Slot::kWorkFile), files.markPath()}) {
    requireRegularOrAbsent(path);
    requireReplaceable(path);
  }
  checked.document = factsOf(files.path(Slot::kDocument));
  if (checked.document.kind != FileKind::kAbsent) checkWritable(files.path(Slot::kDocument));
  refuseUnknownDocument(mark, checked.document);
  refuseUnfinishedOverTheBackup(files, mark, checked.document);
  checked.leftovers = static_cast<std::uint64_t>(factsOf(files.path(Slot::kWorkFile)).size);
  if (mark.leftover(Slot::kDocument, checked.document) == RunMark::Left::kThisFile) {
    checked.leftovers += static_cast<std::uint64_t>(checked.document.size);
  }
  if (version3) {
    checkWorkingCopyNames(files, logs, mark, checked);
  } else {
    refuseStaleWorkingCopies(files, mark);
  }
  for (const Slot slot : kVersion3Logs) {
    if (!logs.hasContent(slot)) checked.emptyLogs.push_back(slot);
  }
  for (const Slot slot : checked.emptyLogs) requireReplaceable(files.path(slot));
  // An empty version-2.23 log goes once its Can't find has been shown.
  if (!version3) {
    for (const Slot slot : kWorkingCopies) requireReplaceable(files.path(slot));
  }
  return checked;
}

// Empty logs go, each only while it is the very empty file the checks saw. A version-2.23 log's
// name in other letter case gives way to the working copy's.
void dropEmptyLogs(FileTable& files, LogFiles& logs, const Checked& checked) {
  for (const Slot slot : checked.emptyLogs) {
    logs.settleMissing(slot);
    if (slot == Slot::kVoiceLog || slot == Slot::kFaxLog) {
      files.setFoundName(slot, std::string(FileTable::name(slot)));
    }
  }
}

// The screen of a log that is missing or empty; the busy colours are set with the voice log's
// message and stay for the fax log's.
void showMissingLog(const FileTable& files, Slot slot, Console& console, Keyboard& keyboard) {
  toStatusRow(console);
  if (slot == Slot::kVoiceLog) console.setColours(kBusyForeground, kBackground);
  reportMissingLog(console, keyboard, files.shownName(slot));
  eraseStatusRow(console);
  checkForBreak(keyboard);
}

// Whether a version-2.23 run has no log with content to read.
bool hasNoLog(const LogFiles& logs) {
  for (const Slot slot : kWorkingCopies) {
    if (logs.hasContent(slot)) return false;
  }
  return true;
}

// A run in a folder without logs (moved to an archive, or the wrong folder) would replace a
// finished document with an empty one, and a second such run would put that over the backup:
// it says what is missing, as always, and stops with both documents as they stand.
void refuseToReplaceWithNothing(const FileTable& files, const LogFiles& logs, const RunMark& mark,
                                Console& console, Keyboard& keyboard) {
  const FileFacts document = factsOf(files.path(Slot::kDocument));
  if (document.size == 0 || mark.leftover(Slot::kDocument, document) == RunMark::Left::kThisFile ||
      !hasNoLog(logs)) {
    return;
  }
  for (const Slot slot : kWorkingCopies) showMissingLog(files, slot, console, keyboard);
  console.setColours(kQuietForeground, kBackground);
  throw FatalError(shownFolder(files.folder()) +
                   ": no logs in this folder (KESTAL.LOG and VORN.LOG are missing or empty); "
                   "VESTIBAR.DOC was left as it stands");
}

// Working copies that an unfinished run left go first: a copy is not made where its log is
// missing, and the old one would be read in its place.
Version3Logs prepareWorkingCopies(const FileTable& files, LogFiles& logs, RunMark& mark,
                                  const Checked& checked, FileReleaser& releaser, Console& console,
                                  Keyboard& keyboard) {
  for (const auto& [slot, identity] : checked.leftoverCopies) {
    releaser.hold(files.path(slot));
    if (removeIfStill(files.path(slot), identity) == Removal::kChanged) {
      failReplacedWhileRunning(std::string(FileTable::name(slot)));
    }
  }
  releaser.release();
  for (const Slot slot : kWorkingCopies) logs.forget(slot);
  return prepareVersion3Logs(files, logs, mark, console, keyboard);
}

// Keeps the previous finished document as VESTIBAR.SIK in one step, a rename, so that the backup
// is never half-written and needs no room on the disk; where VESTIBAR.SIK is that very file
// already (a second name of it), dropping the name VESTIBAR.DOC keeps it. An empty document, or
// one that a run before left unfinished, is no finished document: it goes, and VESTIBAR.SIK stays
// as it stands. Then the new VESTIBAR.DOC is made, with the permission bits of the one it
// follows, and named in the mark before anything is written into it. So the new document never
// holds a byte of an older one, and nothing is written through another name. The previous
// document must still be the file that the checks looked at.
std::unique_ptr<OutputFile> startDocument(const FileTable& files, RunMark& mark,
                                          const FileFacts& checked, ConversionResult& result) {
  const std::filesystem::path document = files.path(Slot::kDocument);
  const std::filesystem::path backup = files.backupPath();
  const FileFacts previous = factsOf(document);
  if (previous.identity != checked.identity || previous.size != checked.size ||
      previous.changed != checked.changed) {
    failReplacedWhileRunning(std::string(FileTable::name(Slot::kDocument)));
  }
  OutputFile::Options options;
  options.start = OutputFile::Start::kNothingThere;
  if (previous.kind != FileKind::kAbsent) {
    options.permissions = previous.permissions;
    const bool leftover = mark.leftover(Slot::kDocument, previous) == RunMark::Left::kThisFile;
    if (previous.size == 0 || leftover) {
      result.leftoverDocument = leftover && previous.size > 0;
      result.releaser->hold(document);
      removeFile(document);
    } else if (factsOf(backup).identity == previous.identity) {
      // Noted before the name goes, as for a rename: the backup, put back by hand after a run
      // that did not finish, is then a finished document, even where a later run named its own
      // VESTIBAR.DOC in the mark.
      mark.noteBackup(previous);
      removeFile(document);
    } else {
      mark.noteBackup(previous);
      result.releaser->hold(backup);
      renameFile(document, backup);
    }
    result.releaser->release();
  }
  result.backupKept = fileExists(backup);
  auto file = std::make_unique<OutputFile>(document, options);
  const FileFacts made = file->facts();
  mark.add(Slot::kDocument, made);
  result.documentIdentity = made.identity;
  return file;
}

// Failures in a version-3 run name the user's own logs: the voice-mail log for the voice log's
// working copy, and the fax log each merged record came from.
RecordNaming namingOf(const FileTable& files, Slot slot,
                      const std::optional<Version3Logs>& version3Logs) {
  if (!version3Logs) return RecordNaming(files.shownName(slot));
  if (slot == Slot::kVoiceLog) {
    return RecordNaming::copyOf(files.shownName(Slot::kVoiceMailLog), FileTable::name(slot));
  }
  return RecordNaming::mergeOf(files.shownName(Slot::kFaxInLog), version3Logs->faxInRecords,
                               files.shownName(Slot::kFaxOutLog), FileTable::name(slot));
}

using LogReader = void (*)(ByteSource&, ByteSink&, LineTemplate, const RecordNaming&);

// The log a reader takes: in a version-3 run the working copy, opened again only while it is the
// very file the run made; otherwise the user's log as it was opened. Null for a log that is
// missing or empty.
InputFile* logToRead(const FileTable& files, LogFiles& logs, Slot slot,
                     const std::optional<Version3Logs>& version3Logs,
                     std::unique_ptr<InputFile>& workingCopy) {
  if (!version3Logs) return logs.hasContent(slot) ? &logs.fromStart(slot) : nullptr;
  const std::string& made = version3Logs->copyIn(slot);
  if (made.empty()) return nullptr;
  workingCopy = std::make_unique<InputFile>(files.path(slot), made);
  if (workingCopy->sizeWhenOpened() == 0) return nullptr;
  return workingCopy.get();
}

// The busy colours are set with the voice log's message and stay for the fax log's.
void convertLog(const FileTable& files, LogFiles& logs, Slot slot, LogReader reader,
                const std::optional<Version3Logs>& version3Logs, OutputFile& document,
                Console& console, Keyboard& keyboard) {
  std::unique_ptr<InputFile> workingCopy;
  InputFile* const log = logToRead(files, logs, slot, version3Logs, workingCopy);
  if (log == nullptr) {
    showMissingLog(files, slot, console, keyboard);
    logs.settleMissing(slot);
    return;
  }
  toStatusRow(console);
  if (slot == Slot::kVoiceLog) console.setColours(kBusyForeground, kBackground);
  reportProcessing(console, files.shownName(slot));
  reader(*log, document, recordTemplate, namingOf(files, slot, version3Logs));
  if (workingCopy) workingCopy->close();
  eraseStatusRow(console);
  checkForBreak(keyboard);
}

// Once both logs are read, the working copies have served: they go now, each while it is the
// very file the run made, so that their room is freed beside the sort rather than at the end.
void removeWorkingCopies(const FileTable& files, const Version3Logs& version3Logs,
                         FileReleaser& releaser) {
  for (const Slot slot : kWorkingCopies) {
    const std::string& made = version3Logs.copyIn(slot);
    if (made.empty()) continue;
    releaser.hold(files.path(slot));
    removeIfStill(files.path(slot), made);
  }
  releaser.release();
}

}  // namespace

ConversionResult runConversion(FileTable& files, RunMark& mark, Console& console,
                               Keyboard& keyboard) {
  ConversionResult result;
  checkFolderWritable(files.folder());
  result.logs = std::make_unique<LogFiles>(files);
  LogFiles& logs = *result.logs;
  const bool version3 = version3LogsHaveContent(logs);
  result.logVersion = version3 ? kVersion3 : kVersion2;
  if (!version3) {
    for (const Slot slot : kWorkingCopies) logs.open(slot);
  }
  const Checked checked = checkFilesBeforeChanging(files, logs, version3, mark);
  if (!version3) refuseToReplaceWithNothing(files, logs, mark, console, keyboard);
  result.foundNoLog = !version3 && hasNoLog(logs);
  checkDiskRoom(files, logs, version3, checked.leftovers);
  checkForBreak(keyboard);

  dropEmptyLogs(files, logs, checked);
  mark.begin();
  std::optional<Version3Logs> version3Logs;
  if (version3) {
    version3Logs =
        prepareWorkingCopies(files, logs, mark, checked, *result.releaser, console, keyboard);
  }
  result.document = startDocument(files, mark, checked.document, result);
  checkForBreak(keyboard);

  OutputFile& document = *result.document;
  convertLog(files, logs, Slot::kVoiceLog, version3 ? readLayoutB : readLayoutA, version3Logs,
             document, console, keyboard);
  convertLog(files, logs, Slot::kFaxLog, readLayoutB, version3Logs, document, console, keyboard);
  if (version3Logs) removeWorkingCopies(files, *version3Logs, *result.releaser);
  // The sort reads the record lines from the file, opened again by its name.
  document.flush();
  return result;
}

}  // namespace vestibar
