#include "run/run_mark.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>

#include "host/fatal_error.h"
#include "text/program_templates.h"

namespace vestibar {
namespace {

constexpr std::string_view kFirstLine =
    "VESTIBAR.RUN: a vestibar run began to change these files and did not finish";
constexpr std::string_view kCompleteWord = "complete";
constexpr std::string_view kFromWord = "from";

std::string lineOf(std::string_view name, const FileIdentity& identity,
                   std::string_view rest = {}) {
  std::string line(name);
  line.append(" ").append(identity.text());
  if (!rest.empty()) line.append(" ").append(rest);
  line += kLineEnd;
  return line;
}

std::string completeLine(std::string_view name, const FileFacts& written) {
  return lineOf(name, written.identity,
                std::string(kCompleteWord) + " " + written.changed + " " +
                    std::to_string(written.size));
}

std::string sourceLine(std::string_view name, const FileIdentity& identity,
                       const RunMark::Made::Source& source) {
  return lineOf(name, identity,
                std::string(kFromWord) + " " + source.log + " " + std::to_string(source.size));
}

// Every line the mark holds of one file.
std::string linesOf(std::string_view name, const RunMark::Made& made) {
  std::string lines = lineOf(name, made.identity);
  for (const RunMark::Made::Source& source : made.sources) {
    lines += sourceLine(name, made.identity, source);
  }
  if (made.completed) lines += completeLine(name, *made.completed);
  return lines;
}

// Lines of other names are passed over: the mark only ever names these files of the folder.
bool isMarkedName(std::string_view name, const FileTable& files) {
  for (const Slot slot : {Slot::kVoiceLog, Slot::kFaxLog, Slot::kDocument, Slot::kWorkFile}) {
    if (name == FileTable::name(slot)) return true;
  }
  return name == files.backupPath().filename().string();
}

// The words between single blanks, an empty one where two blanks meet or a blank ends the line.
std::vector<std::string_view> wordsOf(std::string_view line) {
  std::vector<std::string_view> words;
  for (std::size_t start = 0;;) {
    const std::size_t blank = line.find(' ', start);
    words.push_back(line.substr(start, blank == std::string_view::npos ? blank : blank - start));
    if (blank == std::string_view::npos) return words;
    start = blank + 1;
  }
}

std::optional<std::int64_t> numberOf(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

RunMark::Made& madeIn(std::vector<RunMark::Made>& files, const FileIdentity& identity) {
  for (RunMark::Made& made : files) {
    if (made.identity == identity) return made;
  }
  files.push_back({identity, std::nullopt, {}});
  return files.back();
}

// Takes one whole line into what the mark tells. A line of no known form (a line of an older
// mark, say) names nothing.
void takeLine(std::string_view line, const FileTable& files,
              std::map<std::string, std::vector<RunMark::Made>, std::less<>>& earlier) {
  const std::vector<std::string_view> words = wordsOf(line);
  if (words.size() < 2 || words[1].empty() || !isMarkedName(words[0], files)) return;
  const bool made = words.size() == 2;
  const bool from = words.size() == 5 && words[2] == kFromWord && numberOf(words[4]);
  const bool complete = words.size() == 5 && words[2] == kCompleteWord && numberOf(words[4]);
  if (!made && !from && !complete) return;
  const FileIdentity identity{std::string(words[1])};
  RunMark::Made& file = madeIn(earlier[std::string(words[0])], identity);
  if (from) file.sources.push_back({std::string(words[3]), *numberOf(words[4])});
  if (complete) {
    FileFacts left;
    left.kind = FileKind::kRegular;
    left.identity = identity;
    left.changed = words[3];
    left.size = *numberOf(words[4]);
    file.completed = left;
  }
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
  if (!beginsAMark(text)) {
    // Written by someone else, or damaged beyond telling what it says: what it would name cannot
    // be known, so nothing is taken for a leftover and nothing is deleted.
    throw FatalError(std::string(FileTable::kMarkName) +
                     ": does not begin as the mark of a vestibar run does, so it is no mark of "
                     "this program; move it away and run again. Nothing was changed");
  }
  // A mark that holds less than its first line was cut short by a write that failed, and so names
  // nothing.
  const std::string firstLine = std::string(kFirstLine) + std::string(kLineEnd);
  std::size_t start = firstLine.size();
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    // A last line without its end was cut short by a write that failed (a full disk, say): the
    // file it names was made but nothing was written into it, so it names nothing.
    if (end == std::string::npos) break;
    std::string_view line = std::string_view(text).substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    start = end + 1;
    takeLine(line, files, earlier_);
  }
}

RunMark::~RunMark() = default;

bool RunMark::beginsAMark(std::string_view bytes) {
  const std::string firstLine = std::string(kFirstLine) + std::string(kLineEnd);
  const std::size_t kept = bytes.find_last_not_of('\0');
  bytes = bytes.substr(0, kept == std::string_view::npos ? 0 : kept + 1);
  return bytes.size() < firstLine.size() ? firstLine.starts_with(bytes)
                                         : bytes.starts_with(firstLine);
}

const RunMark::Made* RunMark::madeFile(Slot slot, const FileFacts& now) const {
  const auto entry = earlier_.find(FileTable::name(slot));
  if (entry == earlier_.end() || now.kind == FileKind::kAbsent) return nullptr;
  for (const Made& made : entry->second) {
    if (made.identity == now.identity) return &made;
  }
  return nullptr;
}

RunMark::Left RunMark::leftover(Slot slot, const FileFacts& now) const {
  if (!earlier_.contains(FileTable::name(slot)) || now.kind == FileKind::kAbsent) {
    return Left::kNotNamed;
  }
  const Made* made = madeFile(slot, now);
  if (made == nullptr) return Left::kAnotherFile;
  if (made->completed && !isAsLeft(*made->completed, now)) return Left::kChangedSince;
  return Left::kThisFile;
}

bool RunMark::isKeptBackup(const FileFacts& now) const {
  const auto entry = earlier_.find(files_.backupPath().filename().string());
  if (entry == earlier_.end()) return false;
  for (const Made& made : entry->second) {
    if (made.identity == now.identity) return true;
  }
  return false;
}

void RunMark::begin(unsigned withheld) {
  std::string lines(kFirstLine);
  lines += kLineEnd;
  for (const auto& [name, files] : earlier_) {
    const FileFacts now = factsOf(files_.folder() / name);
    for (const Made& made : files) {
      if (now.kind != FileKind::kAbsent && made.identity == now.identity) {
        lines += linesOf(name, made);
      }
    }
  }
  OutputFile::Options options;
  options.withheld = withheld;
  if (earlierOnDisk_) {
    // The earlier mark is replaced in one step by a complete new one, so that what it covers
    // stays named throughout; the new one is made under the name of the run's scratch file,
    // where a run stopped before the rename leaves what the next run knows for a mark.
    file_ = std::make_unique<OutputFile>(files_.path(Slot::kWorkFile), options);
    identity_ = file_->facts().identity;
    file_->write(lines);
    file_->sync();
    file_->renameTo(files_.markPath());
  } else {
    file_ = std::make_unique<OutputFile>(files_.markPath(), options);
    identity_ = file_->facts().identity;
    file_->write(lines);
    file_->sync();
  }
  begun_ = true;
  syncFolder(files_.folder());
}

void RunMark::add(Slot slot, const FileFacts& made, const std::vector<Made::Source>& sources) {
  const std::string_view name = FileTable::name(slot);
  std::string lines = lineOf(name, made.identity);
  for (const Made::Source& source : sources) lines += sourceLine(name, made.identity, source);
  write(lines, true);
}

void RunMark::complete(Slot slot, const FileFacts& written) {
  // Without it, a later run only knows the file by its identity and its bytes: nothing to wait
  // for.
  write(completeLine(FileTable::name(slot), written), false);
}

void RunMark::noteBackup(const FileFacts& previous) {
  write(lineOf(files_.backupPath().filename().string(), previous.identity), false);
}

void RunMark::write(std::string_view lines, bool toDisk) {
  file_->write(lines);
  if (toDisk) {
    file_->sync();
  } else {
    file_->flush();
  }
}

// A file that another program put under the mark's name meanwhile, or wrote into the mark,
// stays.
void RunMark::remove() {
  FileFacts left = file_->facts();
  left.identity = identity_;
  file_->close();
  file_.reset();
  removeIfStill(files_.markPath(), left);
}

}  // namespace vestibar
