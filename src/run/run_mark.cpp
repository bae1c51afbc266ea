#include "run/run_mark.h"

#include <string>
#include <string_view>

#include "host/fatal_error.h"
#include "text/program_templates.h"

namespace vestibar {
namespace {

constexpr std::string_view kFirstLine =
    "VESTIBAR.RUN: a vestibar run began to change these files and did not finish";
constexpr std::string_view kCompleteWord = " complete ";

// One line of the mark: "NAME IDENTITY", or "NAME IDENTITY complete CHANGE-TIME" once the run
// finished writing the file.
std::string lineOf(std::string_view name, std::string_view identity, std::string_view changed) {
  std::string line(name);
  line += ' ';
  line += identity;
  if (!changed.empty()) {
    line += kCompleteWord;
    line += changed;
  }
  line += kLineEnd;
  return line;
}

// Lines of other names are passed over: the mark only ever names these files of the folder.
bool isMarkedName(std::string_view name, const FileTable& files) {
  for (const Slot slot : {Slot::kVoiceLog, Slot::kFaxLog, Slot::kDocument}) {
    if (name == FileTable::name(slot)) return true;
  }
  return name == files.backupPath().filename().string();
}

}  // namespace

RunMark::RunMark(const FileTable& files) : files_(files) {
  const std::filesystem::path path = files.markPath();
  requireRegularOrAbsent(path);
  const FileFacts facts = factsOf(path);
  if (facts.kind == FileKind::kAbsent) return;
  earlierOnDisk_ = true;
  const std::string text = readWholeFile(path, Links::kRefuse, kLongestMark);
  if (facts.size > static_cast<std::int64_t>(kLongestMark) || text.size() > kLongestMark) {
    throw FatalError(std::string(FileTable::kMarkName) + ": holds " + std::to_string(facts.size) +
                     " bytes, far more than the mark of a run ever does, so it is no mark of this "
                     "program; move it away and run again");
  }
  const std::string firstLine = std::string(kFirstLine) + std::string(kLineEnd);
  if (text.size() < firstLine.size() ? firstLine.rfind(text, 0) != 0
                                     : text.rfind(firstLine, 0) != 0) {
    // Written by someone else, or damaged beyond telling what it says: what it would name cannot
    // be known, so nothing is taken for a leftover and nothing is deleted.
    throw FatalError(std::string(FileTable::kMarkName) +
                     ": does not begin as the mark of a vestibar run does, so it is no mark of "
                     "this program; move it away and run again. Nothing was changed");
  }
  // A mark that holds less than its first line was cut short by a write that failed, and so names
  // nothing.
  std::size_t start = firstLine.size();
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    // A last line without its end was cut short by a write that failed (a full disk, say): the
    // change it belongs to was never made, so it names nothing.
    if (end == std::string::npos) break;
    std::string_view line = std::string_view(text).substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    start = end + 1;
    // A line without an identity (as older marks wrote them) names a file that cannot be told
    // apart from another: it counts as named, by an identity no file has.
    const std::size_t blank = line.find(' ');
    const std::string_view name = line.substr(0, blank);
    Entry entry;
    if (blank != std::string_view::npos) {
      std::string_view rest = line.substr(blank + 1);
      const std::size_t complete = rest.find(kCompleteWord);
      if (complete != std::string_view::npos) {
        entry.changed = rest.substr(complete + kCompleteWord.size());
        rest = rest.substr(0, complete);
      }
      entry.identity = rest;
    }
    if (isMarkedName(name, files)) earlier_[std::string(name)] = entry;
  }
}

RunMark::~RunMark() = default;

bool RunMark::matches(const Entry& entry, const FileFacts& now) {
  return !entry.identity.empty() && entry.identity == now.identity &&
         (entry.changed.empty() || entry.changed == now.changed);
}

RunMark::Left RunMark::leftover(Slot slot, const FileFacts& now) const {
  const auto entry = earlier_.find(FileTable::name(slot));
  if (entry == earlier_.end() || now.kind == FileKind::kAbsent) return Left::kNotNamed;
  return matches(entry->second, now) ? Left::kThisFile : Left::kAnotherFile;
}

bool RunMark::isKeptBackup(const FileFacts& now) const {
  const auto entry = earlier_.find(files_.backupPath().filename().string());
  return entry != earlier_.end() && !entry->second.identity.empty() &&
         entry->second.identity == now.identity;
}

void RunMark::begin() {
  std::string lines(kFirstLine);
  lines += kLineEnd;
  for (const auto& [name, entry] : earlier_) {
    const FileFacts now = factsOf(files_.folder() / name);
    if (now.kind == FileKind::kAbsent || !matches(entry, now)) continue;
    lines += lineOf(name, entry.identity, entry.changed);
  }
  if (earlierOnDisk_) {
    // The earlier mark is replaced in one step by a complete new one, so that what it covers
    // stays named throughout; the new one is made under the name of the run's scratch file.
    file_ = std::make_unique<OutputFile>(files_.path(Slot::kWorkFile));
    identity_ = file_->facts().identity;
    file_->write(lines);
    file_->sync();
    file_->renameTo(files_.markPath());
  } else {
    OutputFile::Options options;
    options.start = OutputFile::Start::kNothingThere;
    file_ = std::make_unique<OutputFile>(files_.markPath(), options);
    identity_ = file_->facts().identity;
    file_->write(lines);
    file_->sync();
  }
  syncFolder(files_.folder());
}

void RunMark::add(Slot slot, const FileFacts& made) {
  mine_[std::string(FileTable::name(slot))] = {made.identity, ""};
  write(lineOf(FileTable::name(slot), made.identity, ""), true);
}

void RunMark::complete(Slot slot, const FileFacts& written) {
  Entry& entry = mine_[std::string(FileTable::name(slot))];
  entry.changed = written.changed;
  // Without it, a later run only knows the file by its identity: nothing to wait for.
  write(lineOf(FileTable::name(slot), entry.identity, entry.changed), false);
}

void RunMark::noteBackup(const FileFacts& previous) {
  write(lineOf(files_.backupPath().filename().string(), previous.identity, ""), false);
}

bool RunMark::namesThisIdentity(Slot slot, const FileFacts& now) const {
  const auto entry = earlier_.find(FileTable::name(slot));
  return entry != earlier_.end() && now.kind != FileKind::kAbsent &&
         !entry->second.identity.empty() && entry->second.identity == now.identity;
}

bool RunMark::isUnfinished(Slot slot) const {
  const auto entry = earlier_.find(FileTable::name(slot));
  return entry != earlier_.end() && entry->second.changed.empty();
}

void RunMark::write(std::string_view lines, bool toDisk) {
  file_->write(lines);
  if (toDisk) {
    file_->sync();
  } else {
    file_->flush();
  }
}

// A file that another program put under the mark's name meanwhile stays.
void RunMark::remove() {
  file_->close();
  file_.reset();
  removeIfStill(files_.markPath(), identity_);
}

}  // namespace vestibar
