#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "host/files/file_identity.h"
#include "host/files/system_handle.h"

namespace vestibar {

// The file descriptor that a handle holds; -1 for none.
inline int descriptorOf(const SystemHandle& handle) { return static_cast<int>(handle.value()); }

// open(2) with O_CLOEXEC, so that no program the run starts inherits the descriptor, tried again
// while a signal interrupts it; -1 with errno as open leaves it.
int openRetried(const std::filesystem::path& path, int flags, mode_t mode = 0);

// Makes a write beyond the file-size limit fail with EFBIG, which its caller reports, instead of
// the signal ending the program without a word. A handler someone installed stays.
void ignoreFileSizeSignal();

// Writes every byte through the descriptor, tried again while a signal interrupts it; a failure
// is a FatalError that names the file by `name` (a write that takes nothing counts as a full
// disk).
void writeAllThrough(const SystemHandle& handle, std::string_view name, const char* data,
                     std::size_t size);

// Returns once the file's bytes are on the disk itself. A file system that keeps nothing on a
// disk of its own has nothing to sync; any other failure is a FatalError naming `name`.
void syncDataThrough(const SystemHandle& handle, std::string_view name);

// The kind of file that a mode tells (file_identity_posix.cpp, which every POSIX build has, the
// model disk's too).
FileKind kindOfMode(mode_t mode);
// A file time as seconds and nanoseconds, "1797830691.95010849".
std::string timeText(const struct statx_timestamp& time);
// The identity of the file that a statx() call looked at.
FileIdentity identityOf(const struct statx& status);

}  // namespace vestibar
