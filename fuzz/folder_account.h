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
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "fuzz/fuzz_checks.h"
#include "host/files.h"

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
inline constexpr std::size_t kLongestMark = 4096;
// Every mark begins with this line; a run refuses a mark that does not, unless the mark is cut
// short within it, which names nothing.
inline constexpr std::string_view kMarkFirstLine =
    "VESTIBAR.RUN: a vestibar run began to change these files and did not finish\r\n";
inline constexpr std::size_t kLayoutBHeader = 16;
inline constexpr std::size_t kLayoutBRecord = 245;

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
// "NAME IDENTITY" or, once the run finished writing the file, "NAME IDENTITY complete CHANGED".
// Of several lines for a name the last one counts, as the completing line follows the naming one.
class MarkText {
 public:
  explicit MarkText(const FolderFiles& files) {
    const StoredFile* mark = fileNamed(files, kMarkName);
    if (mark == nullptr) return;
    tooLong_ = mark->bytes.size() > kLongestMark;
    std::string_view rest = mark->bytes;
    foreign_ = !(rest.starts_with(kMarkFirstLine) || kMarkFirstLine.starts_with(rest));
    // Bytes after the last line end are a line that a failed write cut short: they name nothing.
    for (std::size_t end; (end = rest.find('\n')) != std::string_view::npos;) {
      std::string_view line = rest.substr(0, end);
      rest.remove_prefix(end + 1);
      if (line.ends_with('\r')) line.remove_suffix(1);
      const std::size_t blank = line.find(' ');
      Entry entry;
      if (blank != std::string_view::npos) {
        std::string_view facts = line.substr(blank + 1);
        constexpr std::string_view kComplete = " complete ";
        const std::size_t complete = facts.find(kComplete);
        if (complete != std::string_view::npos) {
          entry.changed = facts.substr(complete + kComplete.size());
          facts = facts.substr(0, complete);
        }
        entry.identity = facts;
      }
      entries_[std::string(line.substr(0, blank))] = entry;
    }
  }

  bool tooLong() const { return tooLong_; }
  bool foreign() const { return foreign_; }
  bool names(std::string_view name) const { return entries_.contains(name); }
  // Whether the mark names the file by this identity, complete or not, changed since or not.
  bool namesIdentity(std::string_view name, const FolderFiles& files) const {
    const auto entry = entries_.find(name);
    const StoredFile* file = fileNamed(files, name);
    return entry != entries_.end() && file != nullptr && !entry->second.identity.empty() &&
           entry->second.identity == file->facts.identity;
  }
  // Whether the mark names the file without noting it complete.
  bool namesUnfinished(std::string_view name) const {
    const auto entry = entries_.find(name);
    return entry != entries_.end() && entry->second.changed.empty();
  }
  // The very file the mark names under this name: the same identity and, where the mark noted
  // it complete, unchanged since.
  bool namesAsThisFile(std::string_view name, const FolderFiles& files) const {
    const auto entry = entries_.find(name);
    const StoredFile* file = fileNamed(files, name);
    if (entry == entries_.end() || file == nullptr || entry->second.identity.empty()) return false;
    return entry->second.identity == file->facts.identity &&
           (entry->second.changed.empty() || entry->second.changed == file->facts.changed);
  }
  // Whether the mark saw this file become VESTIBAR.SIK.
  bool sawBecomeBackup(const FileFacts& facts) const {
    const auto entry = entries_.find(kBackupName);
    return entry != entries_.end() && !entry->second.identity.empty() &&
           entry->second.identity == facts.identity;
  }

 private:
  struct Entry {
    std::string identity;
    std::string changed;
  };
  std::map<std::string, Entry, std::less<>> entries_;
  bool tooLong_ = false;
  bool foreign_ = false;
};

// A finished document by its layout: the header paragraph, then nothing more, or a last paragraph
// that is whole: 0x0B, 27 blanks and the 50 columns of file names, three blanks or "...", CR LF.
inline bool looksFinished(std::string_view document) {
  const std::string header =
      std::string("Date:     \xFF") + "Start:   Time:  Faxnumber/Fax-ID:" + std::string(19, ' ') +
      "Note:" + std::string(12, ' ') + '\x0B' + std::string(27, ' ') +
      "Filename/s:" + std::string(42, ' ') + '\x0B' + std::string(80, '\xC4') + "\r\n";
  if (!document.starts_with(header)) return false;
  const std::string_view rest = document.substr(header.size());
  if (rest.empty()) return true;
  constexpr std::size_t kSecondLine = 1 + 27 + 50 + 3 + 2;
  if (rest.size() < kSecondLine || !rest.ends_with("\r\n")) return false;
  const std::string_view last = rest.substr(rest.size() - kSecondLine);
  const std::string_view mark = last.substr(1 + 27 + 50, 3);
  return last[0] == '\x0B' && last.substr(1, 27) == std::string(27, ' ') &&
         (mark == "   " || mark == "...");
}

// What a version-3 run writes into the working copy of this name, from the logs as they stand:
// the copy of the voice-mail log, or the merged fax log: the header of the last fax log that has
// data with the summed count, then the counted records of each, as far as it holds them.
inline std::string workingCopyOf(const FolderFiles& files, std::string_view copy) {
  if (copy == kVoiceCopyName) {
    const StoredFile* voiceMail = fileNamed(files, kVoiceMailName);
    return voiceMail == nullptr ? std::string() : voiceMail->bytes;
  }
  std::string saved;
  std::string records;
  int total = 0;
  for (const std::string_view name : {kVersion3LogNames[1], kVersion3LogNames[2]}) {
    const StoredFile* log = fileNamed(files, name);
    if (log == nullptr || log->bytes.empty()) continue;
    const std::string header = log->bytes.substr(0, kLayoutBHeader);
    const int count = header.size() < 12 ? 0
                                         : static_cast<unsigned char>(header[10]) +
                                               256 * static_cast<unsigned char>(header[11]);
    records += log->bytes.substr(header.size(), static_cast<std::size_t>(count) * kLayoutBRecord);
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
};

inline Standing standingOf(const FolderFiles& files) {
  Standing standing;
  const MarkText mark(files);
  for (const std::string_view log : kVersion3LogNames) {
    if (sizeOf(files, log) > 0) standing.version3 = true;
  }
  // A working copy that the mark noted complete and that is unchanged since is the run's own.
  // One that it names unfinished, or that has changed since it was noted, is the run's own only
  // while it holds the beginning of what a run writes there: a log copied into it (as cp does)
  // keeps its identity.
  const auto isRunsOwnCopy = [&](std::string_view name) {
    if (!mark.namesIdentity(name, files)) return false;
    if (mark.namesAsThisFile(name, files) && !mark.namesUnfinished(name)) return true;
    if (!standing.version3) return mark.namesAsThisFile(name, files);
    const std::string& bytes = fileNamed(files, name)->bytes;
    const std::string written = workingCopyOf(files, name);
    return bytes.size() <= written.size() && written.compare(0, bytes.size(), bytes) == 0;
  };
  for (const auto& [name, file] : files) {
    if (!isLogName(name)) continue;
    if (isWorkingCopyName(name) && isRunsOwnCopy(name)) continue;
    standing.userLogs.emplace(name, file.bytes);
  }

  const StoredFile* document = fileNamed(files, kDocumentName);
  const StoredFile* backup = fileNamed(files, kBackupName);
  standing.backupStands = backup != nullptr;
  const bool documentHasContent = document != nullptr && !document->bytes.empty();
  standing.documentIsLeftover = documentHasContent && mark.namesAsThisFile(kDocumentName, files);
  if (!documentHasContent || standing.documentIsLeftover) {
    if (backup != nullptr) standing.lastFinished = backup->bytes;
  } else if (!mark.names(kDocumentName) || mark.sawBecomeBackup(document->facts)) {
    standing.lastFinished = document->bytes;
  } else {
    standing.documentKnown = false;
    standing.refusals.push_back("VESTIBAR.DOC is another file than the one the mark names");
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
    standing.refusals.push_back("no logs, and VESTIBAR.DOC is a finished document");
  }
  // Only a finished document takes the place of a backup with content.
  if (documentHasContent && !standing.documentIsLeftover && backup != nullptr &&
      !backup->bytes.empty() && backup->facts.identity != document->facts.identity &&
      !looksFinished(document->bytes)) {
    standing.refusals.push_back(
        "VESTIBAR.DOC is no finished document and would replace the backup");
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
