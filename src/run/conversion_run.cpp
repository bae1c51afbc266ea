#include "run/conversion_run.h"

#include <cstdint>
#include <optional>
#include <string>

#include "host/fatal_error.h"
#include "host/files.h"
#include "logs/layout_a.h"
#include "logs/layout_b.h"
#include "run/version3_logs.h"
#include "run/progress.h"
#include "run/run_mark.h"
#include "text/program_templates.h"

namespace vestibar {
namespace {

constexpr std::string_view kVersion3 = "3.00";
constexpr std::string_view kVersion2 = "2.23";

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

// A version-3 run writes its working copies under the version-2.23 names and deletes them at the
// end, so version-2.23 logs with content in the same folder would be lost: refuse instead. Working
// copies that an unfinished version-3 run left are known by the mark and are made anew.
void refuseMixedGenerations(const FileTable& files, const RunMark& mark) {
  for (const Slot slot : {Slot::kVoiceLog, Slot::kFaxLog}) {
    if (!mark.names(slot) && probeSize(files.path(slot)) > 0) {
      throw FatalError(std::string(FileTable::name(slot)) +
                       ": version 2.23 logs stand beside version 3 logs; move the version 2.23 "
                       "logs KESTAL.LOG and VORN.LOG to another folder first");
    }
  }
}

// Working copies left by an unfinished version-3 run, with the version-3 logs gone since: read as
// version-2.23 logs they would give a wrong document, and whether they still hold the user's only
// copy of those calls cannot be told, so the run stops and leaves them.
void refuseStaleWorkingCopies(const FileTable& files, const RunMark& mark) {
  for (const Slot slot : {Slot::kVoiceLog, Slot::kFaxLog}) {
    if (mark.names(slot) && fileExists(files.path(slot))) {
      throw FatalError(std::string(FileTable::name(slot)) +
                       ": a working copy left by a version 3 run that did not finish, but the "
                       "version 3 logs are gone; put VORNVM.LOG, VORNIN.LOG and VORNOUT.LOG back, "
                       "or delete KESTAL.LOG, VORN.LOG and VESTIBAR.RUN");
    }
  }
}

// Everything the run will read or write is looked at before its first change, so a file it
// cannot use stops the run with the folder as it was. The files it writes must be regular files
// of the folder or absent; the logs it only reads may be symbolic links to regular files.
void checkFilesBeforeChanging(const FileTable& files, bool version3, const RunMark& mark) {
  for (const auto& path : {files.path(Slot::kDocument), files.backupPath(),
                           files.path(Slot::kWorkFile)}) {
    requireRegularOrAbsent(path);
  }
  if (fileExists(files.path(Slot::kDocument))) checkWritable(files.path(Slot::kDocument));
  if (version3) {
    for (const Slot slot : {Slot::kVoiceLog, Slot::kFaxLog}) requireRegularOrAbsent(files.path(slot));
    refuseMixedGenerations(files, mark);
  } else {
    for (const Slot slot : {Slot::kVoiceLog, Slot::kFaxLog}) probeSize(files.path(slot));
    refuseStaleWorkingCopies(files, mark);
  }
}

// The version-3 logs are copied and merged under the version-2.23 names once the mark names
// those. A voice-log copy left by an unfinished run goes first, since the copy leaves it in place
// when the voice-mail log is missing.
void prepareWorkingCopies(const FileTable& files, RunMark& mark, Console& console,
                          Keyboard& keyboard) {
  const bool leftVoiceCopy = mark.names(Slot::kVoiceLog);
  mark.add(Slot::kVoiceLog);
  mark.add(Slot::kFaxLog);
  if (leftVoiceCopy) removeFile(files.path(Slot::kVoiceLog));
  prepareVersion3Logs(files, console, keyboard);
}

// Keeps the previous document as VESTIBAR.SIK by renaming it, which is one step: the backup is
// never half-written and needs no room on the disk. The mark names the document from then on, so
// a later run does not take what this run leaves in VESTIBAR.DOC for a finished document. A
// document that a run before left unfinished is no finished document: VESTIBAR.SIK keeps the
// last one as it stands. Gives the permission bits for the new document when it replaces one.
std::optional<unsigned> backUpPreviousDocument(const FileTable& files, RunMark& mark,
                                               ConversionResult& result) {
  const std::filesystem::path document = files.path(Slot::kDocument);
  const std::int64_t size = probeSize(document);
  if (mark.names(Slot::kDocument)) {
    result.leftoverDocument = size > 0;
    result.backupKept = fileExists(files.backupPath());
    return std::nullopt;
  }
  if (size == 0) {
    mark.add(Slot::kDocument);
    return std::nullopt;
  }
  const unsigned permissions = permissionsOf(document);
  renameFile(document, files.backupPath());
  mark.add(Slot::kDocument);
  return permissions;
}

// A document renamed to the backup is followed by a new file of the same permission bits, created
// where nothing may stand; otherwise the document is emptied.
OutputFile openDocument(const FileTable& files, std::optional<unsigned> replacedPermissions) {
  if (replacedPermissions) {
    return OutputFile(files.path(Slot::kDocument), OutputFile::NewFile{*replacedPermissions});
  }
  return OutputFile(files.path(Slot::kDocument));
}

using LogReader = void (*)(ByteSource&, ByteSink&, LineTemplate, std::string_view);

// The busy colours are set with the voice log's message and stay for the fax log's.
void convertLog(const FileTable& files, Slot slot, LogReader reader, OutputFile& document,
                Console& console, Keyboard& keyboard) {
  const std::int64_t size = probeSize(files.path(slot));
  toStatusRow(console);
  if (slot == Slot::kVoiceLog) console.setColours(kBusyForeground, kBackground);
  if (size > 0) {
    reportProcessing(console, FileTable::name(slot));
    InputFile log(files.path(slot));
    reader(log, document, recordTemplate, FileTable::name(slot));
    log.close();
  } else {
    reportMissingLog(console, keyboard, files.path(slot));
  }
  eraseStatusRow(console);
  checkForBreak(keyboard);
}

}  // namespace

ConversionResult runConversion(const FileTable& files, Console& console, Keyboard& keyboard) {
  ConversionResult result;
  checkFolderWritable(files.folder());
  RunMark mark(files);
  const bool version3 = version3LogsHaveContent(files);
  result.logVersion = version3 ? kVersion3 : kVersion2;
  checkFilesBeforeChanging(files, version3, mark);
  checkForBreak(keyboard);
  if (version3) prepareWorkingCopies(files, mark, console, keyboard);
  const std::optional<unsigned> replacedPermissions = backUpPreviousDocument(files, mark, result);
  checkForBreak(keyboard);

  OutputFile document = openDocument(files, replacedPermissions);
  convertLog(files, Slot::kVoiceLog, version3 ? readLayoutB : readLayoutA, document, console,
             keyboard);
  convertLog(files, Slot::kFaxLog, readLayoutB, document, console, keyboard);
  document.close();
  return result;
}

}  // namespace vestibar
