#pragma once

#include <cstdint>
#include <optional>

#include "host/files/files.h"
#include "run/file_table.h"
#include "run/log_files.h"

namespace vestibar {

// The disk room a run will take at its fullest, in bytes, worked out from the logs' sizes and
// the record counts of their headers: the version-3 working copies, the record
// lines, the sorted lines and the final document.
std::uint64_t roomThisRunNeeds(LogFiles& logs, Generation generation);

// Fatal before the first change when the disk of the folder has less free room than the run
// needs, or cannot take the files it makes; `ownLeftovers` is the room that files this run
// deletes or makes anew hold now, which counts as free.
void checkDiskRoom(const FileTable& files, LogFiles& logs, Generation generation,
                   std::uint64_t ownLeftovers);
// The same against `freeRoom`, what the disk told.
void checkDiskRoom(LogFiles& logs, Generation generation, std::uint64_t ownLeftovers,
                   const FreeRoom& freeRoom);

}  // namespace vestibar
