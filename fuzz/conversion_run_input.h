#pragma once

// The input of the whole-run fuzz target, conversion_run_fuzz.cpp: a header of flag and option
// bytes, then the files of the folder.
//
//   byte 0     what the folder holds, and how the first run goes:
//                bit 0  the version-3 logs VORNVM.LOG, VORNIN.LOG, VORNOUT.LOG (else KESTAL.LOG
//                       and VORN.LOG)
//                bit 1  then also KESTAL.LOG and VORN.LOG beside the version-3 logs
//                bit 2  a previous VESTIBAR.DOC
//                bit 3  an empty part makes an empty file (else the file is missing)
//                bit 4  a keyboard break arrives during the first pause of the first run
//                bit 5  a previous VESTIBAR.SIK
//                bit 6  a leftover mark VESTIBAR.RUN: in its text, @ID:NAME@ and @CH:NAME@ stand
//                       for the identity and the change time of the file NAME of the folder, so
//                       that it can name the files made before it, rightly or wrongly
//                bit 7  the five option bytes below follow
//   byte 1     bit 0  the logs are replaced before the last run (the repair): their parts follow
//              bit 1  VESTIBAR.DOC is a second name of VESTIBAR.SIK (a de-duplicating tool)
//              bit 2  a leftover VESTIBAR.TMP
//              bit 3  the repair makes each log anew (else it writes over it, as cp does)
//              bit 4  before the last run, the user puts VESTIBAR.SIK back as VESTIBAR.DOC: by
//                     a rename, or with bit 5 by a hard link
//              bit 6  before the last run, the folder is copied: every file made anew
//              bit 7  byte 6 follows
//   byte 2     the first run meets a keyboard break when it looks for one for this time (0: never)
//   bytes 3-4  the first run may write files of at most this many bytes (little-endian; 0: any)
//   byte 5     a middle run follows, broken as byte 2 says for the first one (0: none)
//   byte 6     the first run's change (a file made, renamed, deleted, written to or synced) with
//              the number in bits 0-6 fails as a failing system call would, or with bit 7 the
//              process dies right before it, as a killed one does (0: none)
//   the rest   the files' bytes in the order above (logs, VESTIBAR.DOC, VESTIBAR.SIK,
//              VESTIBAR.TMP, VESTIBAR.RUN, the repaired logs), separated by kSeparator

#include <sys/resource.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "host/fatal_error.h"
#include "host/files/files.h"

namespace vestibar::fuzz {

inline constexpr std::string_view kSeparator = "\n@@FILE@@\n";

// Byte 0.
inline constexpr std::uint8_t kVersion3 = 1;
inline constexpr std::uint8_t kBothGenerations = 2;
inline constexpr std::uint8_t kPreviousDocument = 4;
inline constexpr std::uint8_t kEmptyPartIsAFile = 8;
inline constexpr std::uint8_t kBreakAtFirstPause = 16;
inline constexpr std::uint8_t kPreviousBackup = 32;
inline constexpr std::uint8_t kLeftoverMark = 64;
inline constexpr std::uint8_t kMoreOptions = 128;

// Byte 1.
inline constexpr std::uint8_t kRepair = 1;
inline constexpr std::uint8_t kDocumentIsBackup = 2;
inline constexpr std::uint8_t kLeftoverWorkFile = 4;
inline constexpr std::uint8_t kRepairAnew = 8;
inline constexpr std::uint8_t kBackupPutBack = 16;
inline constexpr std::uint8_t kPutBackByLink = 32;
inline constexpr std::uint8_t kFolderCopied = 64;
inline constexpr std::uint8_t kTroubleAtChange = 128;
// Byte 6.
inline constexpr std::uint8_t kDieAtChange = 128;
// Bytes 1 to 5, which bit 7 of byte 0 announces.
inline constexpr std::size_t kOptionBytes = 5;

struct Options {
  std::uint8_t flags = 0;          // byte 0
  std::uint8_t more = 0;           // byte 1
  int firstBreak = 0;              // byte 2
  rlim_t fileSizeLimit = 0;        // bytes 3-4
  int middleBreak = 0;             // byte 5
  std::uint8_t changeTrouble = 0;  // byte 6
};

// The files' parts: the rest of the input cut at each separator.

inline std::vector<std::string_view> splitParts(std::string_view rest) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t at = rest.find(kSeparator);
    if (at == std::string_view::npos) {
      parts.push_back(rest);
      return parts;
    }
    parts.push_back(rest.substr(0, at));
    rest.remove_prefix(at + kSeparator.size());
  }
}

// The options of the header and the files' parts that follow it, from an input of at least one
// byte; a header cut short counts its missing bytes as 0.
struct Input {
  Options options;
  std::vector<std::string_view> parts;
};

inline Input decodeInput(const std::uint8_t* data, std::size_t size) {
  Options options;
  options.flags = data[0];
  std::size_t offset = 1;
  if ((options.flags & kMoreOptions) != 0) {
    const auto byteAt = [&](std::size_t at) -> std::uint8_t { return at < size ? data[at] : 0; };
    options.more = byteAt(1);
    options.firstBreak = byteAt(2);
    options.fileSizeLimit = byteAt(3) + 256u * byteAt(4);
    options.middleBreak = byteAt(5);
    std::size_t optionBytes = kOptionBytes;
    if ((options.more & kTroubleAtChange) != 0) options.changeTrouble = byteAt(optionBytes++ + 1);
    offset = std::min(size, 1 + optionBytes);
  }
  return {options, splitParts(std::string_view(reinterpret_cast<const char*>(data) + offset,
                                               size - offset))};
}

// The mark text with each @ID:NAME@ and @CH:NAME@ replaced by that fact of the file NAME as it
// stands in the folder (nothing where there is no such file).
inline std::string withFacts(std::string_view text, const std::filesystem::path& folder) {
  std::string result;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::string_view rest = text.substr(at);
    const bool identity = rest.starts_with("@ID:");
    if (identity || rest.starts_with("@CH:")) {
      const std::size_t end = rest.find('@', 4);
      const std::string_view name = end == std::string_view::npos ? "" : rest.substr(4, end - 4);
      if (!name.empty() && name != "." && name != ".." &&
          name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos) {
        FileFacts facts;
        try {
          facts = factsOf(folder / name);
        } catch (const FatalError&) {
          // A name that no file can have (too long, say): it stands for nothing.
        }
        result += identity ? facts.identity.text() : facts.changed;
        at += end + 1;
        continue;
      }
    }
    result += text[at++];
  }
  return result;
}

}  // namespace vestibar::fuzz
