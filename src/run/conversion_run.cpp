#include "run/conversion_run.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/fatal_error.h"
#include "logs/layout_a.h"
#include "logs/layout_b.h"
#include "run/disk_room.h"
#include "run/log_files.h"
#include "run/preflight.h"
#include "run/progress.h"
#include "run/run_mark.h"
#include "run/version3_logs.h"
#include "text/program_templates.h"

namespace vestibar {
namespace {

constexpr Slot kWorkingCopies[] = {Slot::kVoiceLog, Slot::kFaxLog};
constexpr Slot kVersion3Logs[] = {Slot::kVoiceMailLog, Slot::kFaxInLog, Slot::kFaxOutLog};

// "3.00" where any version-3 log has content, "2.23" otherwise.
Generation generationOf(const LogFiles& logs) {
  for (const Slot slot : kVersion3Logs) {
    if (logs.hasContent(slot)) return Generation::k300;
  }
  return Generation::k223;
}

// Deletes a file that the checks found, only while it is still the file they saw.
void removeLeftover(const std::filesystem::path& path, const FileFacts& seen) {
  if (removeIfStill(path, seen) == Removal::kChanged) failReplacedWhileRunning(displayName(path));
}

// What earlier runs left and this one deletes before its mark: what they set aside to delete,
// the empty logs (each only while it is the very empty file the checks saw; a version-2.23
// log's name in other letter case gives way to the working copy's), and VESTIBAR.TMP, whose name
// the mark takes next.
void dropLeftovers(RunContext& run, const Checked& checked, ConversionResult& result) {
  result.keptAside = removeLeftOverTrash(run.files.folder());
  for (const Slot slot : checked.emptyLogs) {
    run.logs->settleMissing(slot);
    if (slot == Slot::kVoiceLog || slot == Slot::kFaxLog) {
      run.files.setFoundName(slot, std::string(FileTable::name(slot)));
    }
  }
  if (checked.leftoverWorkFile.kind != FileKind::kAbsent) {
    removeLeftover(run.files.path(Slot::kWorkFile), checked.leftoverWorkFile);
  }
}

// Working copies that an unfinished run left go first: a copy is not made where its log is
// missing, and the old one would be read in its place.
Version3Logs prepareWorkingCopies(RunContext& run, const Checked& checked) {
  for (const auto& [slot, copy] : checked.leftoverCopies) {
    removeLeftover(run.files.path(slot), copy);
  }
  for (const Slot slot : kWorkingCopies) run.logs->forget(slot);
  return prepareVersion3Logs(run.files, *run.logs, run.mark, run.console, run.keyboard);
}

// Keeps the previous finished document as VESTIBAR.SIK in one step, a rename, so that the backup
// is never half-written and needs no room on the disk; where VESTIBAR.SIK is that very file
// already (a second name of it), dropping the name VESTIBAR.DOC keeps it. An empty document, or
// one that a run before left unfinished, is no finished document: it goes, and VESTIBAR.SIK stays
// as it stands. Then the new VESTIBAR.DOC is made, with the permission bits of the one it
// follows, and named in the mark before anything is written into it. So the new document never
// holds a byte of an older one, and nothing is written through another name. The previous
// document must still be the file that the checks looked at, unchanged.
std::unique_ptr<OutputFile> startDocument(RunContext& run, const Checked& checked,
                                          ConversionResult& result) {
  const std::filesystem::path document = run.files.path(Slot::kDocument);
  const std::filesystem::path backup = run.files.backupPath();
  RunMark& mark = run.mark;
  const FileFacts previous = factsOf(document);
  if (previous.kind != checked.document.kind ||
      (previous.kind != FileKind::kAbsent && !isAsLeft(checked.document, previous))) {
    failReplacedWhileRunning(std::string(FileTable::name(Slot::kDocument)));
  }
  OutputFile::Options options;
  options.withheld = checked.withheld;
  if (previous.kind != FileKind::kAbsent) {
    options.permissions = previous.permissions;
    if (previous.size == 0 || checked.documentIsLeftover) {
      result.leftoverDocument = checked.documentIsLeftover;
      removeLeftover(document, previous);
    } else if (factsOf(backup).identity == previous.identity) {
      // Noted before the name goes, as for a rename: the backup, put back by hand after a run
      // that did not finish, is then a finished document, even where a later run named its own
      // VESTIBAR.DOC in the mark.
      mark.noteBackup(previous);
      removeLeftover(document, previous);
    } else {
      mark.noteBackup(previous);
      renameFile(document, backup);
    }
  }
  result.backupKept = fileExists(backup);
  auto file = std::make_unique<OutputFile>(document, options);
  mark.add(Slot::kDocument, file->facts());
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
// very file the run made, as the run left it; otherwise the user's log as it was opened. Null for
// a log that is missing or empty.
InputFile* logToRead(const FileTable& files, LogFiles& logs, Slot slot,
                     const std::optional<Version3Logs>& version3Logs,
                     std::unique_ptr<InputFile>& workingCopy) {
  if (!version3Logs) return logs.hasContent(slot) ? &logs.fromStart(slot) : nullptr;
  const FileFacts& made = version3Logs->copyIn(slot);
  if (made.kind == FileKind::kAbsent) return nullptr;
  workingCopy = std::make_unique<InputFile>(files.path(slot), made);
  if (workingCopy->sizeWhenOpened() == 0) return nullptr;
  return workingCopy.get();
}

// The busy colours are set with the voice log's message and stay for the fax log's.
void convertLog(RunContext& run, Slot slot, LogReader reader,
                const std::optional<Version3Logs>& version3Logs, OutputFile& document) {
  std::unique_ptr<InputFile> workingCopy;
  InputFile* const log = logToRead(run.files, *run.logs, slot, version3Logs, workingCopy);
  if (log == nullptr) {
    showMissingLog(run, slot);
    run.logs->settleMissing(slot);
    return;
  }
  toStatusRow(run.console);
  if (slot == Slot::kVoiceLog) run.console.setColours(kBusyForeground, kBackground);
  reportProcessing(run.console, run.files.shownName(slot));
  reader(*log, document, recordTemplate, namingOf(run.files, slot, version3Logs));
  if (workingCopy) workingCopy->close();
  eraseStatusRow(run.console);
  checkForBreak(run.keyboard);
}

// Once both logs are read, the working copies have served: they go now, each while it is the
// very file the run made, as it left it, so that their room is freed beside the sort rather than
// at the end. One that another program wrote meanwhile stays, and is told of as not converted.
void removeWorkingCopies(const FileTable& files, const Version3Logs& version3Logs) {
  for (const Slot slot : kWorkingCopies) {
    const FileFacts& made = version3Logs.copyIn(slot);
    if (made.kind == FileKind::kAbsent) continue;
    removeIfStill(files.path(slot), made);
  }
}

}  // namespace

ConversionResult runConversion(RunContext& run) {
  ConversionResult result;
  checkFolderWritable(run.files.folder());
  run.logs = std::make_unique<LogFiles>(run.files);
  LogFiles& logs = *run.logs;
  const Generation generation = generationOf(logs);
  const bool version3 = generation == Generation::k300;
  if (!version3) {
    for (const Slot slot : kWorkingCopies) logs.open(slot);
  }
  const Checked checked = checkFilesBeforeChanging(run.files, logs, generation, run.mark);
  if (!version3) refuseToReplaceWithNothing(run, checked);
  result.foundNoLog = !version3 && hasNoLog(logs);
  result.withheld = checked.withheld;
  checkDiskRoom(run.files, logs, generation, checked.leftovers);
  checkForBreak(run.keyboard);

  dropLeftovers(run, checked, result);
  run.mark.begin(checked.withheld);
  std::optional<Version3Logs> version3Logs;
  if (version3) version3Logs = prepareWorkingCopies(run, checked);
  result.document = startDocument(run, checked, result);
  checkForBreak(run.keyboard);

  OutputFile& document = *result.document;
  convertLog(run, Slot::kVoiceLog, version3 ? readLayoutB : readLayoutA, version3Logs, document);
  convertLog(run, Slot::kFaxLog, readLayoutB, version3Logs, document);
  if (version3Logs) removeWorkingCopies(run.files, *version3Logs);
  // The sort reads the record lines from the file, opened again by its name.
  document.flush();
  result.documentFacts = document.facts();
  return result;
}

}  // namespace vestibar
