#include "run/conversion_run.h"

#include <cstdint>
#include <optional>
#include <string>

#include "host/fatal_error.h"
#include "logs/layout_a.h"
#include "logs/layout_b.h"
#include "run/disk_room.h"
#include "run/progress.h"
#include "run/run_mark.h"
#include "run/version3_logs.h"
#include "text/program_templates.h"

namespace vestibar {
namespace {

constexpr std::string_view kVersion3 = "3.00";
constexpr std::string_view kVersion2 = "2.23";
constexpr Slot kWorkingCopies[] = {Slot::kVoiceLog, Slot::kFaxLog};

// The version-3 logs count when any of them has content; the empty ones are deleted on the way.
bool version3LogsHaveContent(const FileTable& files) {
  std::int64_t sum = 0;
  for (const Slot slot : {Slot::kVoiceMailLog, Slot::kFaxInLog, Slot::kFaxOutLog}) {
    const std::int64_t size = probeSize(files.path(slot));
    if (size > 0) {
      sum += size;
    } else {
      removeFile(files.path(slot));
    }
  }
  return sum != 0;
}

[[noreturn]] void refuseMixedGenerations(std::string_view name) {
  throw FatalError(std::string(name) +
                   ": version 2.23 logs stand beside version 3 logs; move the version 2.23 "
                   "logs KESTAL.LOG and VORN.LOG to another folder first");
}

// The mark names a working copy, and another file stands under its name: a log the user copied
// in, or the copy of a folder. Which of them cannot be told, so the run leaves it.
[[noreturn]] void refuseUnknownWorkingCopy(std::string_view name) {
  throw FatalError(std::string(name) +
                   ": VESTIBAR.RUN names a working copy of this name that a version 3 run did not "
                   "finish, but this is another file (a log copied in, or a copied folder); if it "
                   "is a version 2.23 log of your own, move it to a folder of its own, otherwise "
                   "delete it; then run again. Nothing was changed");
}

// A version-3 run makes its working copies under the version-2.23 names and deletes them at the
// end, so version-2.23 logs with content in the same folder would be lost: refuse instead. The
// working copies that an unfinished run left are known by the mark and are made anew. A 2.23 log
// under its name in other letter case is a log of the user's too; an empty one is deleted, as
// empty logs are.
std::uint64_t checkWorkingCopyNames(FileTable& files, const RunMark& mark) {
  std::uint64_t leftovers = 0;
  for (const Slot slot : kWorkingCopies) {
    if (files.shownName(slot) != FileTable::name(slot)) {
      if (probeSize(files.path(slot)) > 0) refuseMixedGenerations(files.shownName(slot));
      removeFile(files.path(slot));
      files.setFoundName(slot, std::string(FileTable::name(slot)));
    }
    requireRegularOrAbsent(files.path(slot));
    const FileFacts copy = factsOf(files.path(slot));
    if (copy.size == 0) continue;
    switch (mark.leftover(slot, copy)) {
      case RunMark::Left::kNotNamed:
        refuseMixedGenerations(FileTable::name(slot));
      case RunMark::Left::kAnotherFile:
        refuseUnknownWorkingCopy(FileTable::name(slot));
      case RunMark::Left::kThisFile:
        leftovers += static_cast<std::uint64_t>(copy.size);
        break;
    }
  }
  return leftovers;
}

// Working copies left by an unfinished version-3 run, with the version-3 logs gone since: read as
// version-2.23 logs they would give a wrong document, so the run stops and leaves them.
void refuseStaleWorkingCopies(const FileTable& files, const RunMark& mark) {
  for (const Slot slot : kWorkingCopies) {
    probeSize(files.path(slot));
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

// Everything the run will read or write is looked at before its first change, so a file it
// cannot use stops the run with the folder as it was. The files it writes must be regular files
// of the folder or absent; the logs it only reads may be symbolic links to regular files. Gives
// the room that the run's own leftovers hold, which it frees.
std::uint64_t checkFilesBeforeChanging(FileTable& files, bool version3, const RunMark& mark) {
  for (const auto& path :
       {files.path(Slot::kDocument), files.backupPath(), files.path(Slot::kWorkFile)}) {
    requireRegularOrAbsent(path);
  }
  const FileFacts document = factsOf(files.path(Slot::kDocument));
  if (document.kind != FileKind::kAbsent) checkWritable(files.path(Slot::kDocument));
  refuseUnknownDocument(mark, document);
  std::uint64_t leftovers = static_cast<std::uint64_t>(factsOf(files.path(Slot::kWorkFile)).size);
  if (mark.leftover(Slot::kDocument, document) == RunMark::Left::kThisFile) {
    leftovers += static_cast<std::uint64_t>(document.size);
  }
  if (version3) {
    leftovers += checkWorkingCopyNames(files, mark);
  } else {
    refuseStaleWorkingCopies(files, mark);
  }
  return leftovers;
}

// The screen of a log that is missing or empty; the busy colours are set with the voice log's
// message and stay for the fax log's.
void showMissingLog(const FileTable& files, Slot slot, Console& console, Keyboard& keyboard) {
  toStatusRow(console);
  if (slot == Slot::kVoiceLog) console.setColours(kBusyForeground, kBackground);
  reportMissingLog(console, keyboard, files.path(slot));
  eraseStatusRow(console);
  checkForBreak(keyboard);
}

// A run in a folder without logs (moved to an archive, or the wrong folder) would replace a
// finished document with an empty one, and a second such run would put that over the backup:
// it says what is missing, as always, and stops with both documents as they stand.
void refuseToReplaceWithNothing(const FileTable& files, const RunMark& mark, Console& console,
                                Keyboard& keyboard) {
  const FileFacts document = factsOf(files.path(Slot::kDocument));
  if (document.size == 0 || mark.leftover(Slot::kDocument, document) == RunMark::Left::kThisFile) {
    return;
  }
  for (const Slot slot : kWorkingCopies) {
    if (probeSize(files.path(slot)) > 0) return;
  }
  for (const Slot slot : kWorkingCopies) showMissingLog(files, slot, console, keyboard);
  console.setColours(kQuietForeground, kBackground);
  std::string folder = std::filesystem::absolute(files.folder()).lexically_normal().string();
  if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  throw FatalError(folder +
                   ": no logs in this folder (KESTAL.LOG and VORN.LOG are missing or empty); "
                   "VESTIBAR.DOC was left as it stands");
}

// Working copies that an unfinished run left go first: a copy is not made where its log is
// missing, and the old one would be read in its place.
Version3Logs prepareWorkingCopies(const FileTable& files, RunMark& mark, Console& console,
                                  Keyboard& keyboard) {
  for (const Slot slot : kWorkingCopies) removeFile(files.path(slot));
  return prepareVersion3Logs(files, mark, console, keyboard);
}

// Keeps the previous finished document as VESTIBAR.SIK in one step, a rename, so that the backup
// is never half-written and needs no room on the disk; where VESTIBAR.SIK is that very file
// already (a second name of it), dropping the name VESTIBAR.DOC keeps it. An empty document, or
// one that a run before left unfinished, is no finished document: it goes, and VESTIBAR.SIK stays
// as it stands. Then the new VESTIBAR.DOC is made, with the permission bits of the one it
// follows, and named in the mark before anything is written into it. So the new document never
// holds a byte of an older one, and nothing is written through another name.
std::unique_ptr<OutputFile> startDocument(const FileTable& files, RunMark& mark,
                                          ConversionResult& result) {
  const std::filesystem::path document = files.path(Slot::kDocument);
  const std::filesystem::path backup = files.backupPath();
  const FileFacts previous = factsOf(document);
  OutputFile::Options options;
  options.start = OutputFile::Start::kNothingThere;
  if (previous.kind != FileKind::kAbsent) {
    options.permissions = previous.permissions;
    const bool leftover = mark.leftover(Slot::kDocument, previous) == RunMark::Left::kThisFile;
    if (previous.size == 0 || leftover) {
      result.leftoverDocument = leftover && previous.size > 0;
      removeFile(document);
    } else if (factsOf(backup).identity == previous.identity) {
      // Noted before the name goes, as for a rename: the backup, put back by hand after a run
      // that did not finish, is then a finished document, even where a later run named its own
      // VESTIBAR.DOC in the mark.
      mark.noteBackup(previous);
      removeFile(document);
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

// The busy colours are set with the voice log's message and stay for the fax log's.
void convertLog(const FileTable& files, Slot slot, LogReader reader, const RecordNaming& naming,
                OutputFile& document, Console& console, Keyboard& keyboard) {
  if (probeSize(files.path(slot)) == 0) {
    showMissingLog(files, slot, console, keyboard);
    return;
  }
  toStatusRow(console);
  if (slot == Slot::kVoiceLog) console.setColours(kBusyForeground, kBackground);
  reportProcessing(console, files.shownName(slot));
  InputFile log(files.path(slot));
  reader(log, document, recordTemplate, naming);
  log.close();
  eraseStatusRow(console);
  checkForBreak(keyboard);
}

}  // namespace

ConversionResult runConversion(FileTable& files, RunMark& mark, Console& console,
                               Keyboard& keyboard) {
  ConversionResult result;
  checkFolderWritable(files.folder());
  const bool version3 = version3LogsHaveContent(files);
  result.logVersion = version3 ? kVersion3 : kVersion2;
  const std::uint64_t leftovers = checkFilesBeforeChanging(files, version3, mark);
  if (!version3) refuseToReplaceWithNothing(files, mark, console, keyboard);
  checkDiskRoom(files, version3, leftovers);
  checkForBreak(keyboard);

  mark.begin();
  std::optional<Version3Logs> version3Logs;
  if (version3) version3Logs = prepareWorkingCopies(files, mark, console, keyboard);
  result.document = startDocument(files, mark, result);
  checkForBreak(keyboard);

  OutputFile& document = *result.document;
  convertLog(files, Slot::kVoiceLog, version3 ? readLayoutB : readLayoutA,
             namingOf(files, Slot::kVoiceLog, version3Logs), document, console, keyboard);
  convertLog(files, Slot::kFaxLog, readLayoutB, namingOf(files, Slot::kFaxLog, version3Logs),
             document, console, keyboard);
  // The sort reads the record lines from the file by its name.
  document.flush();
  return result;
}

}  // namespace vestibar
