#pragma once

// What a folder of the whole-run fuzz target holds, and what its files tell the next run under
// the rules that keep the last finished document: which document that is, which files are the
// user's logs, and whether a run must refuse and leave the folder as it is. The target checks
// every run against this account. The mark is read here by its written format, apart from the
// program's own reader, so that a fault in either shows as a disagreement.

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "fuzz/fuzz_checks.h"
#include "host/files/files.h"

namespace vestibar::fuzz {

inline constexpr std::string_view kDocumentName = "VESTIBAR.DOC";
inline constexpr std::string_view kBackupName = "VESTIBAR.SIK";
inline constexpr std::string_view kWorkFileName = "VESTIBAR.TMP";
inline constexpr std::string_view kMarkName = "VESTIBAR.RUN";
// The version-2.23 logs, whose names a version-3 run uses for its working copies: the voice
// log is a copy of the voice-mail log.
inline constexpr std::string_view kWorkingCopyNames[] = {"KESTAL.LOG", "VORN.LOG"};
inline constexpr std::string_view kVoiceCopyName = kWorkingCopyNames[0];
inline constexpr std::string_view kVoiceMailName = "VORNVM.LOG";
inline constexpr std::string_view kVersion3LogNames[] = {"VORNVM.LOG", "VORNIN.LOG", "VORNOUT.LOG"};
// No run writes a longer mark; a run refuses a longer one.
inline constexpr std::size_t kLongestMark = 16384;
// Every mark begins with this line; a run refuses a mark that does not, unless the mark is cut
// short within it, which names nothing.
inline constexpr std::string_view kMarkFirstLine =
    "VESTIBAR.RUN: a vestibar run began to change these files and did not finish\r\n";
inline constexpr std::size_t kLayoutBHeader = 16;
inline constexpr std::size_t kLayoutBRecord = 245;

// Whether the bytes begin as a mark does, the zero bytes at their end (where a power loss kept a
// file's size but not its bytes) left out.
inline bool beginsAMark(std::string_view bytes) {
  const std::size_t kept = bytes.find_last_not_of('\0');
  bytes = bytes.substr(0, kept == std::string_view::npos ? 0 : kept + 1);
  return bytes.starts_with(kMarkFirstLine) || kMarkFirstLine.starts_with(bytes);
}

inline bool isWorkingCopyName(std::string_view name) {
  return name == kWorkingCopyNames[0] || name == kWorkingCopyNames[1];
}

inline bool isLogName(std::string_view name) {
  if (isWorkingCopyName(name)) return true;
  for (const std::string_view log : kVersion3LogNames) {
    if (name == log) return true;
  }
  return false;
}

inline std::string readWhole(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

struct StoredFile {
  std::string bytes;
  FileFacts facts;
};
using FolderFiles = std::map<std::string, StoredFile, std::less<>>;

// Every name of the folder with its bytes and facts. Neither the target nor a run makes anything
// but regular files there.
inline FolderFiles filesOf(const std::filesystem::path& folder) {
  FolderFiles files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    StoredFile file;
    file.facts = factsOf(entry.path());
    if (file.facts.kind != FileKind::kRegular) broken(name + " is not a regular file");
    file.bytes = readWhole(entry.path());
    files.emplace(name, std::move(file));
  }
  if (error) broken("cannot list " + folder.string());
  return files;
}

inline const StoredFile* fileNamed(const FolderFiles& files, std::string_view name) {
  const auto found = files.find(name);
  return found == files.end() ? nullptr : &found->second;
}

inline std::size_t sizeOf(const FolderFiles& files, std::string_view name) {
  const StoredFile* file = fileNamed(files, name);
  return file == nullptr ? 0 : file->bytes.size();
}

// VESTIBAR.RUN read by its format: lines ended by CR LF (a lone LF is taken too), each
// "NAME IDENTITY", "NAME IDENTITY from LOG SIZE" (a working copy carries the first SIZE bytes of
// LOG) or, once the run finished writing the file, "NAME IDENTITY complete CHANGED SIZE". A name
// may stand for several files, each known by its identity; a line of any other form names
// nothing.
class MarkText {
 public:
  struct Made {
    std::string identity;
    std::string changed;
    std::optional<std::size_t> size;
    std::vector<std::pair<std::string, std::size_t>> sources;
  };

  explicit MarkText(const FolderFiles& files) {
    const StoredFile* mark = fileNamed(files, kMarkName);
    if (mark == nullptr) return;
    tooLong_ = mark->bytes.size() > kLongestMark;
    std::string_view rest = mark->bytes;
    foreign_ = !beginsAMark(rest);
    // Bytes after the last line end are a line that a failed write cut short: they name nothing.
    for (std::size_t end; (end = rest.find('\n')) != std::string_view::npos;) {
      std::string_view line = rest.substr(0, end);
      rest.remove_prefix(end + 1);
      if (line.ends_with('\r')) line.remove_suffix(1);
      take(line);
    }
  }

  bool tooLong() const { return tooLong_; }
  bool foreign() const { return foreign_; }
  bool names(std::string_view name) const { return entries_.contains(name); }
  // What the mark says of the file that stands under the name, where it names that very file.
  const Made* madeFile(std::string_view name, const FolderFiles& files) const {
    const auto entry = entries_.find(name);
    const StoredFile* file = fileNamed(files, name);
    if (entry == entries_.end() || file == nullptr) return nullptr;
    for (const Made& made : entry->second) {
      if (made.identity == file->facts.identity.text()) return &made;
    }
    return nullptr;
  }
  // Whether the mark names the file by its identity, complete or not, changed since or not.
  bool namesIdentity(std::string_view name, const FolderFiles& files) const {
    return madeFile(name, files) != nullptr;
  }
  // Whether the mark saw this file become VESTIBAR.SIK.
  bool sawBecomeBackup(const FileFacts& facts) const {
    const auto entry = entries_.find(kBackupName);
    if (entry == entries_.end()) return false;
    for (const Made& made : entry->second) {
      if (made.identity == facts.identity.text()) return true;
    }
    return false;
  }
  // Whether the mark noted the file complete, and it stands as it was noted.
  bool namesCompleteAsLeft(std::string_view name, const FolderFiles& files) const {
    const Made* made = madeFile(name, files);
    const StoredFile* file = fileNamed(files, name);
    return made != nullptr && made->size && made->changed == file->facts.changed &&
           *made->size == file->bytes.size();
  }
 private:
  static std::optional<std::size_t> numberOf(std::string_view text) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
      return std::nullopt;
    }
    return static_cast<std::size_t>(std::stoull(std::string(text)));
  }

  void take(std::string_view line) {
    std::vector<std::string_view> words;
    for (std::size_t blank; (blank = line.find(' ')) != std::string_view::npos;) {
      words.push_back(line.substr(0, blank));
      line.remove_prefix(blank + 1);
    }
    words.push_back(line);
    if (words.size() != 2 && words.size() != 5) return;
    if (words[1].empty()) return;
    if (words.size() == 5 && ((words[2] != "from" && words[2] != "complete") ||
                              !numberOf(words[4]))) {
      return;
    }
    std::vector<Made>& named = entries_[std::string(words[0])];
    Made* made = nullptr;
    for (Made& each : named) {
      if (each.identity == words[1]) made = &each;
    }
    if (made == nullptr) {
      named.push_back({std::string(words[1]), "", std::nullopt, {}});
      made = &named.back();
    }
    if (words.size() == 2) return;
    if (words[2] == "from") {
      made->sources.emplace_back(words[3], *numberOf(words[4]));
    } else {
      made->changed = words[3];
      made->size = numberOf(words[4]);
    }
  }

  std::map<std::string, std::vector<Made>, std::less<>> entries_;
  bool tooLong_ = false;
  bool foreign_ = false;
};

// A finished document by its layout: the header paragraph, then nothing more, or a last paragraph
// that is whole: 0x0B, 27 blanks and the 50 columns of file names, three blanks or "...", CR LF;
// and every paragraph between of the size a run writes (163 bytes), or whole itself.
inline bool looksFinished(std::string_view document) {
  const std::string header =
      std::string("Date:     \xFF") + "Start:   Time:  Faxnumber/Fax-ID:" + std::string(19, ' ') +
      "Note:" + std::string(12, ' ') + '\x0B' + std::string(27, ' ') +
      "Filename/s:" + std::string(42, ' ') + '\x0B' + std::string(80, '\xC4') + "\r\n";
  if (!document.starts_with(header)) return false;
  std::string_view rest = document.substr(header.size());
  if (rest.empty()) return true;
  constexpr std::size_t kSecondLine = 1 + 27 + 50 + 3 + 2;
  constexpr std::size_t kParagraph = 80 + kSecondLine;
  const auto endsWhole = [](std::string_view paragraph) {
    if (paragraph.size() < kSecondLine || !paragraph.ends_with("\r\n")) return false;
    const std::string_view last = paragraph.substr(paragraph.size() - kSecondLine);
    const std::string_view mark = last.substr(1 + 27 + 50, 3);
    return last[0] == '\x0B' && last.substr(1, 27) == std::string(27, ' ') &&
           (mark == "   " || mark == "...");
  };
  if (!endsWhole(rest.substr(rest.size() - std::min(rest.size(), kParagraph)))) return false;
  if (rest.size() % kParagraph == 0) return true;
  while (!rest.empty()) {
    const std::size_t end = rest.find("\r\n");
    if (end == std::string_view::npos || end + 2 > kParagraph || !endsWhole(rest.substr(0, end + 2))) {
      return false;
    }
    rest.remove_prefix(end + 2);
  }
  return true;
}

// What a version-3 run wrote into the working copy of this name from the logs the mark names
// for it, each as far as the run took it: the copy of the voice-mail log, or the merged fax log:
// the header of the last fax log that has data with the summed count, then the counted records
// of each, as far as it holds them. None where a log it names is gone or shorter now.
inline std::optional<std::string> workingCopyFrom(const FolderFiles& files, std::string_view copy,
                                                  const MarkText::Made& made) {
  std::vector<std::string> taken;
  for (const auto& [log, size] : made.sources) {
    const StoredFile* file = fileNamed(files, log);
    if (file == nullptr || size == 0 || file->bytes.size() < size) return std::nullopt;
    if ((copy == kVoiceCopyName) != (log == kVoiceMailName)) return std::nullopt;
    taken.push_back(file->bytes.substr(0, size));
  }
  if (copy == kVoiceCopyName) {
    if (taken.size() != 1) return std::nullopt;
    return taken.front();
  }
  std::string saved;
  std::string records;
  int total = 0;
  for (const std::string& log : taken) {
    const std::string header = log.substr(0, kLayoutBHeader);
    const int count = header.size() < 12 ? 0
                                         : static_cast<unsigned char>(header[10]) +
                                               256 * static_cast<unsigned char>(header[11]);
    records += log.substr(header.size(), static_cast<std::size_t>(count) * kLayoutBRecord);
    total += count;
    saved = header;
  }
  if (saved.size() < kLayoutBHeader && !records.empty()) saved.resize(kLayoutBHeader, '\0');
  std::string merged = saved.substr(0, 10);
  merged += static_cast<char>(total & 255);
  merged += static_cast<char>(total / 256);
  if (saved.size() > 12) merged += saved.substr(12);
  return merged + records;
}

// What a version-3 run writes into the working copy of this name from the logs as they stand.
inline std::string workingCopyOf(const FolderFiles& files, std::string_view copy) {
  MarkText::Made made;
  if (copy == kVoiceCopyName) {
    made.sources.emplace_back(kVoiceMailName, sizeOf(files, kVoiceMailName));
  } else {
    for (const std::string_view log : {kVersion3LogNames[1], kVersion3LogNames[2]}) {
      if (sizeOf(files, log) > 0) made.sources.emplace_back(log, sizeOf(files, log));
    }
  }
  return workingCopyFrom(files, copy, made).value_or(std::string());
}

// Whether the bytes begin what was written there, a zero byte standing for one that a power loss
// lost.
inline bool beginsWritten(std::string_view bytes, std::string_view written) {
  if (bytes.size() > written.size()) return false;
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    if (bytes[at] != written[at] && bytes[at] != '\0') return false;
  }
  return true;
}

// Why a run in a folder without logs must refuse.
inline constexpr std::string_view kNoLogsRefusal =
    "no logs, and VESTIBAR.DOC is a finished document";

// What the folder tells a run that starts in it.
struct Standing {
  // A version-3 log has content.
  bool version3 = false;
  // Why the run must refuse and change nothing; empty when it must not.
  std::vector<std::string> refusals;
  // Whether the folder tells which document is the last finished one, and that document (none
  // when there is none).
  bool documentKnown = true;
  std::optional<std::string> lastFinished;
  // VESTIBAR.DOC has content and is the very file an unfinished run left.
  bool documentIsLeftover = false;
  bool backupStands = false;
  // The user's logs, by name: every log but a working copy that the mark names as this file.
  std::map<std::string, std::string, std::less<>> userLogs;
  // Files under the names a run sets files aside under to delete them, that are not the files
  // those names were drawn from: a run leaves them and says so.
  std::vector<std::string> keptAside;
};

// Whether the name is one that a run gives a file it deletes: "VESTIBAR-", 16 hex digits, ".DEL".
inline bool isAsideName(std::string_view name) {
  constexpr std::string_view kPrefix = "VESTIBAR-";
  constexpr std::string_view kSuffix = ".DEL";
  return name.size() == kPrefix.size() + 16 + kSuffix.size() && name.starts_with(kPrefix) &&
         name.ends_with(kSuffix) &&
         name.substr(kPrefix.size(), 16).find_first_not_of("0123456789ABCDEF") ==
             std::string_view::npos;
}

inline Standing standingOf(const FolderFiles& files) {
  Standing standing;
  const MarkText mark(files);
  for (const std::string_view log : kVersion3LogNames) {
    if (sizeOf(files, log) > 0) standing.version3 = true;
  }
  // A working copy that the mark noted complete and that is unchanged since is the run's own.
  // One that it names unfinished, or that has changed since it was noted, is the run's own only
  // while it holds the beginning of what the run wrote there from the logs the mark names: a log
  // copied into it (as cp does) keeps its identity.
  const auto isRunsOwnCopy = [&](std::string_view name) {
    const MarkText::Made* made = mark.madeFile(name, files);
    if (made == nullptr) return false;
    if (mark.namesCompleteAsLeft(name, files)) return true;
    if (!standing.version3) return false;
    const std::optional<std::string> written = workingCopyFrom(files, name, *made);
    return written && beginsWritten(fileNamed(files, name)->bytes, *written);
  };
  for (const auto& [name, file] : files) {
    if (!isLogName(name)) continue;
    if (isWorkingCopyName(name) && isRunsOwnCopy(name)) continue;
    standing.userLogs.emplace(name, file.bytes);
  }

  for (const auto& [name, file] : files) {
    if (isAsideName(name) && trashName(file.facts) != name) standing.keptAside.push_back(name);
  }

  const StoredFile* document = fileNamed(files, kDocumentName);
  const StoredFile* backup = fileNamed(files, kBackupName);
  standing.backupStands = backup != nullptr;
  const bool documentHasContent = document != nullptr && !document->bytes.empty();
  const bool documentFinished = documentHasContent && looksFinished(document->bytes);
  // A run writes a document's header last, once the rest is on the disk: a finished document is
  // one whichever run made it, and one it did not finish is its leftover.
  standing.documentIsLeftover =
      documentHasContent && !documentFinished && mark.namesIdentity(kDocumentName, files);
  if (!documentHasContent || standing.documentIsLeftover) {
    if (backup != nullptr) standing.lastFinished = backup->bytes;
  } else if (!documentFinished && mark.names(kDocumentName) &&
             !mark.sawBecomeBackup(document->facts)) {
    standing.documentKnown = false;
    standing.refusals.push_back(
        "VESTIBAR.DOC is another file than the one the mark names, and no finished document");
  } else if (documentFinished || backup == nullptr || backup->bytes.empty() ||
             backup->facts.identity == document->facts.identity) {
    standing.lastFinished = document->bytes;
  } else {
    standing.lastFinished = backup->bytes;
    standing.refusals.push_back(
        "VESTIBAR.DOC is no finished document and would replace the backup");
  }

  for (const std::string_view copy : kWorkingCopyNames) {
    if (sizeOf(files, copy) == 0) continue;
    if (standing.version3 && !isRunsOwnCopy(copy)) {
      standing.refusals.push_back(std::string(copy) +
                                  " has content beside version-3 logs and is no working copy "
                                  "that the mark names");
    }
    if (!standing.version3 && mark.names(copy)) {
      standing.refusals.push_back(std::string(copy) +
                                  " is named as a working copy while no version-3 log has content");
    }
  }
  if (!standing.version3 && sizeOf(files, kWorkingCopyNames[0]) == 0 &&
      sizeOf(files, kWorkingCopyNames[1]) == 0 && documentHasContent &&
      !standing.documentIsLeftover) {
    standing.refusals.push_back(std::string(kNoLogsRefusal));
  }
  // VESTIBAR.TMP is made anew by every run and nothing is deleted to make room for it: what
  // stands there is what a run left (its sorted lines, named in its mark, or a mark it was
  // making), or empty.
  if (const StoredFile* work = fileNamed(files, kWorkFileName);
      work != nullptr && !work->bytes.empty() && !mark.namesIdentity(kWorkFileName, files) &&
      !(work->bytes.size() <= kLongestMark && beginsAMark(work->bytes))) {
    standing.refusals.push_back("VESTIBAR.TMP is no file that a run left there");
  }
  if (mark.tooLong()) standing.refusals.push_back("VESTIBAR.RUN is longer than any mark");
  if (mark.foreign()) standing.refusals.push_back("VESTIBAR.RUN does not begin as a mark does");
  return standing;
}

// Whether a run left the folder as it was: the same files under the same names with the same
// bytes, apart from empty logs, which a run deletes before it looks at anything else.
inline bool unchangedApartFromEmptyLogs(const FolderFiles& before, const FolderFiles& after) {
  for (const auto& [name, file] : before) {
    const StoredFile* now = fileNamed(after, name);
    if (now == nullptr) {
      if (isLogName(name) && file.bytes.empty()) continue;
      return false;
    }
    if (now->bytes != file.bytes || now->facts.identity != file.facts.identity ||
        now->facts.changed != file.facts.changed) {
      return false;
    }
  }
  for (const auto& entry : after) {
    if (!before.contains(entry.first)) return false;
  }
  return true;
}

}  // namespace vestibar::fuzz
