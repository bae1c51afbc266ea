#include "run/preflight.h"

#include <string>
#include <string_view>

#include "host/fatal_error.h"
#include "logs/layout_a.h"
#include "logs/layout_b.h"
#include "logs/record_line.h"
#include "logs/record_naming.h"
#include "run/progress.h"
#include "run/version3_logs.h"
#include "text/document_format.h"

namespace vestibar {
namespace {

constexpr Slot kWorkingCopies[] = {Slot::kVoiceLog, Slot::kFaxLog};
constexpr Slot kVersion3Logs[] = {Slot::kVoiceMailLog, Slot::kFaxInLog, Slot::kFaxOutLog};

[[noreturn]] void refuseMixedGenerations(std::string_view name) {
  throw FatalError(std::string(name) +
                   ": version 2.23 logs stand beside version 3 logs; move the version 2.23 "
                   "logs KESTAL.LOG and VORN.LOG to another folder first");
}

// The mark names working copies of this name, and another file stands there: a log the user
// copied in, or the copy of a folder, whose files all have new identities.
[[noreturn]] void refuseUnknownWorkingCopy(std::string_view name) {
  throw FatalError(std::string(name) +
                   ": VESTIBAR.RUN names a working copy of this name that a version 3 run did not "
                   "finish, but this is another file (a log copied in, or a copied folder); if it "
                   "is a version 2.23 log of your own, move it to a folder of its own, otherwise "
                   "delete it; then run again. Nothing was changed");
}

// The very working copy that the mark names, but its bytes are not what the run wrote there.
[[noreturn]] void refuseAlteredWorkingCopy(std::string_view name) {
  throw FatalError(std::string(name) +
                   ": VESTIBAR.RUN names this file as a working copy that a version 3 run made, "
                   "but it does not hold what that run wrote there: another file was copied over "
                   "it (cp keeps the file), or a version 3 log has changed since; if it is a "
                   "version 2.23 log of your own, move it to a folder of its own, otherwise delete "
                   "it; then run again. Nothing was changed");
}

// Whether a working copy that the mark names is the one the earlier run left: as it was noted
// complete, or holding the beginning of what the run wrote there.
bool isLeftoverCopy(const FileTable& files, LogFiles& logs, const RunMark& mark, Slot slot,
                    const FileFacts& copy) {
  const RunMark::Made* made = mark.madeFile(slot, copy);
  if (made == nullptr) return false;
  if (made->completed && isAsLeft(*made->completed, copy)) return true;
  InputFile leftover(files.path(slot), copy);
  return beginsWorkingCopy(logs, slot, *made, leftover);
}

// A version-3 run makes its working copies under the version-2.23 names and deletes them at the
// end, so version-2.23 logs with content in the same folder would be lost: refuse instead. The
// working copies that an unfinished run left are known by the mark and are made anew. An empty
// file under such a name holds nothing to lose: the empty log of a user, or a copy a run made and
// stopped before writing (its mark line cut short by a full disk, say). A 2.23 log under its name
// in other letter case is a log of the user's too; an empty one is deleted, as empty logs are.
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
    if (copy.size > 0) {
      switch (mark.leftover(slot, copy)) {
        case RunMark::Left::kNotNamed:
          refuseMixedGenerations(FileTable::name(slot));
        case RunMark::Left::kAnotherFile:
          refuseUnknownWorkingCopy(FileTable::name(slot));
        case RunMark::Left::kThisFile:
        case RunMark::Left::kChangedSince:
          if (!isLeftoverCopy(files, logs, mark, slot, copy)) {
            refuseAlteredWorkingCopy(FileTable::name(slot));
          }
      }
    }
    checked.leftovers += static_cast<std::uint64_t>(copy.size);
    checked.leftoverCopies.emplace_back(slot, copy);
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
      case RunMark::Left::kChangedSince:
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

// Whether the document is finished, as far as its first and last bytes and its size tell: read
// through the file the checks looked at.
bool isFinished(const FileTable& files, const FileFacts& document) {
  InputFile file(files.path(Slot::kDocument), document);
  return isFinishedDocument(file);
}

// The run writes a finished document's header last, once all of it is on the disk: so a
// document that an unfinished run made and that is finished all the same (the run stopped
// after it, or a copy of the backup was put over it with cp, which keeps the file) is a finished
// document like any other. The rest of what such a run left goes without a backup.
void checkDocument(const FileTable& files, const RunMark& mark, Checked& checked) {
  checked.document = factsOf(files.path(Slot::kDocument));
  if (checked.document.kind == FileKind::kAbsent) return;
  checkWritable(files.path(Slot::kDocument));
  if (checked.document.size == 0) return;
  const bool finished = isFinished(files, checked.document);
  const RunMark::Left left = mark.leftover(Slot::kDocument, checked.document);
  checked.documentIsLeftover = !finished && left == RunMark::Left::kThisFile;
  if (checked.documentIsLeftover) {
    checked.leftovers += static_cast<std::uint64_t>(checked.document.size);
    return;
  }
  // The mark names the VESTIBAR.DOC of a run that did not finish, and another file that is no
  // finished document stands there, nor the previous document that the run kept as VESTIBAR.SIK
  // and the user put back: the copy of a folder, say, whose files all have new identities. Whose
  // it is cannot be told, and it is no document to keep as the backup.
  if (!finished && left == RunMark::Left::kAnotherFile && !mark.isKeptBackup(checked.document)) {
    throw FatalError(
        "VESTIBAR.DOC: VESTIBAR.RUN names a VESTIBAR.DOC that a run did not finish, but this is "
        "another file (a copied or restored folder?), and it is no finished document; if it is a "
        "file of your own, keep it under another name; then delete VESTIBAR.DOC and run again. "
        "Nothing was changed");
  }
  // Only a finished document takes the place of a backup with content: one that a run left
  // unfinished, with its mark lost since (deleted, cut short, or never on the disk), would put
  // its record lines over the last finished document.
  const FileFacts backup = factsOf(files.backupPath());
  if (finished || backup.size == 0 || backup.identity == checked.document.identity) return;
  throw FatalError(
      "VESTIBAR.DOC: is no finished document (it lacks the document's header, or its last "
      "paragraph is cut short; a run that did not finish?), and VESTIBAR.SIK, which holds the "
      "last finished document, would be replaced by it; if VESTIBAR.DOC is a file of your own, "
      "keep it under another name, otherwise delete it; then run again. Nothing was changed");
}

// Whether the file holds the beginning of a mark: one that a run was making under this name
// and had not yet put in the mark's place, no longer than a mark (its bytes that a power loss lost
// at its end read as zero).
bool holdsAMarkInTheMaking(const FileTable& files, const FileFacts& work) {
  if (work.size > static_cast<std::int64_t>(RunMark::kLongestMark)) return false;
  InputFile file(files.path(Slot::kWorkFile), work);
  std::string head(256, '\0');
  head.resize(file.read(head.data(), head.size()));
  return RunMark::beginsAMark(head);
}

// VESTIBAR.TMP is made anew by every run, and nothing is deleted to make room for it: what stands
// there must be what an unfinished run left (its sorted lines, which its mark names, or the mark
// it was making), or empty.
void checkWorkFile(const FileTable& files, const RunMark& mark, Checked& checked) {
  const FileFacts work = factsOf(files.path(Slot::kWorkFile));
  if (work.kind == FileKind::kAbsent) return;
  if (work.size > 0 && mark.leftover(Slot::kWorkFile, work) != RunMark::Left::kThisFile &&
      !holdsAMarkInTheMaking(files, work)) {
    throw FatalError(
        "VESTIBAR.TMP: the run keeps its sorted lines under this name, but this is no file that "
        "a run left there (VESTIBAR.RUN does not name it); if it is yours, keep it under another "
        "name, otherwise delete it; then run again. Nothing was changed");
  }
  checked.leftoverWorkFile = work;
  checked.leftovers += static_cast<std::uint64_t>(work.size);
}

// Every count that a reader or the merge will take from a log's header is checked before the
// first change, in the words the reader would give; the readers check again as they go.
void checkRecordCounts(const FileTable& files, LogFiles& logs, Generation generation) {
  if (generation == Generation::k300) {
    if (logs.hasContent(Slot::kVoiceMailLog)) {
      const RecordNaming copy = RecordNaming::copyOf(files.shownName(Slot::kVoiceMailLog),
                                                     FileTable::name(Slot::kVoiceLog));
      recordCountOf(logs.head(Slot::kVoiceMailLog, layout_b::kHeaderSize), layout_b::kCountOffset,
                    copy.log());
    }
    checkFaxLogCounts(files, logs);
    return;
  }
  if (logs.hasContent(Slot::kVoiceLog)) {
    recordCountOf(logs.head(Slot::kVoiceLog, layout_a::kHeaderSize), layout_a::kCountOffset,
                  files.shownName(Slot::kVoiceLog));
  }
  if (logs.hasContent(Slot::kFaxLog)) {
    recordCountOf(logs.head(Slot::kFaxLog, layout_b::kHeaderSize), layout_b::kCountOffset,
                  files.shownName(Slot::kFaxLog));
  }
}

// The reading bits of group and others that some log with content, or the document the new one
// replaces, does not give: the run's files carry their bytes, so none of them may be read by more
// people than those.
unsigned bitsWithheld(const LogFiles& logs, const FileFacts& document) {
  constexpr unsigned kReadByOthers = 0044;
  unsigned open = kReadByOthers;
  for (const Slot slot :
       {Slot::kVoiceLog, Slot::kFaxLog, Slot::kVoiceMailLog, Slot::kFaxInLog, Slot::kFaxOutLog}) {
    if (logs.hasContent(slot)) open &= logs.permissions(slot);
  }
  if (document.kind != FileKind::kAbsent) open &= document.permissions;
  return kReadByOthers & ~open;
}

}  // namespace

Checked checkFilesBeforeChanging(const FileTable& files, LogFiles& logs, Generation generation,
                                 const RunMark& mark) {
  Checked checked;
  for (const auto& path : {files.path(Slot::kDocument), files.backupPath(),
                           files.path(Slot::kWorkFile), files.markPath()}) {
    requireRegularOrAbsent(path);
    requireReplaceable(path);
  }
  checkRecordCounts(files, logs, generation);
  checkDocument(files, mark, checked);
  checkWorkFile(files, mark, checked);
  if (generation == Generation::k300) {
    checkWorkingCopyNames(files, logs, mark, checked);
  } else {
    refuseStaleWorkingCopies(files, mark);
  }
  for (const Slot slot : kVersion3Logs) {
    if (!logs.hasContent(slot)) checked.emptyLogs.push_back(slot);
  }
  for (const Slot slot : checked.emptyLogs) requireReplaceable(files.path(slot));
  // An empty version-2.23 log goes once its Can't find has been shown; one with content is only
  // read.
  if (generation == Generation::k223) {
    for (const Slot slot : kWorkingCopies) {
      if (!logs.hasContent(slot)) requireReplaceable(files.path(slot));
    }
  }
  checked.withheld = bitsWithheld(logs, checked.document);
  return checked;
}

bool hasNoLog(const LogFiles& logs) {
  for (const Slot slot : kWorkingCopies) {
    if (logs.hasContent(slot)) return false;
  }
  return true;
}

void showMissingLog(RunContext& run, Slot slot) {
  toStatusRow(run.console);
  if (slot == Slot::kVoiceLog) run.console.setColours(kBusyForeground, kBackground);
  reportMissingLog(run.console, run.keyboard, run.files.shownName(slot));
  eraseStatusRow(run.console);
  checkForBreak(run.keyboard);
}

void refuseToReplaceWithNothing(RunContext& run, const Checked& checked) {
  if (checked.document.size == 0 || checked.documentIsLeftover || !hasNoLog(*run.logs)) return;
  for (const Slot slot : kWorkingCopies) showMissingLog(run, slot);
  run.console.setColours(kQuietForeground, kBackground);
  throw FatalError(shownFolder(run.files.folder()) +
                   ": no logs in this folder (KESTAL.LOG and VORN.LOG are missing or empty); "
                   "VESTIBAR.DOC was left as it stands");
}

}  // namespace vestibar
