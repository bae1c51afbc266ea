#include "run/run_mark.h"

#include <string>
#include <string_view>

#include "host/files.h"

namespace vestibar {
namespace {

constexpr std::string_view kFirstLine =
    "VESTIBAR.RUN: a vestibar run began to change these files and did not finish";
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kBackupNote = "VESTIBAR.SIK takes the document ";
constexpr Slot kMarkedSlots[] = {Slot::kVoiceLog, Slot::kFaxLog, Slot::kDocument};

// The marked slot a line of the mark names, if any; lines it does not know are passed over.
bool slotNamed(std::string_view line, Slot& slot) {
  for (const Slot candidate : kMarkedSlots) {
    if (line == FileTable::name(candidate)) {
      slot = candidate;
      return true;
    }
  }
  return false;
}

}  // namespace

RunMark::RunMark(const FileTable& files) : files_(files) {
  const std::filesystem::path path = files.markPath();
  requireRegularOrAbsent(path);
  if (!fileExists(path)) return;
  onDisk_ = true;
  const std::string text = readWholeFile(path, Links::kRefuse);
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line = std::string_view(text).substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    Slot slot;
    if (slotNamed(line, slot)) named_.insert(slot);
    if (line.starts_with(kBackupNote) &&
        line.substr(kBackupNote.size()) == fileIdentity(files.backupPath())) {
      named_.insert(Slot::kDocument);
    }
    start = end + 1;
  }
}

// One write per call, appended: the mark on disk only ever grows, so no moment of the writing
// leaves it naming less than it did.
void RunMark::add(Slot slot) {
  if (names(slot)) return;
  append(FileTable::name(slot));
  named_.insert(slot);
}

void RunMark::addBackupOf(const std::string& documentIdentity) {
  append(std::string(kBackupNote) + documentIdentity);
}

void RunMark::append(std::string_view line) {
  std::string lines;
  if (!onDisk_) {
    lines += kFirstLine;
    lines += kLineEnd;
  }
  lines += line;
  lines += kLineEnd;
  appendToFile(files_.markPath(), lines);
  onDisk_ = true;
}

void removeRunMark(const FileTable& files) { removeFile(files.markPath()); }

}  // namespace vestibar
