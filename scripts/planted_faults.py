#!/usr/bin/env python3
"""Plants faults in the crash-safety, lock, file and viewer code, one at a time, and tells which
tests catch each of them: a tool for whoever changes this code next.

Each fault is a small edit that changes behaviour a user depends on, anchored on the function
that holds it: the text to replace must stand exactly once in the function (or the functions of
that name, where it is overloaded), so that a fault follows its function wherever the function
moves in its file, and a fault whose code has changed is found at once. The tool copies the
working tree into a scratch folder, builds it once, then for each fault makes the edit there,
builds, runs every test, and puts the file back. A fault that no test catches is listed with the
reason given for it when it is known to be harmless; any other fault that passes is a gap in the
tests.

  scripts/planted_faults.py [--only TEXT] [--jobs N] [--keep]
  scripts/planted_faults.py --check

--only runs the faults whose name holds TEXT; --keep leaves the scratch folder. Takes about 20
seconds a fault on a 15-core machine. --check builds nothing: it only finds each fault's text in
its function, and fails naming every fault that no longer fits the code (scripts/test.sh runs it).
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

# name, file, the function that holds the text, the text to find (exactly once in it), what to put
# there, and, for a fault that no test can or need catch, why it is harmless. A constant defined
# outside any function is anchored on its own name.
FAULTS = [
    # The mark knows files, not names.
    ("mark: identity ignored",
     "src/run/run_mark.cpp", "RunMark::madeFile",
     "    if (made.identity == now.identity) return &made;",
     "    return &made;",
     None),
    ("mark: the kept backup never recognised",
     "src/run/run_mark.cpp", "RunMark::isKeptBackup",
     "    if (made.identity == now.identity) return true;",
     "    if (false) return true;",
     None),
    ("mark: the earlier mark not carried into the new one",
     "src/run/run_mark.cpp", "RunMark::begin",
     "        lines += linesOf(name, made);\n",
     "",
     None),
    ("mark: the earlier mark replaced by deleting it first",
     "src/run/run_mark.cpp", "RunMark::begin",
     "    file_ = std::make_unique<OutputFile>(files_.path(Slot::kWorkFile), options);\n"
     "    identity_ = file_->facts().identity;\n"
     "    file_->write(lines);\n"
     "    file_->sync();\n"
     "    file_->renameTo(files_.markPath());",
     "    std::filesystem::remove(files_.markPath());\n"
     "    file_ = std::make_unique<OutputFile>(files_.markPath(), options);\n"
     "    identity_ = file_->facts().identity;\n"
     "    file_->write(lines);\n"
     "    file_->sync();",
     None),
    ("mark: a file named without syncing",
     "src/run/run_mark.cpp", "RunMark::add",
     "  write(lines, true);",
     "  write(lines, false);",
     None),
    ("mark: a long mark read whole",
     "src/run/run_mark.cpp", "RunMark::RunMark",
     "  if (facts.size > static_cast<std::int64_t>(kLongestMark) || text.size() > kLongestMark) {",
     "  if (false) {",
     None),
    ("mark: lines of other names taken in",
     "src/run/run_mark.cpp", "takeLine",
     "  if (words.size() < 2 || words[1].empty() || !isMarkedName(words[0], files)) return;",
     "  if (words.size() < 2 || words[1].empty()) return;",
     "a line of another name is never asked for, so it changes nothing"),
    ("mark: the backup noted after the rename",
     "src/run/conversion_run.cpp", "startDocument",
     "      mark.noteBackup(previous);\n      renameFile(document, backup);",
     "      renameFile(document, backup);\n      mark.noteBackup(previous);",
     "VESTIBAR.DOC is not named yet then: a restored backup counts as finished all the same"),
    # The order of the changes.
    ("assembly: the mark deleted before the sorted lines",
     "src/run/document_assembly.cpp", "assembleDocument",
     "  removeIfStill(files.path(Slot::kWorkFile), sortedFile);\n",
     "  syncFolder(files.folder());\n"
     "  run.mark.remove();\n"
     "  removeIfStill(files.path(Slot::kWorkFile), sortedFile);\n"
     "  return;\n",
     None),
    ("assembly: the folder not synced before the mark goes",
     "src/run/document_assembly.cpp", "assembleDocument",
     "  syncFolder(files.folder());\n  run.mark.remove();",
     "  run.mark.remove();",
     None),
    ("assembly: the record paragraphs not synced before the header",
     "src/run/document_assembly.cpp", "rewriteDocument",
     "  document.finish();\n"
     "  document.sync();\n"
     "  document.writeAtStart(header);",
     "  document.finish();\n  document.writeAtStart(header);",
     None),
    ("assembly: the final document not synced",
     "src/run/document_assembly.cpp", "rewriteDocument",
     "  document.writeAtStart(header);\n  document.sync();",
     "  document.writeAtStart(header);",
     None),
    # The checks before the first change, and the run's own files.
    ("run: the document named after the first write",
     "src/run/conversion_run.cpp", "startDocument",
     "  auto file = std::make_unique<OutputFile>(document, options);\n"
     "  mark.add(Slot::kDocument, file->facts());",
     "  auto file = std::make_unique<OutputFile>(document, options);\n"
     "  file->write(\"x\");\n"
     "  file->flush();\n"
     "  file->startOverAt(0);\n"
     "  mark.add(Slot::kDocument, file->facts());",
     None),
    ("run: the document not named at all",
     "src/run/conversion_run.cpp", "startDocument",
     "  mark.add(Slot::kDocument, file->facts());",
     "",
     None),
    ("run: a working copy deleted whatever file it is",
     "src/run/conversion_run.cpp", "removeWorkingCopies",
     "    removeIfStill(files.path(slot), made);",
     "    std::filesystem::remove(files.path(slot));",
     None),
    ("run: a leftover document backed up like a finished one",
     "src/run/conversion_run.cpp", "startDocument",
     "    if (previous.size == 0 || checked.documentIsLeftover) {",
     "    if (previous.size == 0) {",
     None),
    ("run: VESTIBAR.DOC and VESTIBAR.SIK as one file renamed",
     "src/run/conversion_run.cpp", "startDocument",
     "    } else if (factsOf(backup).identity == previous.identity) {",
     "    } else if (false) {",
     None),
    ("run: an unknown document taken for a finished one",
     "src/run/preflight.cpp", "checkDocument",
     "  if (!finished && left == RunMark::Left::kAnotherFile && !mark.isKeptBackup(checked.document)) {",
     "  if (false) {",
     None),
    ("run: an unknown working copy made anew",
     "src/run/preflight.cpp", "checkWorkingCopyNames",
     "        case RunMark::Left::kAnotherFile:\n"
     "          refuseUnknownWorkingCopy(FileTable::name(slot));\n",
     "        case RunMark::Left::kAnotherFile:\n"
     "          break;\n",
     None),
    ("run: an altered working copy made anew",
     "src/run/preflight.cpp", "checkWorkingCopyNames",
     "          if (!isLeftoverCopy(files, logs, mark, slot, copy)) {",
     "          if (false) {",
     None),
    ("run: the stale-copy refusal checks KESTAL.LOG only",
     "src/run/preflight.cpp", "refuseStaleWorkingCopies",
     "    if (files.shownName(slot) != FileTable::name(slot)) continue;",
     "    if (files.shownName(slot) != FileTable::name(slot) || slot == Slot::kFaxLog) continue;",
     None),
    ("run: a left-over voice copy kept",
     "src/run/conversion_run.cpp", "prepareWorkingCopies",
     "    removeLeftover(run.files.path(slot), copy);",
     "    if (slot != Slot::kVoiceLog) removeLeftover(run.files.path(slot), copy);",
     None),
    ("run: a read-only document not refused",
     "src/run/preflight.cpp", "checkDocument",
     "  checkWritable(files.path(Slot::kDocument));\n",
     "",
     None),
    ("run: a folder without logs replaces the document",
     "src/run/preflight.cpp", "refuseToReplaceWithNothing",
     "  if (checked.document.size == 0 || checked.documentIsLeftover || !hasNoLog(*run.logs)) return;",
     "  return;",
     None),
    ("run: VESTIBAR.TMP of another's taken for the run's own",
     "src/run/preflight.cpp", "checkWorkFile",
     "  if (work.size > 0 && mark.leftover(Slot::kWorkFile, work) != RunMark::Left::kThisFile &&\n"
     "      !holdsAMarkInTheMaking(files, work)) {",
     "  if (false) {",
     None),
    ("run: the record counts checked only as the readers go",
     "src/run/preflight.cpp", "checkFilesBeforeChanging",
     "  checkRecordCounts(files, logs, generation);\n",
     "",
     None),
    ("run: root goes on in a folder that others may write",
     "src/host/files/folder_owner_posix.cpp", "othersMayWriteInRootsFolder",
     "  if (::geteuid() != 0) return false;",
     "  return false;",
     None),
    ("run: the disk room not checked",
     "src/run/disk_room.cpp", "checkDiskRoom",
     "  if (needed <= available) return;",
     "  return;",
     None),
    ("run: leftovers not counted as free",
     "src/run/disk_room.cpp", "checkDiskRoom",
     "  const std::uint64_t available = *free.bytes + ownLeftovers;",
     "  const std::uint64_t available = *free.bytes;",
     None),
    ("run: logs only under upper-case names",
     "src/run/log_names.cpp", "findLogNames",
     "    if (found.size() == 1) files.setFoundName(slot, found[0]);",
     "",
     None),
    ("run: names that differ only in case not refused",
     "src/run/log_names.cpp", "findLogNames",
     "    if (found.size() > 1) {",
     "    if (false) {",
     None),
    ("run: the notice claims a kept backup when none exists",
     "src/run/program.cpp", "reportLeftoverDocument",
     "  report(host, conversion.backupKept\n",
     "  report(host, true\n",
     None),
    ("run: no word of a folder without logs",
     "src/run/program.cpp", "reportNoLog",
     "  if (!conversion.foundNoLog) return;",
     "  return;",
     None),
    # The lock.
    ("lock: a shared lock",
     "src/host/files/folder_lock_posix.cpp", "FolderLock::FolderLock",
     "LOCK_EX | LOCK_NB",
     "LOCK_SH | LOCK_NB",
     None),
    ("lock: every lock error taken for another run",
     "src/host/files/folder_lock_posix.cpp", "FolderLock::FolderLock",
     "  } else if (errno == EWOULDBLOCK) {",
     "  } else if (true) {",
     "no test can make flock fail otherwise; the run refuses either way, with a wrong reason"),
    ("lock: a failed lock ignored",
     "src/run/program.cpp", "lockFolder",
     "    case FolderLock::State::kFailed:\n      break;",
     "    case FolderLock::State::kFailed:\n      return;",
     None),
    # The file layer.
    ("files: a file's change time not compared",
     "src/host/files/system_file.h", "isAsLeft",
     "         now.size == left.size && now.changed == left.changed;",
     "         now.size == left.size;",
     None),
    ("files: a file deleted whatever file is under its name",
     "src/host/files/files.cpp", "removeIfStill",
     "  if (!isAsLeft(seen, now)) return Removal::kChanged;\n",
     "",
     None),
    ("files: a file that came under the name as it was set aside deleted",
     "src/host/files/files.cpp", "removeIfStill",
     "  if (moved.kind != FileKind::kRegular || moved.identity != seen.identity ||\n"
     "      moved.size != seen.size) {",
     "  if (false) {",
     None),
    ("files: no exclusive create",
     "src/host/files/system_file_posix.cpp", "SystemFile::create",
     "O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, mode);",
     "O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, mode);",
     None),
    ("files: symbolic links followed when writing",
     "src/host/files/system_file_posix.cpp", "SystemFile::create",
     "O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, mode);",
     "O_WRONLY | O_CREAT | O_EXCL, mode);",
     "an exclusive create never follows a link either; the up-front checks name links first"),
    ("files: permission bits left to the umask",
     "src/host/files/system_file_posix.cpp", "SystemFile::create",
     "  if (permissions && ::fchmod(descriptor, *permissions) != 0) {",
     "  if (false && ::fchmod(descriptor, *permissions) != 0) {",
     None),
    ("files: setgid and sticky bits dropped",
     "src/host/files/system_file_posix.cpp", "factsFrom",
     "  facts.permissions = static_cast<unsigned>(status.stx_mode & 07777);",
     "  facts.permissions = static_cast<unsigned>(status.stx_mode & 0777);",
     "the set-group-ID and sticky bits of a document mean nothing to the system or its "
     "readers; the run keeps them only because it keeps the bits as it finds them"),
    ("files: room set aside grows the file",
     "src/host/files/system_file_posix.cpp", "SystemFile::allocate",
     "FALLOC_FL_KEEP_SIZE,\n",
     "0,\n",
     None),
    ("files: room not given back on the failure path",
     "src/host/files/files.cpp", "OutputFile::~OutputFile",
     "  if (end >= 0 && (startedOver_ || holdsAllocationBeyond(end))) file_.cutAtQuietly(end);",
     "  if (end >= 0 && startedOver_) file_.cutAtQuietly(end);",
     None),
    ("files: a document started over keeps its tail after a failure",
     "src/host/files/files.cpp", "OutputFile::~OutputFile",
     "  if (end >= 0 && (startedOver_ || holdsAllocationBeyond(end))) file_.cutAtQuietly(end);",
     "  if (end >= 0 && holdsAllocationBeyond(end)) file_.cutAtQuietly(end);",
     None),
    ("files: the folder's error number lost",
     "src/host/files/system_file_posix.cpp", "checkFolderWritable",
     "  failFileOperation(shownFolder(folder), \"write in this folder\", error);",
     "  failFileOperation(shownFolder(folder), \"write in this folder\", 0 * error);",
     None),
    ("files: no birth time in the identity",
     "src/host/files/file_identity_posix.cpp", "identityOf",
     "  if ((status.stx_mask & STATX_BTIME) != 0) text",
     "  if (false) text",
     None),
    ("files: closed standard descriptors left closed",
     "src/main/vestibar.cpp", "main",
     "  vestibar::openClosedStandardDescriptors();",
     "",
     "the first file the converter opens is its folder, which nothing can write into, so "
     "today a closed descriptor is taken by it and the messages reach no file all the same; "
     "BinaryFailureTest.LinesBeforeADamagedRecordStayInTheDocument checks that they do not"),
    # The speed paths, against the general ones beside them.
    ("lines: the line writer puts the status one column late",
     "src/logs/record_line.cpp", "RecordLineWriter::layOut",
     "  putStatus(line + at.status.column, at.status.width, record.status);",
     "  putStatus(line + at.status.column + 1, at.status.width - 1, record.status);",
     None),
    ("sort: a line that begins another sorted after it",
     "src/run/line_sort.cpp", "lineBefore",
     "  if (a.size != b.size) return a.size < b.size;",
     "  if (a.size != b.size) return a.size > b.size;",
     None),
    # vestibar-view.
    ("view: RT-OK taken for a status",
     "src/view/document_layout.cpp", "isStatus",
     "  return dash != std::string_view::npos && dash <= 1;",
     "  return dash != std::string_view::npos && dash <= 2;",
     None),
    ("view: a misfit reported before its paragraph is written",
     "src/view/document_reader.cpp", "misfit",
     "    sink_.misfit(paragraph, reason, number_);\n    reportMisfit(reason);",
     "    reportMisfit(reason);\n    sink_.misfit(paragraph, reason, number_);",
     None),
    ("view: a read error taken for the end of the file",
     "src/view/paragraph_reader.cpp", "ParagraphReader::readMore",
     "  if (input_.bad()) {",
     "  if (false) {",
     None),
    ("view: a read that failed not reported",
     "src/view/document_reader.cpp", "readDocument",
     "  report(reader.failure());\n",
     "",
     None),
    ("view: a paragraph cut short at the end not reported",
     "src/view/document_reader.cpp", "read",
     "      if (end != ParagraphEnd::kLineEnd) call = Misfit{std::string(misfitOfEnd(end))};",
     "",
     None),
    ("view: the LF line ends of a document not followed",
     "src/view/document_reader.cpp", "readParagraphs",
     "  if (form.lineFeeds) reader.endParagraphsAtLineFeeds();",
     "",
     None),
    ("view: a UTF-8 document read as code page 437",
     "src/view/document_reader.cpp", "readParagraphs",
     "    if (why.empty() && (readHeaderColumns(cp437) || beginsAsRecordLine(cp437))) {",
     "    if (false) {",
     None),
    ("view: no warning of an unfinished run's record lines",
     "src/view/document_reader.cpp", "read",
     "    report_(std::string(warning));\n",
     "",
     None),
    ("view: no word of where the last finished document is",
     "src/view/run_leftovers.cpp", "unfinishedRunNote",
     "  if (!isRegularFile(folder / kMarkName)) return {};",
     "  return {};",
     None),
    ("view: the repeats of several documents shown",
     "src/view/file_findings.h", "call",
     "    if (repeats_ != nullptr && !repeats_->isNew(call)) {",
     "    if (false) {",
     None),
    ("view: a call that one document holds twice counted once",
     "src/view/call_repeats.cpp", "CallRepeats::isNew",
     "  if (slot.seen > slot.kept) {",
     "  if (slot.kept == 0) {",
     None),
    ("view: CSV of several documents without the document of each row",
     "src/view/view_program.cpp", "showStreamed",
     "showing.severalDocuments() ? &name : nullptr",
     "nullptr",
     None),
    ("view: a reader of standard output that has gone reported as a failure",
     "src/view/output_writer.cpp", "OutputWriter::failStandardOutput",
     "  if (error == EPIPE) throw ReaderGone();",
     "  if (false) throw ReaderGone();",
     None),
    ("view: the blanks at the text's line ends kept",
     "src/view/streamed_forms.cpp", "appendParagraphText",
     "    if (widths == LineWidths::kTrimmed) line = ",
     "    if (false) line = ",
     None),
    ("view: no FILE on a terminal waits for the terminal",
     "src/view/unnamed_input.cpp", "unnamedInput",
     "  if (!inputIsATerminal) return {\"-\", \"\"};",
     "  return {\"-\", \"\"};",
     None),
    ("view: a voice call's USRABT taken for a failure",
     "src/view/call_kind.cpp", "isFailedFax",
     "  return (kind == CallKind::kReceivedFax || kind == CallKind::kSentFax) && result != \"OK\";",
     "  return result != \"OK\";",
     None),
    ("view: a control byte of a document reaches the terminal",
     "src/view/cp437.cpp", "cp437Character",
     "  if (byte < kControlGlyphs.size()) return kControlGlyphs[byte];\n",
     "",
     None),
    ("view: a name in a report shown as it stands",
     "src/view/view_program.cpp", "report",
     "<< visibleText(message) <<",
     "<< message <<",
     None),
    ("view: a lack of memory aborts the view",
     "src/view/view_program.cpp", "runView",
     "  } catch (const std::bad_alloc&) {\n"
     "    report(streams.errors, \"not enough memory\");\n"
     "  } catch (const std::exception& failure) {\n"
     "    report(streams.errors, failure.what());\n"
     "  }\n",
     "  } catch (const FatalError& failure) {\n"
     "    report(streams.errors, failure.what());\n"
     "  }\n",
     None),
    ("view: the summary keeps every call",
     "src/view/view_program.cpp", "call",
     "    tally_.addCall(call);\n",
     "    tally_.addCall(call);\n"
     "    static std::vector<CallEntry> kept;\n"
     "    kept.push_back(call);\n",
     None),
    ("view: no word of a page larger than a browser opens at ease",
     "src/view/view_program.cpp", "showCollected",
     "  if (size > kComfortablePageBytes) report(",
     "  if (false) report(",
     None),
    ("view: a control character left in the Word document's XML",
     "src/view/word_document.cpp", "appendXmlText",
     "    } else if (byte < 0x20 || byte == 0x7F) {",
     "    } else if (byte == 0x00) {",
     None),
    ("view: a call's two lines not kept on one page of the Word document",
     "src/view/word_document.cpp", "stylesPart",
     "<w:qFormat/><w:pPr><w:keepLines/>",
     "<w:qFormat/><w:pPr>",
     None),
    ("view: the Word document's side margins too wide for 80 columns",
     "src/view/word_document.cpp", "kSideMargin",
     "constexpr int kSideMargin = 850;",
     "constexpr int kSideMargin = 1800;",
     None),
    ("output: the new file not synced before its rename",
     "src/host/output/output_target.cpp", "OutputTarget::finish",
     "  file_.syncToDisk();\n",
     "",
     None),
    ("output: a pipe replaced after the look written through",
     "src/host/output/output_target.cpp", "OutputTarget::open",
     "  if (!isWrittenAsItStands(file.kind())) failChanged(name_, file.kind());\n",
     "",
     None),
    ("output: the file named where the folder refuses the new one",
     "src/host/output/output_target_posix.cpp", "createScratchFile",
     "  if (descriptor < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {",
     "  if (false) {",
     None),
    ("xlsx: the zlib writer's columns wider than libxlsxwriter's",
     "src/view/workbook_zlib.cpp", "storedWidth",
     "  constexpr int kPadding = 5;",
     "  constexpr int kPadding = 6;",
     None),
    ("xlsx: the zlib writer's formats of the start and the duration swapped",
     "src/view/workbook_zlib.cpp", "stylesPart",
     "{kDateFormat, kTimeFormat, kSecondsFormat}",
     "{kDateFormat, kSecondsFormat, kTimeFormat}",
     None),
    ("zip: each part's CRC-32 taken of its first byte alone, the Word document's too",
     "src/view/ooxml_package.cpp", "ZipArchive::add",
     "static_cast<uInt>(bytes.size()));",
     "static_cast<uInt>(bytes.empty() ? 0 : 1));",
     None),
    # Failure reports.
    ("naming: the working copy's name left out",
     "src/logs/record_naming.cpp", "RecordNaming::log",
     "  if (!readName_.empty()) text += \" (\" + readName_ + \")\";",
     "",
     None),
    ("naming: the merged record counted in the wrong log",
     "src/logs/record_naming.cpp", "RecordNaming::record",
     "  const bool fromSecond = !second_.empty() && number > firstCount_;",
     "  const bool fromSecond = !second_.empty() && number >= firstCount_;",
     None),
]


# Finding the functions of a C++ source: enough of the language for this tree's own style.

_HEAD = re.compile(r'^[ \t]*(?:[\w:<>,&*~]+[ \t]+)*?(?:[\w:<>,&*]+[ \t]+)?[&*]*'
                   r'(?P<name>~?[A-Za-z_][\w]*(?:::~?[A-Za-z_]\w*)*)\s*\(', re.M)


def _skip_literal(text, i):
    """From a quote at i, the index just past the literal."""
    if text[i] == '"' and i > 0 and text[i - 1] == 'R':
        end = text.index('(', i)
        delimiter = ')' + text[i + 1:end] + '"'
        return text.index(delimiter, end) + len(delimiter)
    quote = text[i]
    i += 1
    while text[i] != quote:
        i += 2 if text[i] == '\\' else 1
    return i + 1


def _matching(text, i, opening, closing):
    """From the opening bracket at i, the index of its closing one, past literals and comments."""
    depth = 0
    while i < len(text):
        c = text[i]
        if text.startswith('//', i):
            i = text.find('\n', i)
            if i < 0:
                return -1
            continue
        if text.startswith('/*', i):
            i = text.index('*/', i) + 2
            continue
        if c in '"\'':
            if c == "'" and i > 0 and text[i - 1].isalnum():  # a digit separator
                i += 1
                continue
            i = _skip_literal(text, i)
            continue
        if c == opening:
            depth += 1
        elif c == closing:
            depth -= 1
            if depth == 0:
                return i
        i += 1
    return -1


def definitions(text):
    """(name, start, end) of each function defined in the text: from the start of the line that
    names it to just past its closing brace."""
    found = []
    for match in _HEAD.finditer(text):
        head = text[match.start():match.end()]
        if re.match(r'\s*(if|for|while|switch|return|catch|sizeof|case|else|do|throw|new|delete)\b', head):
            continue
        open_paren = match.end() - 1
        close = _matching(text, open_paren, '(', ')')
        if close < 0:
            continue
        j = close + 1
        # What may stand between the parameters and the body.
        while j < len(text) and text[j] not in ';{}=':
            if text[j] == '(':
                j = _matching(text, j, '(', ')')
                if j < 0:
                    break
            j += 1
        if j < 0 or j >= len(text) or text[j] != '{':
            continue
        end = _matching(text, j, '{', '}')
        if end < 0:
            continue
        found.append((match.group('name'), match.start(), end + 1))
    return found


def regions(source, anchor):
    """Where the anchor's text stands: the bodies of the functions of that name, or else the
    definition of the constant of that name."""
    found = [(start, end) for name, start, end in definitions(source) if name == anchor]
    if found:
        return found
    constant = re.search(r"^[^\n]*\b" + re.escape(anchor) + r"\b[^\n;]*=[^;]*;", source, re.M)
    return [(constant.start(), constant.end())] if constant else []


def planted(source, anchor, find, replace):
    """The source with the fault planted, or the reason it cannot be."""
    places = regions(source, anchor)
    if not places:
        return None, f"no function {anchor}"
    hits = [start + at for start, end in places
            for at in [m.start() for m in re.finditer(re.escape(find), source[start:end])]]
    if len(hits) != 1:
        return None, f"the text to replace stands {len(hits)} times in {anchor}, not once"
    at = hits[0]
    return source[:at] + replace + source[at + len(find):], None


def check(root):
    stale = 0
    for name, path, anchor, find, replace, _ in FAULTS:
        try:
            with open(os.path.join(root, path), encoding="utf-8") as source:
                text = source.read()
        except OSError as failure:
            print(f"STALE     {name}: {path}: {failure.strerror}")
            stale += 1
            continue
        changed, why = planted(text, anchor, find, replace)
        if changed is None or changed == text:
            print(f"STALE     {name}: {path}: {why or 'the fault changes nothing'}")
            stale += 1
    if stale:
        print(f"{stale} of the {len(FAULTS)} planted faults no longer fit the code; mend their texts")
    else:
        print(f"all {len(FAULTS)} planted faults fit the code")
    return 1 if stale else 0


def run(command, cwd, quiet=True):
    return subprocess.run(command, cwd=cwd, text=True, capture_output=quiet)


def failing_tests(build, jobs):
    result = run(["ctest", "--test-dir", build, "-j", str(jobs), "--timeout", "300"], cwd=build)
    # Only the failed ones: a test that skips (the demo's, in a copy that is no git work tree) is
    # listed apart.
    failed = result.stdout.partition("The following tests FAILED:")[2]
    # "  12 - Name (Failed)", or "  12 - Name  # GetParam() = Value (Failed)" for a case of a table.
    return re.findall(r"^\s*\d+ - (\S+)", failed, re.MULTILINE)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--only", default="")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 4)
    parser.add_argument("--keep", action="store_true")
    parser.add_argument("--check", action="store_true")
    options = parser.parse_args()
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    if options.check:
        sys.exit(check(root))
    scratch = tempfile.mkdtemp(prefix="vestibar-faults-")
    tree = os.path.join(scratch, "tree")
    build = os.path.join(scratch, "build")
    shutil.copytree(root, tree, ignore=shutil.ignore_patterns("build", ".git"))
    print(f"building a copy of the tree in {scratch}", flush=True)
    if run(["cmake", "-S", tree, "-B", build, "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
            "-DBUILD_TESTING=ON"], cwd=scratch).returncode != 0 or \
       run(["cmake", "--build", build, "-j", str(options.jobs)], cwd=scratch).returncode != 0:
        sys.exit("the unchanged tree does not build")
    if failing_tests(build, options.jobs):
        sys.exit("tests fail on the unchanged tree; mend them first")

    gaps = 0
    for name, path, anchor, find, replace, harmless in FAULTS:
        if options.only not in name:
            continue
        file = os.path.join(tree, path)
        with open(file, encoding="utf-8") as source:
            original = source.read()
        changed, why = planted(original, anchor, find, replace)
        if changed is None:
            print(f"STALE     {name}: {path}: {why}")
            gaps += 1
            continue
        with open(file, "w", encoding="utf-8") as source:
            source.write(changed)
        try:
            built = run(["cmake", "--build", build, "-j", str(options.jobs)], cwd=scratch)
            if built.returncode != 0:
                print(f"NO BUILD  {name}: the planted fault does not build; mend its text")
                gaps += 1
                continue
            failed = failing_tests(build, options.jobs)
        finally:
            with open(file, "w", encoding="utf-8") as source:
                source.write(original)
        if failed:
            shown = ", ".join(failed[:3]) + (f" and {len(failed) - 3} more" if len(failed) > 3 else "")
            print(f"caught    {name}: {shown}", flush=True)
        elif harmless:
            print(f"passes    {name}: harmless, {harmless}", flush=True)
        else:
            print(f"MISSED    {name}: no test fails", flush=True)
            gaps += 1
    run(["cmake", "--build", build, "-j", str(options.jobs)], cwd=scratch)
    if options.keep:
        print(f"the scratch folder stays: {scratch}")
    else:
        shutil.rmtree(scratch, ignore_errors=True)
    sys.exit(1 if gaps else 0)


if __name__ == "__main__":
    main()
