#include "run/conversion_run.h"

#include <cstdint>
#include <optional>
#include <string>

#include "host/fatal_error.h"
#include "host/files.h"
#include "logs/layout_a.h"
#include "logs/layout_b.h"
#include "run/progress.h"
#include "run/run_mark.h"
#include "run/version3_logs.h"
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
// version-2.23 logs they would give a wrong document. Whether the user has since put logs of
// their own under these names cannot be told, so the run stops, leaves them, and says how to go
// on either way without deleting a log.
void refuseStaleWorkingCopies(const FileTable& files, const RunMark& mark) {
  for (const Slot slot : {Slot::kVoiceLog, Slot::kFaxLog}) {
    if (mark.names(slot) && fileExists(files.path(slot))) {
      throw FatalError(std::string(FileTable::name(slot)) +
                       ": VESTIBAR.RUN names it as a working copy of a version 3 run that did not "
                       "finish, but the version 3 logs are gone; put VORNVM.LOG, VORNIN.LOG and "
                       "VORNOUT.LOG back, or, if KESTAL.LOG and VORN.LOG are version 2.23 logs of "
                       "your own, delete VESTIBAR.RUN");
    }
  }
}

// Everything the run will read or write is looked at before its first change, so a file it
// cannot use stops the run with the folder as it was. The files it writes must be regular files
// of the folder or absent; the logs it only reads may be symbolic links to regular files.
void checkFilesBeforeChanging(const FileTable& files, bool version3, const RunMark& mark) {
  for (const auto& path :
       {files.path(Slot::kDocument), files.backupPath(), files.path(Slot::kWorkFile)}) {
    requireRegularOrAbsent(path);
  }
  if (fileExists(files.path(Slot::kDocument))) checkWritable(files.path(Slot::kDocument));
  if (version3) {
    for (const Slot slot : {Slot::kVoiceLog, Slot::kFaxLog})
      requireRegularOrAbsent(files.path(slot));
    refuseMixedGenerations(files, mark);
  } else {
    for (const Slot slot : {Slot::kVoiceLog, Slot::kFaxLog}) probeSize(files.path(slot));
    refuseStaleWorkingCopies(files, mark);
  }
}

// The version-3 logs are copied and merged under the version-2.23 names once the mark names
// those. A voice-log copy left by an unfinished run goes first, since the copy leaves it in place
// when the voice-mail log is missing.
Version3Logs prepareWorkingCopies(const FileTable& files, RunMark& mark, Console& console,
                                  Keyboard& keyboard) {
  const bool leftVoiceCopy = mark.names(Slot::kVoiceLog);
  mark.add(Slot::kVoiceLog);
  mark.add(Slot::kFaxLog);
  if (leftVoiceCopy) removeFile(files.path(Slot::kVoiceLog));
  return prepareVersion3Logs(files, console, keyboard);
}

// How the document is begun: emptied, made anew with the permission bits of the document it
// follows, or written over in place with them.
struct DocumentStart {
  OutputFile::Creation creation = OutputFile::Creation::kReplace;
  unsigned permissions = 0;
};

// Keeps the previous document as VESTIBAR.SIK in one step, so that the backup is never half-written
// and needs no room on the disk. Where an older backup stands, the two files swap names, and the
// older backup's pages are written over by the new document instead of being freed; otherwise the
// document is renamed. The mark notes the document before the swap (so that a later run can tell
// whether the swap took place) and names VESTIBAR.DOC once it no longer holds a finished document,
// so a later run does not take what this run leaves there for one. A document that a run before
// left unfinished is no finished document: VESTIBAR.SIK keeps the last one as it stands.
DocumentStart backUpPreviousDocument(const FileTable& files, RunMark& mark,
                                     ConversionResult& result) {
  const std::filesystem::path document = files.path(Slot::kDocument);
  const std::filesystem::path backup = files.backupPath();
  const std::int64_t size = probeSize(document);
  if (mark.names(Slot::kDocument)) {
    result.leftoverDocument = size > 0;
    result.backupKept = fileExists(backup);
    return {};
  }
  if (size == 0) {
    mark.add(Slot::kDocument);
    return {};
  }
  const unsigned permissions = permissionsOf(document);
  // An older backup with another name elsewhere (a hard link) is not written over.
  if (isOnlyNameAndWritable(backup)) {
    mark.addBackupOf(fileIdentity(document));
    if (exchangeFiles(document, backup)) {
      mark.add(Slot::kDocument);
      return {OutputFile::Creation::kOverwrite, permissions};
    }
  }
  renameFile(document, backup);
  mark.add(Slot::kDocument);
  return {OutputFile::Creation::kNew, permissions};
}

OutputFile openDocument(const FileTable& files, const DocumentStart& start) {
  const std::filesystem::path document = files.path(Slot::kDocument);
  switch (start.creation) {
    case OutputFile::Creation::kNew:
      return OutputFile(document, OutputFile::NewFile{start.permissions});
    case OutputFile::Creation::kOverwrite:
      return OutputFile(document, OutputFile::Overwrite{start.permissions});
    case OutputFile::Creation::kReplace:
      break;
  }
  return OutputFile(document);
}

// Failures in a version-3 run name the user's own logs: the voice-mail log for the voice log's
// working copy, and the fax log each merged record came from.
RecordNaming namingOf(Slot slot, const std::optional<Version3Logs>& version3Logs) {
  if (!version3Logs) return RecordNaming(FileTable::name(slot));
  if (slot == Slot::kVoiceLog) {
    return RecordNaming::copyOf(FileTable::name(Slot::kVoiceMailLog), FileTable::name(slot));
  }
  return RecordNaming::mergeOf(FileTable::name(Slot::kFaxInLog), version3Logs->faxInRecords,
                               FileTable::name(Slot::kFaxOutLog), FileTable::name(slot));
}

using LogReader = void (*)(ByteSource&, ByteSink&, LineTemplate, const RecordNaming&);

// The busy colours are set with the voice log's message and stay for the fax log's.
void convertLog(const FileTable& files, Slot slot, LogReader reader, const RecordNaming& naming,
                OutputFile& document, Console& console, Keyboard& keyboard) {
  const std::int64_t size = probeSize(files.path(slot));
  toStatusRow(console);
  if (slot == Slot::kVoiceLog) console.setColours(kBusyForeground, kBackground);
  if (size > 0) {
    reportProcessing(console, FileTable::name(slot));
    InputFile log(files.path(slot));
    reader(log, document, recordTemplate, naming);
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
  std::optional<Version3Logs> version3Logs;
  if (version3) version3Logs = prepareWorkingCopies(files, mark, console, keyboard);
  const DocumentStart start = backUpPreviousDocument(files, mark, result);
  checkForBreak(keyboard);

  OutputFile document = openDocument(files, start);
  convertLog(files, Slot::kVoiceLog, version3 ? readLayoutB : readLayoutA,
             namingOf(Slot::kVoiceLog, version3Logs), document, console, keyboard);
  convertLog(files, Slot::kFaxLog, readLayoutB, namingOf(Slot::kFaxLog, version3Logs), document,
             console, keyboard);
  document.close();
  return result;
}

}  // namespace vestibar
