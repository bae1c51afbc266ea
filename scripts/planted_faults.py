#!/usr/bin/env python3
"""Plants faults in the crash-safety, lock and file code, one at a time, and tells which tests
catch each of them: a tool for whoever changes this code next, not a gate.

Each fault is a small edit that changes behaviour a user depends on. The tool copies the working
tree into a scratch folder, builds it once, then for each fault makes the edit there, builds,
runs every test, and puts the file back. A fault that no test catches is listed with the reason
given for it when it is known to be harmless; any other fault that passes is a gap in the tests.

  scripts/planted_faults.py [--only TEXT] [--jobs N] [--keep]

--only runs the faults whose name holds TEXT; --keep leaves the scratch folder. Takes about 20
seconds a fault on a 15-core machine.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

# name, file, text to find (exactly once), what to put there, and, for a fault that no test can
# or need catch, why it is harmless.
FAULTS = [
    # The mark knows files, not names.
    ("mark: identity ignored", "src/run/run_mark.cpp",
     "return !entry.identity.empty() && entry.identity == now.identity &&",
     "return true || (!entry.identity.empty() && entry.identity == now.identity) ||", None),
    ("mark: change time of a complete working copy ignored", "src/run/run_mark.cpp",
     "(entry.changed.empty() || entry.changed == now.changed)", "true", None),
    ("mark: the kept backup never recognised", "src/run/run_mark.cpp",
     "return entry != earlier_.end() && !entry->second.identity.empty() &&",
     "return false && entry != earlier_.end() && !entry->second.identity.empty() &&", None),
    ("mark: the earlier mark not carried into the new one", "src/run/run_mark.cpp",
     "    lines += lineOf(name, entry.identity, entry.changed);", "", None),
    ("mark: the earlier mark replaced by deleting it first", "src/run/run_mark.cpp",
     "    file_ = std::make_unique<OutputFile>(files_.path(Slot::kWorkFile));\n"
     "    file_->write(lines);\n    file_->sync();\n    file_->renameTo(files_.markPath());",
     "    removeFile(files_.markPath());\n"
     "    file_ = std::make_unique<OutputFile>(files_.markPath());\n"
     "    file_->write(lines);\n    file_->sync();", None),
    ("mark: a file named without syncing", "src/run/run_mark.cpp",
     "  write(lineOf(FileTable::name(slot), made.identity, \"\"), true);",
     "  write(lineOf(FileTable::name(slot), made.identity, \"\"), false);",
     "only a power loss shows it: the line is written before the change all the same"),
    ("mark: a long mark read whole", "src/run/run_mark.cpp",
     "  if (facts.size > static_cast<std::int64_t>(kLongestMark) || text.size() > kLongestMark) {",
     "  if (false) {", None),
    ("mark: lines of other names taken in", "src/run/run_mark.cpp",
     "    if (isMarkedName(name, files)) earlier_[std::string(name)] = entry;",
     "    earlier_[std::string(name)] = entry;",
     "a line of another name is never asked for, so it changes nothing"),
    ("mark: the backup noted after the rename", "src/run/conversion_run.cpp",
     "      mark.noteBackup(previous);\n      renameFile(document, backup);",
     "      renameFile(document, backup);\n      mark.noteBackup(previous);",
     "VESTIBAR.DOC is not named yet then: a restored backup counts as finished all the same"),
    # The order of the changes.
    ("run: the document named after the first write", "src/run/conversion_run.cpp",
     "  auto file = std::make_unique<OutputFile>(document, options);\n"
     "  mark.add(Slot::kDocument, file->facts());",
     "  auto file = std::make_unique<OutputFile>(document, options);\n"
     "  file->write(\"x\");\n  file->flush();\n  file->startOver();\n"
     "  mark.add(Slot::kDocument, file->facts());", None),
    ("run: the document not named at all", "src/run/conversion_run.cpp",
     "  mark.add(Slot::kDocument, file->facts());", "", None),
    ("assembly: the mark deleted before the working copies", "src/run/document_assembly.cpp",
     "  if (conversion.logVersion == \"3.00\") {\n"
     "    removeWorkingCopy(files, Slot::kVoiceLog, mark);",
     "  mark.remove();\n  if (conversion.logVersion == \"3.00\") {\n"
     "    removeWorkingCopy(files, Slot::kVoiceLog, mark);", None),
    ("assembly: the final document not synced", "src/run/document_assembly.cpp",
     "  document.sync();\n  document.close();", "  document.close();",
     "only a power loss shows it"),
    ("assembly: a working copy deleted whatever file it is", "src/run/document_assembly.cpp",
     "  if (mark.madeByThisRun(slot, factsOf(files.path(slot)))) removeFile(files.path(slot));",
     "  if (mark.madeByThisRun(slot, factsOf(files.path(slot))) || true) {\n"
     "    removeFile(files.path(slot));\n  }", None),
    # The checks before the first change.
    ("run: a leftover document backed up like a finished one", "src/run/conversion_run.cpp",
     "    if (previous.size == 0 || leftover) {", "    if (previous.size == 0) {", None),
    ("run: VESTIBAR.DOC and VESTIBAR.SIK as one file renamed", "src/run/conversion_run.cpp",
     "    } else if (factsOf(backup).identity == previous.identity) {\n"
     "      removeFile(document);", "    } else if (false) {", None),
    ("run: an unknown document taken for a finished one", "src/run/conversion_run.cpp",
     "  if (document.size == 0 ||\n"
     "      mark.leftover(Slot::kDocument, document) != RunMark::Left::kAnotherFile ||",
     "  if (true ||", None),
    ("run: an unknown working copy made anew", "src/run/conversion_run.cpp",
     "      case RunMark::Left::kAnotherFile:\n        refuseUnknownWorkingCopy(FileTable::name(slot));\n"
     "      case RunMark::Left::kThisFile:\n        leftovers",
     "      case RunMark::Left::kAnotherFile:\n      case RunMark::Left::kThisFile:\n        leftovers",
     None),
    ("run: the stale-copy refusal checks KESTAL.LOG only", "src/run/conversion_run.cpp",
     "    probeSize(files.path(slot));\n    if (files.shownName(slot) != FileTable::name(slot)) continue;",
     "    probeSize(files.path(slot));\n    if (slot == Slot::kFaxLog) continue;\n"
     "    if (files.shownName(slot) != FileTable::name(slot)) continue;", None),
    ("run: a left-over voice copy kept", "src/run/conversion_run.cpp",
     "  for (const Slot slot : kWorkingCopies) removeFile(files.path(slot));",
     "  removeFile(files.path(Slot::kFaxLog));", None),
    ("run: a read-only document not refused", "src/run/conversion_run.cpp",
     "  if (document.kind != FileKind::kAbsent) checkWritable(files.path(Slot::kDocument));", "",
     None),
    ("run: a folder without logs replaces the document", "src/run/conversion_run.cpp",
     "  for (const Slot slot : kWorkingCopies) showMissingLog(files, slot, console, keyboard);",
     "  return;", None),
    ("run: the disk room not checked", "src/run/disk_room.cpp",
     "  if (needed <= available) return;", "  return;", None),
    ("run: leftovers not counted as free", "src/run/disk_room.cpp",
     "  const std::uint64_t available = *free + ownLeftovers;",
     "  const std::uint64_t available = *free;", None),
    ("run: logs only under upper-case names", "src/run/log_names.cpp",
     "    if (found.size() == 1) files.setFoundName(slot, found[0]);", "", None),
    ("run: names that differ only in case not refused", "src/run/log_names.cpp",
     "    if (found.size() > 1) {", "    if (false) {", None),
    ("run: the notice claims a kept backup when none exists", "src/run/program.cpp",
     "  report(host, conversion.backupKept\n", "  report(host, true\n", None),
    ("run: no word of a folder without logs", "src/run/program.cpp",
     "  if (!conversion.foundNoLog) return;", "  return;", None),
    # The lock.
    ("lock: a shared lock", "src/host/folder_lock_posix.cpp", "LOCK_EX | LOCK_NB",
     "LOCK_SH | LOCK_NB", None),
    ("lock: every lock error taken for another run", "src/host/folder_lock_posix.cpp",
     "  } else if (errno == EWOULDBLOCK) {", "  } else if (true) {",
     "no test can make flock fail otherwise; the run refuses either way, with a wrong reason"),
    ("lock: a failed lock ignored", "src/run/program.cpp",
     "    case FolderLock::State::kFailed:\n      break;",
     "    case FolderLock::State::kFailed:\n      return;", None),
    # The file layer.
    ("files: written through a hard link", "src/host/files.cpp",
     "    removeName(path, \"create\");\n", "", None),
    ("files: no exclusive create", "src/host/system_file_posix.cpp",
     "O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, mode);",
     "O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, mode);", None),
    ("files: symbolic links followed when writing", "src/host/system_file_posix.cpp",
     "O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, mode);", "O_WRONLY | O_CREAT | O_EXCL, mode);",
     "an exclusive create never follows a link either; the up-front checks name links first"),
    ("files: permission bits left to the umask", "src/host/system_file_posix.cpp",
     "  if (permissions && ::fchmod(descriptor, *permissions) != 0) {",
     "  if (false && ::fchmod(descriptor, *permissions) != 0) {", None),
    ("files: setgid and sticky bits dropped", "src/host/system_file_posix.cpp",
     "  facts.permissions = static_cast<unsigned>(status.stx_mode & 07777);",
     "  facts.permissions = static_cast<unsigned>(status.stx_mode & 0777);", None),
    ("files: room set aside grows the file", "src/host/system_file_posix.cpp",
     "FALLOC_FL_KEEP_SIZE,\n", "0,\n", None),
    ("files: room not given back on the failure path", "src/host/files.cpp",
     "  if (end >= 0 && (startedOver_ || holdsRoomBeyond(end))) file_.cutAtQuietly(end);",
     "  if (end >= 0 && startedOver_) file_.cutAtQuietly(end);", None),
    ("files: a document started over keeps its tail after a failure", "src/host/files.cpp",
     "  if (end >= 0 && (startedOver_ || holdsRoomBeyond(end))) file_.cutAtQuietly(end);",
     "  if (end >= 0 && holdsRoomBeyond(end)) file_.cutAtQuietly(end);", None),
    ("files: the folder's error number lost", "src/host/system_file_posix.cpp",
     "  failFileOperation(shownFolder(folder), \"write in this folder\", error);",
     "  failFileOperation(shownFolder(folder), \"write in this folder\", 0 * error);", None),
    ("files: no birth time in the identity", "src/host/system_file_posix.cpp",
     "  if ((status.stx_mask & STATX_BTIME) != 0) {", "  if (false) {", None),
    ("files: closed standard descriptors left closed", "src/main.cpp",
     "  vestibar::openClosedStandardDescriptors();", "", None),
    # vestibar-view.
    ("view: RT-OK taken for a status", "src/view/document_layout.cpp",
     "  return dash != std::string_view::npos && dash <= 1;",
     "  return dash != std::string_view::npos && dash <= 2;", None),
    ("view: a misfit reported before its paragraph is written", "src/view/document_reader.cpp",
     "    sink_.misfit(paragraph, reason, number_);\n    reportMisfit(reason);",
     "    reportMisfit(reason);\n    sink_.misfit(paragraph, reason, number_);", None),
    ("view: a read error taken for the end of the file", "src/view/paragraph_reader.cpp",
     "  if (input_.bad()) failFileOperation(name_, \"read\", errno != 0 ? errno : EIO);", "",
     None),
    ("view: a paragraph cut short at the end not reported", "src/view/document_reader.cpp",
     "      if (end != ParagraphEnd::kLineEnd) call = Misfit{std::string(misfitOfEnd(end))};", "",
     None),
    ("view: the LF line ends of a document not followed", "src/view/document_reader.cpp",
     "  if (form.lineFeeds) reader.endParagraphsAtLineFeeds();", "", None),
    ("view: a UTF-8 document read as code page 437", "src/view/document_reader.cpp",
     "    if (why.empty() && (readHeaderColumns(cp437) || beginsAsRecordLine(cp437))) {",
     "    if (false) {", None),
    ("view: no warning of an unfinished run's record lines", "src/view/document_reader.cpp",
     "    report_(std::string(warning));\n", "", None),
    ("view: no word of where the last finished document is", "src/view/run_leftovers.cpp",
     "  if (!isRegularFile(folder / kMarkName)) return {};", "  return {};", None),
    ("view: the repeats of several documents shown", "src/view/view_program.cpp",
     "    if (repeats_ != nullptr && !repeats_->isNew(call)) {", "    if (false) {", None),
    ("view: a call that one document holds twice counted once", "src/view/call_repeats.cpp",
     "  if (slot.seen > slot.kept) {", "  if (slot.kept == 0) {", None),
    ("view: CSV of several documents without the document of each row",
     "src/view/view_program.cpp", "showing.severalDocuments() ? &name : nullptr", "nullptr", None),
    ("view: a reader of standard output that has gone reported as a failure",
     "src/view/view_program.cpp", "    if (error == EPIPE) {", "    if (false) {", None),
    ("view: the blanks at the text's line ends kept", "src/view/view_output.cpp",
     "    if (widths == LineWidths::kTrimmed) line = ", "    if (false) line = ", None),
    ("view: no FILE on a terminal waits for the terminal", "src/view/unnamed_input.cpp",
     "  if (!inputIsATerminal) return {\"-\", \"\"};", "  return {\"-\", \"\"};", None),
    ("view: a voice call's USRABT taken for a failure", "src/view/call_summary.cpp",
     "  return (kind == CallKind::kReceivedFax || kind == CallKind::kSentFax) && result != \"OK\";",
     "  return result != \"OK\";", None),
    ("view: a control byte of a document reaches the terminal", "src/view/cp437.cpp",
     "  if (byte < kControlGlyphs.size()) return kControlGlyphs[byte];\n", "", None),
    ("view: a name in a report shown as it stands", "src/view/view_program.cpp",
     "<< visibleText(message) <<", "<< message <<", None),
    ("view: a lack of memory aborts the view", "src/view/view_program.cpp",
     "  } catch (const std::bad_alloc&) {\n    report(streams.errors, \"not enough memory\");\n"
     "  } catch (const std::exception& failure) {\n    report(streams.errors, failure.what());\n"
     "  }\n", "  } catch (const FatalError& failure) {\n    report(streams.errors, failure.what());\n"
     "  }\n", None),
    ("view: the summary keeps every call", "src/view/view_program.cpp",
     "    tally_.addCall(call);\n",
     "    tally_.addCall(call);\n    static std::vector<CallEntry> kept;\n    kept.push_back(call);\n",
     None),
    ("view: no word of a page larger than a browser opens at ease", "src/view/view_program.cpp",
     "  if (size > kComfortablePageBytes) report(", "  if (false) report(", None),
    ("output: the new file not synced before its rename", "src/host/output_target.cpp",
     "  file_.syncToDisk();\n", "", None),
    ("output: a pipe replaced after the look written through", "src/host/output_target.cpp",
     "  if (!isWrittenAsItStands(file.kind())) failChanged(name_, file.kind());\n", "", None),
    ("output: the file named where the folder refuses the new one",
     "src/host/output_target_posix.cpp",
     "  if (descriptor < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {",
     "  if (false) {", None),
    ("view: a control character left in the Word document's XML", "src/view/word_document.cpp",
     "    } else if (byte < 0x20 || byte == 0x7F) {", "    } else if (byte == 0x00) {", None),
    ("view: a call's two lines not kept on one page of the Word document",
     "src/view/word_document.cpp",
     "<w:qFormat/><w:pPr><w:keepLines/>", "<w:qFormat/><w:pPr>", None),
    ("view: the Word document's side margins too wide for 80 columns",
     "src/view/word_document.cpp", "constexpr int kSideMargin = 850;",
     "constexpr int kSideMargin = 1800;", None),
    ("zip: each part's CRC-32 taken of its first byte alone, the Word document's too",
     "src/view/ooxml_package.cpp",
     "static_cast<uInt>(bytes.size()));", "static_cast<uInt>(bytes.empty() ? 0 : 1));", None),
    # Failure reports.
    ("naming: the working copy's name left out", "src/logs/record_naming.cpp",
     "  if (!readName_.empty()) text += \" (\" + readName_ + \")\";", "", None),
    ("naming: the merged record counted in the wrong log", "src/logs/record_naming.cpp",
     "  const bool fromSecond = !second_.empty() && number > firstCount_;",
     "  const bool fromSecond = !second_.empty() && number >= firstCount_;", None),
]


def run(command, cwd, quiet=True):
    return subprocess.run(command, cwd=cwd, text=True, capture_output=quiet)


def failing_tests(build, jobs):
    result = run(["ctest", "--test-dir", build, "-j", str(jobs), "--timeout", "300"], cwd=build)
    # Only the failed ones: a test that skips (the demo's, in a copy that is no git work tree) is
    # listed apart.
    failed = result.stdout.partition("The following tests FAILED:")[2]
    return re.findall(r"^\s*\d+ - (\S+) \(", failed, re.MULTILINE)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--only", default="")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 4)
    parser.add_argument("--keep", action="store_true")
    options = parser.parse_args()
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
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
    for name, path, find, replace, harmless in FAULTS:
        if options.only not in name:
            continue
        file = os.path.join(tree, path)
        with open(file, encoding="utf-8") as source:
            original = source.read()
        if original.count(find) != 1:
            print(f"STALE     {name}: the text to replace is not in {path} exactly once")
            gaps += 1
            continue
        with open(file, "w", encoding="utf-8") as source:
            source.write(original.replace(find, replace))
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
