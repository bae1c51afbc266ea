#include "host/command_interpreter.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "host/fatal_error.h"
#include "host/files.h"

namespace vestibar {
namespace {

constexpr std::size_t kCopyPieceSize = 256 * 1024;

std::vector<std::string_view> splitAtBlanks(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t position = 0;
  while (position < line.size()) {
    if (line[position] == ' ' || line[position] == '\t') {
      ++position;
      continue;
    }
    const std::size_t start = position;
    while (position < line.size() && line[position] != ' ' && line[position] != '\t') ++position;
    words.push_back(line.substr(start, position - start));
  }
  return words;
}

// Command words and the device name NUL are matched as the command interpreter does: without
// regard to the case of the letters a to z.
bool sameWord(std::string_view word, std::string_view upperCase) {
  if (word.size() != upperCase.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    char c = word[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != upperCase[i]) return false;
  }
  return true;
}

[[noreturn]] void failCommand(std::string_view what, std::string_view commandLine) {
  std::string message(what);
  message += ": ";
  message += commandLine;
  throw FatalError(message);
}

// A file name of a command must name a file of the folder itself.
std::filesystem::path fileInFolder(std::string_view name, const std::filesystem::path& folder,
                                   std::string_view commandLine) {
  if (name == "." || name == ".." || name.find('/') != std::string_view::npos ||
      name.find('\0') != std::string_view::npos) {
    std::string what(name);
    what += ": not a plain file name in the command line";
    failCommand(what, commandLine);
  }
  return folder / std::filesystem::path(std::string(name));
}

bool sameFile(const std::filesystem::path& first, const std::filesystem::path& second) {
  struct stat firstStatus;
  struct stat secondStatus;
  return ::stat(first.c_str(), &firstStatus) == 0 && ::stat(second.c_str(), &secondStatus) == 0 &&
         firstStatus.st_dev == secondStatus.st_dev && firstStatus.st_ino == secondStatus.st_ino;
}

void copyFile(const std::filesystem::path& source, const std::filesystem::path& destination) {
  if (!fileExists(source)) return;
  // A file copied onto itself already holds its bytes; creating the destination would empty it.
  if (sameFile(source, destination)) return;
  InputFile input(source);
  OutputFile output(destination);
  std::vector<char> piece(kCopyPieceSize);
  for (;;) {
    const std::size_t count = input.read(piece.data(), piece.size());
    if (count == 0) break;
    output.write(std::string_view(piece.data(), count));
  }
  input.close();
  output.close();
}

void sortFile(const std::filesystem::path& input, const std::filesystem::path& output) {
  // The whole input is read before the output is created, so a file sorted onto itself keeps its
  // lines.
  const std::string text = readWholeFile(input);
  OutputFile file(output);
  sortLines(text, file);
  file.close();
}

// The sort orders the lines by their bytes, eight at a time. Each round gives every line of a
// group the big-endian number of its next eight bytes (zeros past its end) and how many bytes are
// left, capped at 9, and orders the group by that number, then that count, then the line's place
// in the text. Lines that tie on both with more than eight bytes left form a group of the next
// round, eight bytes further on; lines that tie with at most eight bytes left are equal and stay
// in input order. So the common prefix of a group is never compared again, and equal lines keep
// their order. The entries carry where their line stands, so that a round reads the text only for
// the eight bytes it looks at.
constexpr std::size_t kKeyBytes = 16;
constexpr std::uint64_t kMoreLeft = kKeyBytes + 1;
constexpr int kTailShift = 56;
constexpr std::uint64_t kStartMask = (std::uint64_t{1} << kTailShift) - 1;
// Groups up to this size are sorted by insertion, up to the next by comparison, larger ones by
// distribution on the key bytes.
constexpr std::size_t kSmallGroup = 16;
constexpr std::size_t kMediumGroup = 512;

struct SortEntry {
  std::uint64_t high;
  std::uint64_t low;
  std::uint64_t order;  // bytes left (at most kMoreLeft) << kTailShift | where the line starts
  std::uint64_t size;

  std::uint64_t start() const { return order & kStartMask; }
  std::uint64_t tail() const { return order >> kTailShift; }
  bool sameKey(const SortEntry& other) const {
    return high == other.high && low == other.low && tail() == other.tail();
  }
  bool operator<(const SortEntry& other) const {
    if (high != other.high) return high < other.high;
    if (low != other.low) return low < other.low;
    return order < other.order;
  }
};

void setKey(SortEntry& entry, const char* text, std::size_t depth) {
  const std::uint64_t start = entry.start();
  const std::size_t left = entry.size - depth;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text + start + depth);
  const std::size_t count = std::min(left, kKeyBytes);
  std::uint64_t high = 0;
  std::uint64_t low = 0;
  if (count == kKeyBytes) {
    for (std::size_t i = 0; i < 8; ++i) high = high << 8 | bytes[i];
    for (std::size_t i = 8; i < 16; ++i) low = low << 8 | bytes[i];
  } else {
    for (std::size_t i = 0; i < 8; ++i) high = high << 8 | (i < count ? bytes[i] : 0u);
    for (std::size_t i = 8; i < 16; ++i) low = low << 8 | (i < count ? bytes[i] : 0u);
  }
  entry.high = high;
  entry.low = low;
  entry.order = std::min<std::uint64_t>(left, kMoreLeft) << kTailShift | start;
}

// Unsigned byte order from `depth` on, a line that is a prefix of another first.
bool lineBefore(const char* text, const SortEntry& a, const SortEntry& b, std::size_t depth) {
  const std::size_t common = std::min(a.size, b.size) - depth;
  const int order =
      common == 0 ? 0 : std::memcmp(text + a.start() + depth, text + b.start() + depth, common);
  return order != 0 ? order < 0 : a.size < b.size;
}

// The entries of a group are in input order, so a stable insertion sort keeps equal lines in
// that order.
void insertionSort(const char* text, SortEntry* begin, SortEntry* end, std::size_t depth) {
  for (SortEntry* current = begin + 1; current < end; ++current) {
    const SortEntry moving = *current;
    SortEntry* hole = current;
    while (hole > begin && lineBefore(text, moving, hole[-1], depth)) {
      *hole = hole[-1];
      --hole;
    }
    *hole = moving;
  }
}

// A stable distribution sort by the bytes left count, then by the key bytes from the last to the
// first; a digit in which every entry agrees costs no pass.
void distributionSort(SortEntry* begin, SortEntry* end, std::vector<SortEntry>& spare) {
  constexpr int kDigits = 1 + kKeyBytes;
  const std::size_t size = static_cast<std::size_t>(end - begin);
  if (spare.size() < size) spare.resize(size);
  std::vector<std::size_t> counts(kDigits * 256, 0);
  const auto digit = [](const SortEntry& entry, int pass) -> unsigned {
    if (pass == 0) return static_cast<unsigned>(entry.tail());
    if (pass <= 8) return static_cast<unsigned>(entry.low >> (8 * (pass - 1))) & 0xFFu;
    return static_cast<unsigned>(entry.high >> (8 * (pass - 9))) & 0xFFu;
  };
  for (const SortEntry* entry = begin; entry < end; ++entry) {
    ++counts[digit(*entry, 0)];
    for (int pass = 1; pass < kDigits; ++pass) ++counts[pass * 256 + digit(*entry, pass)];
  }
  SortEntry* from = begin;
  SortEntry* to = spare.data();
  for (int pass = 0; pass < kDigits; ++pass) {
    std::size_t* const count = counts.data() + pass * 256;
    if (count[digit(*from, pass)] == size) continue;
    std::size_t next = 0;
    for (int value = 0; value < 256; ++value) {
      const std::size_t here = count[value];
      count[value] = next;
      next += here;
    }
    for (const SortEntry* entry = from; entry < from + size; ++entry) {
      to[count[digit(*entry, pass)]++] = *entry;
    }
    std::swap(from, to);
  }
  if (from != begin) std::copy(from, from + size, begin);
}

struct Group {
  std::size_t begin;
  std::size_t end;
  std::size_t depth;
};

// Sorts entries whose keys are set for the first eight bytes of their lines.
void sortEntries(const char* text, std::vector<SortEntry>& entries) {
  std::vector<SortEntry> spare;
  std::vector<Group> pending{{0, entries.size(), 0}};
  bool keysSet = true;
  while (!pending.empty()) {
    const Group group = pending.back();
    pending.pop_back();
    SortEntry* const begin = entries.data() + group.begin;
    SortEntry* const end = entries.data() + group.end;
    const std::size_t size = group.end - group.begin;
    if (size <= kSmallGroup) {
      insertionSort(text, begin, end, group.depth);
      keysSet = false;
      continue;
    }
    if (!keysSet) {
      for (SortEntry* entry = begin; entry < end; ++entry) setKey(*entry, text, group.depth);
    }
    keysSet = false;
    if (size <= kMediumGroup) {
      std::sort(begin, end);
    } else {
      distributionSort(begin, end, spare);
    }
    for (SortEntry* run = begin; run < end;) {
      SortEntry* runEnd = run + 1;
      while (runEnd < end && runEnd->sameKey(*run)) ++runEnd;
      if (runEnd - run > 1 && run->tail() == kMoreLeft) {
        pending.push_back({static_cast<std::size_t>(run - entries.data()),
                           static_cast<std::size_t>(runEnd - entries.data()),
                           group.depth + kKeyBytes});
      }
      run = runEnd;
    }
  }
}

void prefetchLine(const char* line) {
#if defined(__GNUC__)
  __builtin_prefetch(line);
  __builtin_prefetch(line + 64);
  __builtin_prefetch(line + 128);
#else
  static_cast<void>(line);
#endif
}

}  // namespace

void sortLines(std::string_view text, ByteSink& sink) {
  if (text.size() > kStartMask) throw FatalError("SORT: input too large to sort");
  std::vector<SortEntry> entries;
  std::size_t start = 0;
  while (start < text.size()) {
    const void* found = std::memchr(text.data() + start, '\r', text.size() - start);
    const std::size_t lineEnd =
        found == nullptr ? text.size()
                         : static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
    SortEntry& entry = entries.emplace_back();
    entry.order = start;
    entry.size = lineEnd - start;
    setKey(entry, text.data(), 0);
    start = lineEnd + 1;
    if (start < text.size() && text[start] == '\n') ++start;
  }

  sortEntries(text.data(), entries);

  // The lines are gathered from all over the text; fetching a few lines ahead hides the wait.
  constexpr std::size_t kAhead = 8;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i + kAhead < entries.size()) prefetchLine(text.data() + entries[i + kAhead].start());
    sink.write(text.substr(entries[i].start(), entries[i].size));
    sink.write("\r\n");
  }
}

void runCommand(std::string_view commandLine, const std::filesystem::path& folder) {
  if (commandLine.size() > kMaxCommandLine) {
    failCommand("command line longer than 124 characters", commandLine);
  }
  const std::vector<std::string_view> words = splitAtBlanks(commandLine);
  if (words.size() == 5 && sameWord(words[0], "COPY") && words[3] == ">" &&
      sameWord(words[4], "NUL")) {
    const std::filesystem::path source = fileInFolder(words[1], folder, commandLine);
    const std::filesystem::path destination = fileInFolder(words[2], folder, commandLine);
    copyFile(source, destination);
    return;
  }
  if (words.size() == 5 && sameWord(words[0], "SORT") && words[1] == "<" && words[3] == ">") {
    const std::filesystem::path input = fileInFolder(words[2], folder, commandLine);
    const std::filesystem::path output = fileInFolder(words[4], folder, commandLine);
    sortFile(input, output);
    return;
  }
  failCommand("unknown command line", commandLine);
}

}  // namespace vestibar
