#include "run/version3_logs.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "host/fatal_error.h"
#include "host/files/files.h"
#include "logs/layout_b.h"
#include "logs/record_line.h"
#include "run/log_files.h"
#include "run/progress.h"
#include "run/run_mark.h"

namespace vestibar {
namespace {

// One fax log's part of the merged log: its records, the header's count of them as far as the
// log holds them, behind a header of `headerSize` bytes; `logSize` is the log's size as the
// merge took it.
struct MergedPart {
  Slot slot;
  std::int64_t logSize = 0;
  std::size_t headerSize = 0;
  std::uint64_t recordBytes = 0;
};

struct MergeState {
  int mergeTotal = 0;
  // The first 16 bytes (fewer when it is shorter) of the last input that had data.
  std::string savedHeader;
  // Set when an input held fewer bytes than its count promised: records of a later input would
  // land at the wrong offsets of the merged log.
  std::string_view shortInput;
  std::uint64_t recordBytes = 0;
  // The permission bits that every input shares: the merged log is no more open than its logs.
  std::optional<unsigned> permissions;
  std::vector<MergedPart> parts;
};

// Working copies are named in the mark, with their identity, before anything is written into
// them, and noted once complete; they keep the permission bits of the logs they are made from.
// Failures name them as what they are.
OutputFile::Options workingCopyOptions(std::optional<unsigned> permissions, std::string shownName) {
  OutputFile::Options options;
  options.permissions = permissions;
  options.shownName = std::move(shownName);
  return options;
}

std::string workingCopyName(Slot copy, std::string_view madeFrom) {
  std::string name(FileTable::name(copy));
  name.append(" (the working copy of ").append(madeFrom).append(")");
  return name;
}

std::string faxLogsNamed(const FileTable& files) {
  std::string names(files.shownName(Slot::kFaxInLog));
  names.append(" and ").append(files.shownName(Slot::kFaxOutLog));
  return names;
}

// Noted complete with the facts of what it finally holds, which it gives. Neither the copy nor
// the note waits for the disk: after a power loss that kept the note but not all of the copy's
// bytes, a later run tells the copy by its bytes instead.
FileFacts completeWorkingCopy(Slot slot, OutputFile& copy, RunMark& mark) {
  copy.finish();
  FileFacts written = copy.facts();
  mark.complete(slot, written);
  copy.close();
  return written;
}

// The part of a fax log with content that the merge takes from its first `logSize` bytes: as
// many records as its header counts, as far as those bytes hold them. A count that no log can
// hold is fatal.
MergedPart partOf(const FileTable& files, LogFiles& logs, Slot slot, std::int64_t logSize,
                  std::string& header, int& count) {
  header = logs.head(slot, std::min<std::size_t>(layout_b::kHeaderSize,
                                                 static_cast<std::size_t>(logSize)));
  count = recordCountOf(header, layout_b::kCountOffset, files.shownName(slot));
  const std::uint64_t counted = static_cast<std::uint64_t>(count) * layout_b::kRecordSize;
  const std::uint64_t held = static_cast<std::uint64_t>(logSize) - header.size();
  return {slot, logSize, header.size(), std::min(counted, held)};
}

// The logs a working copy carries, as the mark names them.
std::vector<RunMark::Made::Source> sourcesOf(const std::vector<MergedPart>& parts) {
  std::vector<RunMark::Made::Source> sources;
  sources.reserve(parts.size());
  for (const MergedPart& part : parts) {
    sources.push_back({std::string(FileTable::name(part.slot)), part.logSize});
  }
  return sources;
}

// Takes a fax log into the merge, once its "Processing" is on the screen: its header, its count
// and its part, which are checked against those before it.
void mergeInput(const FileTable& files, LogFiles& logs, Slot slot, MergeState& state) {
  const std::string_view name = files.shownName(slot);
  state.permissions = state.permissions.value_or(07777) & logs.fromStart(slot).facts().permissions;
  std::string header;
  int count = 0;
  const MergedPart part = partOf(files, logs, slot, logs.size(slot), header, count);
  if (count != 0 && !state.shortInput.empty()) {
    throw FatalError(std::string(state.shortInput) +
                     ": the log holds fewer records than its header counts, so the records of " +
                     std::string(name) + " cannot be merged behind them");
  }
  if (state.mergeTotal + count > static_cast<int>(kLargestRecordCount)) {
    throw FatalError(std::string(name) + ": the merged fax logs would hold " +
                     std::to_string(state.mergeTotal + count) + " records, more than 32767");
  }
  state.savedHeader = std::move(header);
  state.mergeTotal += count;
  state.recordBytes += part.recordBytes;
  if (part.recordBytes < static_cast<std::uint64_t>(count) * layout_b::kRecordSize) {
    state.shortInput = name;
  }
  state.parts.push_back(part);
}

// The saved header with the merged count in bytes 10 and 11. A header shorter than 16 bytes is
// completed with zero bytes when records follow it, so that they start at offset 16 where the
// reader looks for them.
std::string mergedHeader(const MergeState& state) {
  std::string header = state.savedHeader;
  if (header.size() < layout_b::kHeaderSize && state.recordBytes > 0) {
    header.resize(layout_b::kHeaderSize, '\0');
  }
  const std::string tail = header.size() > layout_b::kCountOffset + 2
                               ? header.substr(layout_b::kCountOffset + 2)
                               : std::string();
  header.resize(std::min(header.size(), layout_b::kCountOffset));
  header += static_cast<char>(state.mergeTotal & 255);
  header += static_cast<char>(state.mergeTotal / 256);
  return header + tail;
}

// Each fax log is looked at, with its message on the status row, before the merged log is made:
// the header ahead of the records holds the count of both. Then the records go from the logs
// themselves into the merged log, which needs no spool between them. Notes in `result` how many
// of the merged records came from VORNIN.LOG.
void mergeFaxLogs(const FileTable& files, LogFiles& logs, RunMark& mark, Console& console,
                  Keyboard& keyboard, Version3Logs& result) {
  MergeState state;
  for (const Slot slot : {Slot::kFaxInLog, Slot::kFaxOutLog}) {
    toStatusRow(console);
    console.setColours(kBusyForeground, kBackground);
    if (!logs.hasContent(slot)) {
      reportMissingLog(console, keyboard, files.shownName(slot));
      logs.settleMissing(slot);
    } else {
      reportProcessing(console, files.shownName(slot));
      mergeInput(files, logs, slot, state);
    }
    if (slot == Slot::kFaxInLog) result.faxInRecords = static_cast<std::size_t>(state.mergeTotal);
    eraseStatusRow(console);
    checkForBreak(keyboard);
  }
  console.setColours(kQuietForeground, kBackground);

  OutputFile merged(
      files.path(Slot::kFaxLog),
      workingCopyOptions(state.permissions, workingCopyName(Slot::kFaxLog, faxLogsNamed(files))));
  mark.add(Slot::kFaxLog, merged.facts(), sourcesOf(state.parts));
  merged.write(mergedHeader(state));
  merged.reserve(state.recordBytes);
  for (const MergedPart& part : state.parts) {
    InputFile& log = logs.fromStart(part.slot);
    log.seekTo(static_cast<std::int64_t>(part.headerSize));
    copyBytes(log, merged, part.recordBytes);
  }
  result.faxCopy = completeWorkingCopy(Slot::kFaxLog, merged, mark);
}

// A voice-mail log without content gives no copy: the voice log is then reported as missing.
void copyVoiceMailLog(const FileTable& files, LogFiles& logs, RunMark& mark, Version3Logs& result) {
  if (!logs.hasContent(Slot::kVoiceMailLog)) return;
  InputFile& log = logs.fromStart(Slot::kVoiceMailLog);
  const FileFacts source = log.facts();
  OutputFile copy(
      files.path(Slot::kVoiceLog),
      workingCopyOptions(source.permissions,
                         workingCopyName(Slot::kVoiceLog, files.shownName(Slot::kVoiceMailLog))));
  const std::int64_t size = logs.size(Slot::kVoiceMailLog);
  mark.add(Slot::kVoiceLog, copy.facts(),
           {{std::string(FileTable::name(Slot::kVoiceMailLog)), size}});
  copy.reserve(static_cast<std::uint64_t>(size));
  copyBytes(log, copy, static_cast<std::uint64_t>(size));
  result.voiceCopy = completeWorkingCopy(Slot::kVoiceLog, copy, mark);
}

// Reads a leftover file alongside the bytes a run writes into it, and tells whether they agree:
// each byte of the leftover is the byte written there, or zero, where a power loss kept the
// file's size but not all of its bytes.
class LeftoverCheck {
 public:
  explicit LeftoverCheck(InputFile& leftover)
      : leftover_(leftover), left_(static_cast<std::uint64_t>(leftover.sizeWhenOpened())) {
    leftover_.seekTo(0);
  }

  // Takes the next bytes a run writes; false once a byte disagrees with the leftover.
  bool agrees(std::string_view written) {
    const std::size_t count =
        static_cast<std::size_t>(std::min<std::uint64_t>(written.size(), left_));
    if (count == 0 || !agreeing_) return agreeing_;
    piece_.resize(count);
    if (leftover_.read(piece_.data(), count) != count) agreeing_ = false;
    for (std::size_t i = 0; agreeing_ && i < count; ++i) {
      if (piece_[i] != written[i] && piece_[i] != '\0') agreeing_ = false;
    }
    left_ -= count;
    return agreeing_;
  }
  // Takes up to `limit` bytes of `source` from where it stands, as a copy of them would.
  bool agreesWith(InputFile& source, std::uint64_t limit) {
    std::string block(std::size_t{64} * 1024, '\0');
    while (limit > 0 && agreeing_ && left_ > 0) {
      const std::size_t wanted =
          static_cast<std::size_t>(std::min<std::uint64_t>(limit, block.size()));
      const std::size_t count = source.read(block.data(), wanted);
      if (count == 0) break;
      agrees(std::string_view(block.data(), count));
      limit -= count;
    }
    return agreeing_;
  }
  // Whether every byte of the leftover agreed, and it holds nothing beyond the bytes taken.
  bool allTaken() const { return agreeing_ && left_ == 0; }

 private:
  InputFile& leftover_;
  std::uint64_t left_;
  std::string piece_;
  bool agreeing_ = true;
};

// The log of a source the mark names, where it still holds at least the bytes the run took.
std::optional<Slot> sourceLog(LogFiles& logs, const RunMark::Made::Source& source) {
  for (const Slot slot : {Slot::kVoiceMailLog, Slot::kFaxInLog, Slot::kFaxOutLog}) {
    if (source.log == FileTable::name(slot) && logs.size(slot) >= source.size &&
        source.size > 0) {
      return slot;
    }
  }
  return std::nullopt;
}

bool beginsMergedFaxLog(LogFiles& logs, const RunMark::Made& made, LeftoverCheck& check) {
  const FileTable& files = logs.files();
  MergeState state;
  for (const RunMark::Made::Source& source : made.sources) {
    const std::optional<Slot> slot = sourceLog(logs, source);
    if (!slot || (slot != Slot::kFaxInLog && slot != Slot::kFaxOutLog)) return false;
    std::string header;
    int count = 0;
    state.parts.push_back(partOf(files, logs, *slot, source.size, header, count));
    state.recordBytes += state.parts.back().recordBytes;
    state.mergeTotal += count;
    state.savedHeader = std::move(header);
  }
  if (!check.agrees(mergedHeader(state))) return false;
  for (const MergedPart& part : state.parts) {
    InputFile& log = logs.fromStart(part.slot);
    log.seekTo(static_cast<std::int64_t>(part.headerSize));
    if (!check.agreesWith(log, part.recordBytes)) return false;
  }
  return check.allTaken();
}

}  // namespace

void checkFaxLogCounts(const FileTable& files, LogFiles& logs) {
  MergeState state;
  for (const Slot slot : {Slot::kFaxInLog, Slot::kFaxOutLog}) {
    if (logs.hasContent(slot)) mergeInput(files, logs, slot, state);
  }
}

bool beginsWorkingCopy(LogFiles& logs, Slot copy, const RunMark::Made& made, InputFile& leftover) {
  LeftoverCheck check(leftover);
  if (copy == Slot::kFaxLog) return beginsMergedFaxLog(logs, made, check);
  if (made.sources.size() != 1) return false;
  const std::optional<Slot> log = sourceLog(logs, made.sources.front());
  if (log != Slot::kVoiceMailLog) return false;
  return check.agreesWith(logs.fromStart(*log), static_cast<std::uint64_t>(made.sources.front().size)) &&
         check.allTaken();
}

Version3Logs prepareVersion3Logs(const FileTable& files, LogFiles& logs, RunMark& mark,
                                 Console& console, Keyboard& keyboard) {
  Version3Logs result;
  copyVoiceMailLog(files, logs, mark, result);
  checkForBreak(keyboard);
  mergeFaxLogs(files, logs, mark, console, keyboard, result);
  return result;
}

}  // namespace vestibar
