#include "run/version3_logs.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "host/fatal_error.h"
#include "host/files.h"
#include "logs/layout_b.h"
#include "logs/record_line.h"
#include "run/progress.h"
#include "run/run_mark.h"

namespace vestibar {
namespace {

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

void completeWorkingCopy(const FileTable& files, Slot slot, OutputFile& copy, RunMark& mark) {
  copy.close();
  mark.complete(slot, factsOf(files.path(slot)));
}

// Copies the counted records, as far as the file holds them, to the spool.
void copyCountedRecords(InputFile& input, OutputFile& records, int count, MergeState& state,
                        std::string_view inputName) {
  const std::uint64_t counted = static_cast<std::uint64_t>(count) * layout_b::kRecordSize;
  records.reserve(counted);
  const std::uint64_t copied = copyBytes(input, records, counted);
  state.recordBytes += copied;
  if (copied < counted) state.shortInput = inputName;
}

void mergeInput(const FileTable& files, Slot slot, OutputFile& records, MergeState& state) {
  const std::string_view name = files.shownName(slot);
  InputFile input(files.path(slot));
  state.permissions = state.permissions.value_or(07777) & input.facts().permissions;
  std::string header(layout_b::kHeaderSize, '\0');
  header.resize(input.read(header.data(), header.size()));
  const int count = recordCountOf(header, layout_b::kCountOffset, name);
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
  copyCountedRecords(input, records, count, state, name);
  state.mergeTotal += count;
  input.close();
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

// Gives how many of the merged records came from VORNIN.LOG.
std::size_t mergeFaxLogs(const FileTable& files, RunMark& mark, Console& console,
                         Keyboard& keyboard) {
  MergeState state;
  std::size_t faxInRecords = 0;
  OutputFile records(files.path(Slot::kWorkFile));
  for (const Slot slot : {Slot::kFaxInLog, Slot::kFaxOutLog}) {
    const std::int64_t size = probeSize(files.path(slot));
    toStatusRow(console);
    console.setColours(kBusyForeground, kBackground);
    if (size == 0) {
      reportMissingLog(console, keyboard, files.path(slot));
    } else {
      reportProcessing(console, files.shownName(slot));
      mergeInput(files, slot, records, state);
    }
    if (slot == Slot::kFaxInLog) faxInRecords = static_cast<std::size_t>(state.mergeTotal);
    eraseStatusRow(console);
    checkForBreak(keyboard);
  }
  records.close();
  console.setColours(kQuietForeground, kBackground);

  OutputFile merged(
      files.path(Slot::kFaxLog),
      workingCopyOptions(state.permissions, workingCopyName(Slot::kFaxLog, faxLogsNamed(files))));
  mark.add(Slot::kFaxLog, merged.facts());
  merged.write(mergedHeader(state));
  merged.reserve(state.recordBytes);
  InputFile gathered(files.path(Slot::kWorkFile));
  copyBytes(gathered, merged, std::numeric_limits<std::uint64_t>::max());
  gathered.close();
  completeWorkingCopy(files, Slot::kFaxLog, merged, mark);
  removeFile(files.path(Slot::kWorkFile));
  return faxInRecords;
}

// A missing voice-mail log gives no copy: the voice log is then reported as missing.
void copyVoiceMailLog(const FileTable& files, RunMark& mark) {
  if (!fileExists(files.path(Slot::kVoiceMailLog))) return;
  InputFile log(files.path(Slot::kVoiceMailLog));
  const FileFacts source = log.facts();
  OutputFile copy(
      files.path(Slot::kVoiceLog),
      workingCopyOptions(source.permissions,
                         workingCopyName(Slot::kVoiceLog, files.shownName(Slot::kVoiceMailLog))));
  mark.add(Slot::kVoiceLog, copy.facts());
  copy.reserve(static_cast<std::uint64_t>(source.size));
  copyBytes(log, copy, std::numeric_limits<std::uint64_t>::max());
  log.close();
  completeWorkingCopy(files, Slot::kVoiceLog, copy, mark);
}

}  // namespace

Version3Logs prepareVersion3Logs(const FileTable& files, RunMark& mark, Console& console,
                                 Keyboard& keyboard) {
  copyVoiceMailLog(files, mark);
  checkForBreak(keyboard);
  return {mergeFaxLogs(files, mark, console, keyboard)};
}

}  // namespace vestibar
