#include "run/line_sort.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "host/fatal_error.h"

namespace vestibar {
namespace {

// Beside std::stable_sort this sort buys a quarter of a full-size run's time (runs with
// std::stable_sort took 1.28 to 1.36 times as long, in alternating pairs).
//
// The sort. Each line is an entry: where it starts in the text, its length, and a number that
// orders it within its group. A group is a run of entries known to agree on their first `depth`
// bytes, held in input order.
//
// A large group is ordered by a window of up to sixteen bytes from `depth` on and by how many
// bytes are left (capped at the window's width + 1), so that a line that ends inside the window
// comes before the lines it begins. Each byte position is narrowed to the range of values it takes
// in the group (a digit of a date takes ten, a separator one), and the positions are joined into
// one number in mixed radix, which orders the entries as their bytes do; the window is as wide as
// lets that number fit into 64 bits. The group is distributed by the number, eleven bits at a
// time, which keeps equal numbers in input order, and entries with equal numbers and more bytes
// left form the next group, behind the window. A small group is sorted by comparing its lines from
// `depth` on, and equal lines by their place in the text. So a common prefix is never compared
// twice, and equal lines keep their input order.
constexpr std::size_t kWindow = 16;
constexpr std::size_t kComparedGroup = 256;
constexpr int kDigitBits = 11;
constexpr std::size_t kDigitValues = std::size_t{1} << kDigitBits;

struct SortEntry {
  std::uint64_t number;
  std::uint32_t start;
  std::uint32_t size;
};

struct Group {
  std::size_t begin;
  std::size_t end;
  std::size_t depth;
};

// The window's bytes of a line from `depth` on, zeros past its end.
void windowOf(const char* text, const SortEntry& entry, std::size_t depth,
              unsigned char (&bytes)[kWindow]) {
  const std::size_t left = entry.size - depth;
  const char* const from = text + entry.start + depth;
  if (left >= kWindow) {
    std::memcpy(bytes, from, kWindow);
  } else {
    std::memset(bytes, 0, kWindow);
    if (left > 0) std::memcpy(bytes, from, left);
  }
}

// Unsigned byte order from `depth` on, a line that begins another first, then input order.
bool lineBefore(const char* text, const SortEntry& a, const SortEntry& b, std::size_t depth) {
  const std::size_t common = std::min(a.size, b.size) - depth;
  const int order =
      common == 0 ? 0 : std::memcmp(text + a.start + depth, text + b.start + depth, common);
  if (order != 0) return order < 0;
  if (a.size != b.size) return a.size < b.size;
  return a.start < b.start;
}

// How many bytes from `depth` on every line of the group shares with the first.
std::size_t commonPrefix(const char* text, const SortEntry* begin, const SortEntry* end,
                         std::size_t depth) {
  std::size_t common = begin->size - depth;
  const char* const first = text + begin->start + depth;
  for (const SortEntry* entry = begin + 1; entry < end && common > 0; ++entry) {
    const char* const other = text + entry->start + depth;
    common = std::min<std::size_t>(common, entry->size - depth);
    if (std::memcmp(first, other, common) == 0) continue;
    std::size_t same = 0;
    while (first[same] == other[same]) ++same;
    common = same;
  }
  return common;
}

// The values each position of the window takes over a group, and how many bytes its lines have
// left from the group's depth on.
struct WindowRanges {
  unsigned char lowest[kWindow];
  unsigned char highest[kWindow];
  std::size_t leastLeft = 0;
  std::size_t mostLeft = 0;
  bool empty = true;

  void add(const unsigned char (&bytes)[kWindow], std::size_t left) {
    if (empty) {
      std::memcpy(lowest, bytes, kWindow);
      std::memcpy(highest, bytes, kWindow);
      leastLeft = mostLeft = left;
      empty = false;
      return;
    }
    for (std::size_t i = 0; i < kWindow; ++i) {
      lowest[i] = std::min(lowest[i], bytes[i]);
      highest[i] = std::max(highest[i], bytes[i]);
    }
    leastLeft = std::min(leastLeft, left);
    mostLeft = std::max(mostLeft, left);
  }
};

class LineSorter {
 public:
  // `ranges` are those of all the entries, the first group, taken while the lines were found.
  LineSorter(const char* text, std::vector<SortEntry>& entries, const WindowRanges& ranges)
      : text_(text), entries_(entries), spare_(entries.size()), firstRanges_(ranges) {}

  void sort() {
    pending_.push_back({0, entries_.size(), 0});
    bool first = true;
    while (!pending_.empty()) {
      const Group group = pending_.back();
      pending_.pop_back();
      if (group.end - group.begin <= kComparedGroup) {
        std::sort(entries_.begin() + static_cast<std::ptrdiff_t>(group.begin),
                  entries_.begin() + static_cast<std::ptrdiff_t>(group.end),
                  [this, depth = group.depth](const SortEntry& a, const SortEntry& b) {
                    return lineBefore(text_, a, b, depth);
                  });
      } else if (first) {
        distribute(group, firstRanges_);
      } else {
        WindowRanges ranges;
        for (const SortEntry* entry = entries_.data() + group.begin;
             entry < entries_.data() + group.end; ++entry) {
          unsigned char bytes[kWindow];
          windowOf(text_, *entry, group.depth, bytes);
          ranges.add(bytes, entry->size - group.depth);
        }
        distribute(group, ranges);
      }
      first = false;
    }
  }

 private:
  void distribute(const Group& group, const WindowRanges& ranges) {
    SortEntry* const begin = entries_.data() + group.begin;
    SortEntry* const end = entries_.data() + group.end;
    const std::size_t depth = group.depth;
    const unsigned char* const lowest = ranges.lowest;
    const unsigned char* const highest = ranges.highest;

    // The widest window whose combinations fit into 64 bits; seven bytes always do.
    std::size_t width = kWindow;
    std::uint64_t combinations = 1;
    std::uint64_t leftRange = 1;
    for (;; --width) {
      combinations = 1;
      bool fits = true;
      for (std::size_t i = 0; i < width && fits; ++i) {
        const std::uint64_t range = highest[i] - lowest[i] + 1u;
        fits = combinations <= std::numeric_limits<std::uint64_t>::max() / range;
        if (fits) combinations *= range;
      }
      leftRange = std::min(ranges.mostLeft, width + 1) - std::min(ranges.leastLeft, width + 1) + 1;
      if (fits && combinations <= std::numeric_limits<std::uint64_t>::max() / leftRange) break;
    }
    combinations *= leftRange;

    if (combinations == 1) {
      // The whole group agrees on the window: either its lines are equal, or they go on together.
      if (ranges.leastLeft > width) {
        pending_.push_back(
            {group.begin, group.end, depth + commonPrefix(text_, begin, end, depth)});
      }
      return;
    }

    // What each byte value of a varying position adds to the number: its place in the position's
    // range times the combinations of everything after it.
    std::size_t varying[kWindow];
    std::size_t varyingCount = 0;
    for (std::size_t i = 0; i < width; ++i) {
      if (highest[i] != lowest[i]) varying[varyingCount++] = i;
    }
    share_.assign(varyingCount * 256, 0);
    std::uint64_t weight = leftRange;
    for (std::size_t v = varyingCount; v-- > 0;) {
      const std::size_t i = varying[v];
      for (unsigned value = lowest[i]; value <= highest[i]; ++value) {
        share_[v * 256 + value] = (value - lowest[i]) * weight;
      }
      weight *= highest[i] - lowest[i] + 1u;
    }
    const std::size_t leastTail = std::min(ranges.leastLeft, width + 1);
    for (SortEntry* entry = begin; entry < end; ++entry) {
      unsigned char bytes[kWindow];
      windowOf(text_, *entry, depth, bytes);
      std::uint64_t number = std::min<std::size_t>(entry->size - depth, width + 1) - leastTail;
      for (std::size_t v = 0; v < varyingCount; ++v) number += share_[v * 256 + bytes[varying[v]]];
      entry->number = number;
    }

    distributeByNumber(begin, end, static_cast<int>(std::bit_width(combinations - 1)));

    for (SortEntry* run = begin; run < end;) {
      SortEntry* runEnd = run + 1;
      while (runEnd < end && runEnd->number == run->number) ++runEnd;
      if (runEnd - run > 1 && run->size - depth > width) {
        pending_.push_back({static_cast<std::size_t>(run - entries_.data()),
                            static_cast<std::size_t>(runEnd - entries_.data()), depth + width});
      }
      run = runEnd;
    }
  }

  // A stable distribution by the low `bits` bits of the numbers, least significant digit first;
  // a digit that all entries share costs no pass.
  void distributeByNumber(SortEntry* begin, SortEntry* end, int bits) {
    const std::size_t size = static_cast<std::size_t>(end - begin);
    const int passes = (bits + kDigitBits - 1) / kDigitBits;
    counts_.assign(static_cast<std::size_t>(passes) * kDigitValues, 0);
    const auto digit = [](const SortEntry& entry, int pass) {
      return static_cast<std::size_t>(entry.number >> (pass * kDigitBits)) & (kDigitValues - 1);
    };
    for (const SortEntry* entry = begin; entry < end; ++entry) {
      for (int pass = 0; pass < passes; ++pass)
        ++counts_[pass * kDigitValues + digit(*entry, pass)];
    }
    SortEntry* from = begin;
    SortEntry* to = spare_.data();
    for (int pass = 0; pass < passes; ++pass) {
      std::size_t* const count = counts_.data() + pass * kDigitValues;
      if (count[digit(*from, pass)] == size) continue;
      std::size_t next = 0;
      for (std::size_t value = 0; value < kDigitValues; ++value) {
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

  const char* text_;
  std::vector<SortEntry>& entries_;
  std::vector<SortEntry> spare_;
  WindowRanges firstRanges_;
  std::vector<std::size_t> counts_;
  std::vector<std::uint64_t> share_;
  std::vector<Group> pending_;
};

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
  if (text.size() > kLongestSortedText) throw FatalError("SORT: cannot sort 4 GiB or more");
  std::vector<SortEntry> entries;
  // Space for lines of 32 bytes on average: record lines need no second allocation, and the
  // memory of the space they do not use is never touched.
  entries.reserve(text.size() / 32 + 1);
  WindowRanges ranges;
  std::size_t start = 0;
  while (start < text.size()) {
    const void* found = std::memchr(text.data() + start, '\r', text.size() - start);
    const std::size_t lineEnd =
        found == nullptr ? text.size()
                         : static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
    entries.push_back(
        {0, static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(lineEnd - start)});
    unsigned char bytes[kWindow];
    windowOf(text.data(), entries.back(), 0, bytes);
    ranges.add(bytes, entries.back().size);
    start = lineEnd + 1;
    if (start < text.size() && text[start] == '\n') ++start;
  }

  LineSorter(text.data(), entries, ranges).sort();

  // The lines are gathered from all over the text; fetching a few lines ahead hides the wait.
  constexpr std::size_t kAhead = 8;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i + kAhead < entries.size()) prefetchLine(text.data() + entries[i + kAhead].start);
    const std::string_view line = text.substr(entries[i].start, entries[i].size);
    if (char* const space = sink.space(line.size() + 2)) {
      std::memcpy(space, line.data(), line.size());
      space[line.size()] = '\r';
      space[line.size() + 1] = '\n';
      sink.commit(line.size() + 2);
    } else {
      sink.write(line);
      sink.write("\r\n");
    }
  }
}

}  // namespace vestibar
