/*
 * Keeps, for each slot, an open file and the facts of what stood under the log's name, and later
 * compares those facts with the folder. The constructor lists the folder before it opens logs;
 * size, head and fromStart then work on the open file and do not go back to the name.
 * settleMissing has to come before noteArrivals, which passes over the names already noted.
 */
#include "run/log_files.h"

#include "host/fatal_error.h"
#include "run/log_names.h"

namespace vestibar {
namespace {

constexpr Slot kVersion3Logs[] = {Slot::kVoiceMailLog, Slot::kFaxInLog, Slot::kFaxOutLog};

[[noreturn]] void refuseLinkToNothing(const std::string& name) {
  throw FatalError(name +
                   ": is a symbolic link to a file that is not there (on a share that is not "
                   "mounted?); make the file it leads to reachable, or remove the link, then run "
                   "again. Nothing was changed");
}

std::string cameMeanwhile(std::string_view name) {
  return std::string(name) +
         ": was put into the folder while the run was going on, so it was not converted; run "
         "vestibar again to convert it";
}

std::string writtenMeanwhile(std::string_view name) {
  return std::string(name) +
         ": was empty when the run began and has been written since (by another program?), so it "
         "was not converted; run vestibar again once that is done to convert it";
}

}  // namespace

LogFiles::LogFiles(const FileTable& files) : files_(files) {
  for (const std::string& name : namesInFolder(files.folder())) {
    if (logNamed(name)) atStart_[name] = factsOf(files.folder() / name);
  }
  for (const Slot slot : kVersion3Logs) open(slot);
}

LogFiles::~LogFiles() = default;

// The name is looked at before the file is opened: a file that another program puts there
// between the two is taken for what it is, since only the open file is read.
void LogFiles::open(Slot slot) {
  const std::filesystem::path path = files_.path(slot);
  Log& entry = log(slot);
  entry.named = factsOf(path);
  entry.file = InputFile::openIfThere(path);
  // Facts of a link but no file to open mean that the link leads nowhere.
  if (!entry.file && entry.named.kind == FileKind::kSymbolicLink) {
    refuseLinkToNothing(files_.shownName(slot));
  }
  // Facts are kept only together with an open file, so a file that vanished between the look and
  // the opening leaves none behind.
  if (!entry.file) entry.named = FileFacts{};
}

std::int64_t LogFiles::size(Slot slot) const {
  const Log& entry = log(slot);
  return entry.file ? entry.file->sizeWhenOpened() : 0;
}

unsigned LogFiles::permissions(Slot slot) const { return log(slot).file->facts().permissions; }

std::string LogFiles::head(Slot slot, std::size_t count) {
  if (!hasContent(slot)) return {};
  InputFile& file = fromStart(slot);
  std::string bytes(count, '\0');
  // Cuts off the zero bytes that the read did not fill: with a count of 128 and a log of 50 bytes,
  // 50 remain.
  bytes.resize(file.read(bytes.data(), bytes.size()));
  return bytes;
}

InputFile& LogFiles::fromStart(Slot slot) {
  InputFile& file = *log(slot).file;
  // All readers of a slot share one file position, and head() leaves it behind the bytes it read.
  file.seekTo(0);
  return file;
}

// Dropping the entry also closes its file, so size() gives 0 afterwards and fromStart() must not
// be called for the slot.
void LogFiles::forget(Slot slot) { log(slot) = Log{}; }

void LogFiles::settleMissing(Slot slot) {
  Log& entry = log(slot);
  // Windows keeps the name of an open file that is deleted until the file is closed.
  if (entry.file) entry.file->close();
  const std::filesystem::path path = files_.path(slot);
  const std::string& name = files_.shownName(slot);
  if (entry.named.kind == FileKind::kAbsent) {
    if (factsOf(path).kind != FileKind::kAbsent) note(name, cameMeanwhile(name));
    return;
  }
  // A symbolic link to an empty file is the user's: neither it nor its file goes.
  if (entry.named.kind != FileKind::kRegular) return;
  if (removeIfStill(path, entry.named) != Removal::kChanged) return;
  // The same identity means the file seen at the start, now changed; another identity means a
  // different file under the name.
  note(name, factsOf(path).identity == entry.named.identity ? writtenMeanwhile(name)
                                                            : cameMeanwhile(name));
}

void LogFiles::noteArrivals() {
  for (const std::string& name : namesInFolder(files_.folder())) {
    if (!logNamed(name) || noted_.contains(name)) continue;
    const FileFacts now = factsOf(files_.folder() / name);
    const auto before = atStart_.find(name);
    // The name alone does not settle it: a log replaced during the run keeps its name but has
    // another identity, and is noted.
    if (before != atStart_.end() && before->second.identity == now.identity) continue;
    note(name, cameMeanwhile(name));
  }
}

void LogFiles::note(const std::string& name, std::string line) {
  noted_.insert(name);
  notConverted_.push_back(std::move(line));
}

}  // namespace vestibar
