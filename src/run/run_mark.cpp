#include "run/run_mark.h"

#include <string>
#include <string_view>

#include "host/files.h"

namespace vestibar {
namespace {

constexpr std::string_view kFirstLine =
    "VESTIBAR.RUN: a vestibar run began to change these files and did not finish";
constexpr std::string_view kLineEnd = "\r\n";
constexpr Slot kMarkedSlots[] = {Slot::kVoiceLog, Slot::kFaxLog, Slot::kDocument};

// The marked slot a line of the mark names, if any; lines it does not know are passed over.
bool slotNamed(std::string_view line, Slot& slot) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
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
    Slot slot;
    if (slotNamed(std::string_view(text).substr(start, end - start), slot)) named_.insert(slot);
    start = end + 1;
  }
}

// One write per call, appended: the mark on disk only ever grows, so no moment of the writing
// leaves it naming less than it did.
void RunMark::add(Slot slot) {
  if (names(slot)) return;
  std::string lines;
  if (!onDisk_) {
    lines += kFirstLine;
    lines += kLineEnd;
  }
  lines += FileTable::name(slot);
  lines += kLineEnd;
  appendToFile(files_.markPath(), lines);
  onDisk_ = true;
  named_.insert(slot);
}

void removeRunMark(const FileTable& files) { removeFile(files.markPath()); }

}  // namespace vestibar
