#pragma once

// Test support: the states that a power loss can leave a folder of the model disk in, derived
// from the record of a run (disk_model.h), in the manner of the crash-state explorers (ALICE,
// Pillai et al., OSDI 2014). At every point of the record:
//
// - the folder's names are those of its last sync, with the name changes since kept in order up
//   to any one of them (every prefix of the changes since that sync);
// - each file holds what its last sync gave it, with the writes and cuts since kept in order up to
//   any one of them, the last one kept perhaps only up to a page (4 KiB) of it; its change time is
//   that of the last change kept, or its latest one, which ext4 may commit ahead of the bytes;
// - or the file's size and change time reached the disk ahead of its bytes, as file systems
//   weaker than ext4's ordered mode allow: the same bytes, then zeros up to the size it had, or
//   cut to it.
//
// Nothing else reaches the disk out of order: a sync of a file keeps its bytes, a sync of the
// folder its names.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "host/files/disk_model.h"

namespace vestibar {

// Tells one state from another without comparing their bytes.
struct StateFingerprint {
  std::uint64_t first = 0;
  std::uint64_t second = 0;
  auto operator<=>(const StateFingerprint&) const = default;
};

struct CrashState {
  DiskState disk;
  StateFingerprint fingerprint;
  // How many changes of the record were made when the power went.
  std::size_t point = 0;
  // What was kept and what was lost, in words, for a report.
  std::string description;
  // Only a file system weaker than ext4's ordered mode leaves it: a file's size reached the disk
  // ahead of its bytes.
  bool onlyOnWeakerFileSystems = false;
};

struct CrashStateCount {
  // The states, each counted once however many points and choices lead to it.
  std::size_t distinct = 0;
  // Of those, the ones that `wanted` took.
  std::size_t visited = 0;
};

// Whether a state is taken once in all, at the first point that can leave it, or once at each
// point that can (for the tests of what each point leaves).
enum class Distinct { kInAll, kAtEachPoint };

// Whether to build the state of this fingerprint that a power loss leaves after `point` changes.
using WantedState = std::function<bool(const StateFingerprint& fingerprint, std::size_t point)>;

// Calls `visit` with every state a power loss can leave between the changes of `record`, which
// was made from `start` (wholly on the disk), each distinct state once and only where `wanted`
// says so: the others are counted but never built.
CrashStateCount forEachCrashState(const DiskState& start, const DiskRecord& record,
                                  const WantedState& wanted,
                                  const std::function<void(const CrashState&)>& visit,
                                  Distinct distinct = Distinct::kInAll);

// The size of the disk's pages, at which a write may be cut.
inline constexpr std::int64_t kModelPageSize = 4096;

}  // namespace vestibar
