/*
 * Works out the states a power loss could leave by replaying a disk record. Derivation takes the
 * changes one by one and after each calls visitPoint, which crosses each set of names since the
 * last folder sync with the choices that choicesOf gives for each named file. choose walks that
 * product, hashing as it goes, and drops a fingerprint it has met; build makes the full state only
 * when `wanted` takes it. These steps share the file histories, the sets of names and the change
 * descriptions, so take must finish a change before visitPoint looks at them.
 */
#include <algorithm>
#include <limits>
#include <map>
#include <set>
#include <string_view>
#include <vector>

#include "host/files/crash_states.h"

namespace vestibar {
namespace {

using Kind = DiskChange::Kind;

// Two lanes of a 64-bit hash, combined in order.
struct Hash {
  // The lanes differ in seed, rotation and multiplier, so two states pass for one only when both
  // lanes collide.
  std::uint64_t first = 0x243F6A8885A308D3ULL;
  std::uint64_t second = 0x13198A2E03707344ULL;

  // The result depends on the order of the calls, so whoever hashes a state must add its parts in
  // a fixed order.
  void add(std::uint64_t value) {
    first = (((first << 5) | (first >> 59)) ^ value) * 0x9E3779B97F4A7C15ULL;
    second = (((second << 7) | (second >> 57)) ^ (value + 0x632BE59BD9B4E019ULL)) *
             0xC2B2AE3D27D4EB4FULL;
  }
  // Text goes in as three values: an FNV-1a hash, the library's hash and the length. std::hash
  // promises equal results only within one run of the program, so a fingerprint carries no wider
  // promise.
  void add(std::string_view text) {
    std::uint64_t fnv = 0xCBF29CE484222325ULL;
    for (const char c : text) fnv = (fnv ^ static_cast<unsigned char>(c)) * 0x100000001B3ULL;
    add(fnv);
    add(std::hash<std::string_view>()(text));
    add(text.size());
  }
};

// One way a file may stand after the power loss.
struct FileChoice {
  std::string bytes;
  // The tick of the last change of its bytes that the disk kept.
  std::uint64_t tick = 0;
  // Empty for a file with nothing pending, which build then leaves out of the description.
  std::string words;
  // Only a file system weaker than ext4's ordered mode leaves it.
  bool weaker = false;
  // Covers the bytes only; choose adds the change time, which also depends on the names kept.
  Hash hash;
};

// What the record has done to a file so far.
struct FileHistory {
  // Its number, birth and permissions stay as set at the start or at creation; a later sync
  // replaces only the bytes, and syncedTick stands in for its change time.
  ModelFile synced;
  // The tick of the last change of its bytes that its last sync kept.
  std::uint64_t syncedTick = 0;
  // The writes and cuts since its last sync.
  std::vector<const DiskChange*> pending;
  // The bytes with every pending change applied: what the next sync will keep, and the size that a
  // size-ahead choice takes.
  std::string bytesNow;
  std::uint64_t tickNow = 0;
  // Its latest name, for the words.
  std::string name;
};

// The folder's names at one moment, with the tick of each file's last change of a name.
struct Names {
  // Name to birth; two names with the same birth are one file.
  std::map<std::string, std::uint64_t> names;
  // Keyed by birth, and copied with each set, so a state that loses a rename also loses the
  // rename's tick.
  std::map<std::uint64_t, std::uint64_t> ticks;
  std::string words;
};

// A write up to `end` (exclusive) of it, or a cut.
void apply(std::string& bytes, const DiskChange& change,
           std::int64_t end = std::numeric_limits<std::int64_t>::max()) {
  const auto at = static_cast<std::size_t>(change.offset);
  if (change.kind == Kind::kCut) {
    bytes.resize(at, '\0');
    return;
  }
  // `end` must not lie before the offset, or the count would wrap to a huge number. A write of
  // 4000 bytes at 5000 with `end` 8192 keeps 3192 bytes.
  const std::size_t count = static_cast<std::size_t>(
      std::min<std::int64_t>(static_cast<std::int64_t>(change.bytes.size()), end - change.offset));
  // A write behind the end leaves zeros in the gap: "x" written at 4 into "ab" gives "ab", two
  // zeros and "x". A write inside the file leaves the bytes after it alone.
  if (bytes.size() < at + count) bytes.resize(at + count, '\0');
  bytes.replace(at, count, change.bytes.data(), count);
}

// Lists first what in-order loss can leave, then adds the variants whose time or size ran ahead,
// then drops duplicates. For a synced empty file and one write of 10000 bytes at 0, the ordered
// choices hold 0, 4096, 8192 and 10000 bytes; one time-ahead and three size-ahead variants make
// eight. `named` must run parallel to the pending changes.
std::vector<FileChoice> choicesOf(const FileHistory& file, const std::vector<std::string>& named) {
  const std::size_t count = file.pending.size();
  std::vector<FileChoice> ordered;
  std::string bytes = file.synced.bytes;
  std::uint64_t tick = file.syncedTick;
  ordered.push_back({bytes, tick, count == 0 ? "" : "as last synced", false, {}});
  for (std::size_t q = 0; q < count; ++q) {
    const DiskChange& change = *file.pending[q];
    const std::string which =
        std::to_string(q + 1) + " of " + std::to_string(count) + " (" + named[q] + ")";
    if (change.kind == Kind::kWrite) {
      const std::int64_t end = change.offset + static_cast<std::int64_t>(change.bytes.size());
      // Starts at the first page boundary after the offset and stops before the end, so the whole
      // write is not listed twice. A write of 4000 bytes at 5000 is cut at 8192 only; one of 4096
      // bytes at 0 is not cut at all.
      for (std::int64_t page = (change.offset / kModelPageSize + 1) * kModelPageSize; page < end;
           page += kModelPageSize) {
        // A fresh copy for each page, because the next, longer cut starts again from the bytes
        // before this change.
        std::string cut = bytes;
        apply(cut, change, page);
        ordered.push_back({cut,
                           change.tick,
                           "changes since its sync kept up to byte " + std::to_string(page) +
                               " of change " + which,
                           false,
                           {}});
      }
    }
    apply(bytes, change);
    tick = change.tick;
    ordered.push_back({bytes,
                       tick,
                       q + 1 == count ? "every change since its sync kept"
                                      : "changes since its sync kept up to change " + which,
                       false,
                       {}});
  }
  // The change time may reach the disk ahead of the bytes (ext4 commits it with its journal, the
  // bytes only once they are written back); and on weaker file systems so may the size, which
  // leaves zeros beyond the bytes kept.
  std::vector<FileChoice> choices;
  for (const FileChoice& choice : ordered) {
    choices.push_back(choice);
    // Page cuts of the last change already carry the latest tick, so only choices that end at an
    // earlier change get this variant.
    if (choice.tick != file.tickNow) {
      FileChoice timeAhead = choice;
      timeAhead.tick = file.tickNow;
      timeAhead.words += ", its change time ahead of the bytes";
      choices.push_back(std::move(timeAhead));
    }
    if (choice.bytes.size() != file.bytesNow.size()) {
      FileChoice sizeAhead = choice;
      // Works both ways: "abc" before an appended "def" becomes "abc" and three zeros, while a
      // pending cut shortens the bytes.
      sizeAhead.bytes.resize(file.bytesNow.size(), '\0');
      sizeAhead.tick = file.tickNow;
      sizeAhead.words += ", its size of " + std::to_string(file.bytesNow.size()) +
                         " bytes and its change time ahead of the bytes";
      sizeAhead.weaker = true;
      choices.push_back(std::move(sizeAhead));
    }
  }
  std::vector<FileChoice> distinct;
  for (FileChoice& choice : choices) {
    choice.hash.add(choice.bytes);
    // Compares whole bytes, not hashes, so a collision cannot drop a choice. The tick counts too:
    // equal bytes with different times are two choices.
    const bool seen = std::any_of(distinct.begin(), distinct.end(), [&](const FileChoice& other) {
      return other.tick == choice.tick && other.bytes == choice.bytes;
    });
    if (!seen) distinct.push_back(std::move(choice));
  }
  return distinct;
}

class Derivation {
 public:
  Derivation(const DiskState& start, const DiskRecord& record, const WantedState& wanted,
             const std::function<void(const CrashState&)>& visit, Distinct distinct)
      : record_(record), wanted_(wanted), visit_(visit), distinct_(distinct) {
    Names names{start.names, {}, "as the run found them"};
    for (const auto& [birth, file] : start.files) {
      FileHistory& history = files_[birth];
      history.synced = file;
      history.syncedTick = history.tickNow = file.changed;
      history.bytesNow = file.bytes;
      names.ticks[birth] = file.changed;
    }
    // For a file with several names, the last one in sorted order is used in the words.
    for (const auto& [name, birth] : start.names) files_[birth].name = name;
    now_ = names;
    sinceSync_ = {names};
  }

  CrashStateCount run() {
    visitPoint(0);
    for (std::size_t index = 0; index < record_.size(); ++index) {
      take(record_[index]);
      // The point is the number of changes made, so a record of n changes has n + 1 points.
      visitPoint(index + 1);
    }
    return count_;
  }

 private:
  void take(const DiskChange& change) {
    // Must come before the switch: a rename is then described with the file's old name, and
    // namesChanged reads this entry and the count.
    words_.push_back(describe(change));
    switch (change.kind) {
      case Kind::kCreate: {
        // A new file counts as synced while empty. Until its first sync, a state may therefore
        // show its name with no bytes, whatever was written since.
        FileHistory& history = files_[change.file];
        history.synced.number = change.number;
        history.synced.birth = change.file;
        history.synced.permissions = change.permissions;
        history.synced.changed = change.tick;
        history.synced.byAnotherProgram = change.byAnotherProgram;
        history.syncedTick = history.tickNow = change.tick;
        history.name = change.name;
        now_.names[change.name] = change.file;
        now_.ticks[change.file] = change.tick;
        namesChanged();
        return;
      }
      case Kind::kWrite:
      case Kind::kCut: {
        FileHistory& history = files_.at(change.file);
        apply(history.bytesNow, change);
        history.tickNow = change.tick;
        history.pending.push_back(&change);
        return;
      }
      case Kind::kRename: {
        // The file that loses this name changes as well, which shows if it still has another one.
        // The lookup has to precede the assignment below, which overwrites its birth.
        const auto replaced = now_.names.find(change.target);
        if (replaced != now_.names.end()) now_.ticks[replaced->second] = change.tick;
        now_.names.erase(change.name);
        now_.names[change.target] = change.file;
        now_.ticks[change.file] = change.tick;
        files_.at(change.file).name = change.target;
        namesChanged();
        return;
      }
      case Kind::kRemove:
        // The history in files_ stays, since earlier sets in sinceSync_ may still name the file.
        now_.names.erase(change.name);
        now_.ticks[change.file] = change.tick;
        namesChanged();
        return;
      case Kind::kSyncFile: {
        FileHistory& history = files_.at(change.file);
        // Only the bytes are settled here; the file's name can still be lost until the folder is
        // synced.
        history.synced.bytes = history.bytesNow;
        history.syncedTick = history.tickNow;
        history.pending.clear();
        return;
      }
      case Kind::kSyncFolder:
        // Forgets the older sets, so no later state can undo a name change made before this sync.
        sinceSync_ = {now_};
        sinceSync_.back().words = "as its last sync left them";
        return;
    }
  }

  std::string describe(const DiskChange& change) const {
    const auto found = files_.find(change.file);
    return change.describe(found == files_.end() ? std::string_view() : found->second.name);
  }

  void namesChanged() {
    now_.words = "as after change " + std::to_string(words_.size()) + " (" + words_.back() + ")";
    sinceSync_.push_back(now_);
  }

  void visitPoint(std::size_t point) {
    if (distinct_ == Distinct::kAtEachPoint) seen_.clear();
    std::map<std::uint64_t, std::vector<FileChoice>> choices;
    for (const Names& names : sinceSync_) {
      for (const auto& [name, birth] : names.names) {
        // A file's choices do not depend on which names were kept, so they are worked out once for
        // all the sets.
        if (choices.count(birth) == 0) choices[birth] = choicesOf(files_.at(birth), wordsOf(birth));
      }
    }
    for (std::size_t kept = 0; kept < sinceSync_.size(); ++kept) {
      const Names& names = sinceSync_[kept];
      std::vector<std::uint64_t> births;
      Hash hash;
      for (const auto& [name, birth] : names.names) {
        hash.add(name);
        hash.add(birth);
        // A file under two names is chosen for once, so both names show the same bytes.
        if (std::find(births.begin(), births.end(), birth) == births.end()) births.push_back(birth);
      }
      std::vector<std::size_t> chosen(births.size(), 0);
      choose(point, kept, names, births, choices, chosen, 0, hash);
    }
  }

  // The words of each pending change of a file, in order.
  std::vector<std::string> wordsOf(std::uint64_t birth) const {
    std::vector<std::string> words;
    for (const DiskChange* change : files_.at(birth).pending) {
      // Pending pointers point into the record itself, so their distance from its start is the
      // index of the change and of its words.
      words.push_back(words_.at(static_cast<std::size_t>(change - record_.data())));
    }
    return words;
  }

  // The later of the kept byte change and the kept name change. With bytes from tick 5 and a
  // rename at tick 9 it is 9, or 5 if the rename was lost and no later name change is in the set.
  std::uint64_t changeTimeOf(std::uint64_t birth, const Names& names,
                             const FileChoice& choice) const {
    const auto named = names.ticks.find(birth);
    return std::max(choice.tick, named == names.ticks.end() ? 0 : named->second);
  }

  // Picks an option for births[next] and recurses; two files with 3 and 2 choices give 6 states
  // for one set of names. The hash goes by value, so each branch continues from the same prefix.
  void choose(std::size_t point, std::size_t kept, const Names& names,
              const std::vector<std::uint64_t>& births,
              const std::map<std::uint64_t, std::vector<FileChoice>>& choices,
              std::vector<std::size_t>& chosen, std::size_t next, Hash hash) {
    if (next == births.size()) {
      const StateFingerprint fingerprint{hash.first, hash.second};
      // Neither the point nor the words are in the fingerprint, so a state reached again is
      // dropped here, before `wanted` is asked.
      if (!seen_.insert(fingerprint).second) return;
      ++count_.distinct;
      if (!wanted_(fingerprint, point)) return;
      ++count_.visited;
      visit_(build(point, kept, names, births, choices, chosen, fingerprint));
      return;
    }
    const std::uint64_t birth = births[next];
    const std::vector<FileChoice>& options = choices.at(birth);
    const FileHistory& history = files_.at(birth);
    for (std::size_t option = 0; option < options.size(); ++option) {
      Hash more = hash;
      more.add(history.synced.number);
      more.add(history.synced.permissions);
      more.add(changeTimeOf(birth, names, options[option]));
      more.add(options[option].hash.first);
      more.add(options[option].hash.second);
      chosen[next] = option;
      choose(point, kept, names, births, choices, chosen, next + 1, more);
    }
  }

  CrashState build(std::size_t point, std::size_t kept, const Names& names,
                   const std::vector<std::uint64_t>& births,
                   const std::map<std::uint64_t, std::vector<FileChoice>>& choices,
                   const std::vector<std::size_t>& chosen,
                   const StateFingerprint& fingerprint) const {
    CrashState state;
    state.fingerprint = fingerprint;
    state.point = point;
    state.disk.names = names.names;
    state.description =
        "the power went " +
        (point == 0 ? std::string("before the first change")
                    : "after change " + std::to_string(point) + " of " +
                          std::to_string(record_.size()) + " (" + words_[point - 1] + ")");
    if (sinceSync_.size() > 1) {
      state.description += "; the names " + names.words + ", " + std::to_string(kept) + " of " +
                           std::to_string(sinceSync_.size() - 1) +
                           " changes of names since the folder's last sync kept";
    }
    for (std::size_t i = 0; i < births.size(); ++i) {
      const FileChoice& choice = choices.at(births[i])[chosen[i]];
      // Starts from the synced copy for its number, birth and permissions, then replaces the bytes
      // and the change time.
      ModelFile file = files_.at(births[i]).synced;
      file.bytes = choice.bytes;
      file.changed = changeTimeOf(births[i], names, choice);
      state.onlyOnWeakerFileSystems = state.onlyOnWeakerFileSystems || choice.weaker;
      state.disk.files[births[i]] = std::move(file);
      if (choice.words.empty()) continue;
      for (const auto& [name, birth] : names.names) {
        if (birth != births[i]) continue;
        state.description +=
            "; " + name + " " + std::to_string(choice.bytes.size()) + " bytes: " + choice.words;
        // One name is enough to describe a file, even when it has several.
        break;
      }
    }
    return state;
  }

  // These references, and the pending pointers into the record, hold because the object lives only
  // within the forEachCrashState call.
  const DiskRecord& record_;
  const WantedState& wanted_;
  const std::function<void(const CrashState&)>& visit_;
  const Distinct distinct_;
  std::map<std::uint64_t, FileHistory> files_;
  Names now_;
  // The folder's names at its last sync, then after each change of a name since.
  std::vector<Names> sinceSync_;
  // Entry i describes change i of the record, up to the last one taken.
  std::vector<std::string> words_;
  std::set<StateFingerprint> seen_;
  CrashStateCount count_;
};

}  // namespace

CrashStateCount forEachCrashState(const DiskState& start, const DiskRecord& record,
                                  const WantedState& wanted,
                                  const std::function<void(const CrashState&)>& visit,
                                  Distinct distinct) {
  return Derivation(start, record, wanted, visit, distinct).run();
}

}  // namespace vestibar
