#pragma once

// What output_target.cpp asks of the system, one small call per function, with one file per
// system behind them (output_target_posix.cpp, output_target_windows.cpp). Failures are
// FatalErrors that name the file by `name`, in the same words on every system.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "host/files/file_identity.h"
#include "host/files/system_handle.h"

namespace vestibar {

struct TargetFacts {
  FileKind kind = FileKind::kAbsent;
  // None where the system tells none (a device or a pipe on Windows).
  FileIdentity identity;
  // The permission bits, 0777 at most; on Windows 0444 for a read-only file and 0666 otherwise.
  unsigned permissions = 0;
  // The owner and the group; -1 where the system has none (Windows).
  std::int64_t owner = -1;
  std::int64_t group = -1;
};

// One file open for writing. It is closed silently when it goes; close() reports a failure.
class TargetFile {
 public:
  TargetFile() = default;
  // Takes over a handle open for writing.
  TargetFile(SystemHandle handle, std::string name)
      : handle_(std::move(handle)), name_(std::move(name)) {}
  TargetFile(TargetFile&& other) noexcept = default;
  TargetFile& operator=(TargetFile&& other) noexcept = default;

  bool isOpen() const { return handle_.isOpen(); }
  // Writes all of the bytes, however many pieces the system takes them in.
  void writeAll(std::string_view bytes);
  // Returns once the bytes written are on the disk itself; a device or a pipe has nothing to do.
  // The change hook (change_hook.h) sees each sync first, by the name the file was opened for.
  void syncToDisk();
  // The kind of the open file itself.
  FileKind kind() const;
  void close();

 private:
  SystemHandle handle_;
  std::string name_;
};

// What stands under the name, the link itself for a symbolic link.
TargetFacts examineTarget(const std::filesystem::path& path, const std::string& name);

// The identity of the file that opening `path` for reading reaches, symbolic links followed;
// none where there is no such file or the system tells none.
FileIdentity identityOfFileToRead(const std::filesystem::path& path);

// The identity of the file open on the process's standard input; none where there is none.
FileIdentity identityOfStandardInput();

// What the report of a folder that refuses the new file says to do.
inline constexpr std::string_view kUnwritableFolderHint =
    "; the new file is made beside the one it replaces, so name a file in a folder that you may "
    "write";

// A new file made exclusively under `path`, never through a symbolic link. Where `old` is a
// regular file the new one gets its permission bits exactly (and, where the system lets it, its
// owner and group), otherwise those that the umask allows. None where something stands under the
// name already. Where the folder refuses a new name (it may not be written, or it is on a
// read-only disk), the failure names the folder, "FOLDER: cannot write in this folder: ..." and
// kUnwritableFolderHint, as the file under `name` may well be writable itself.
std::optional<TargetFile> createScratchFile(const std::filesystem::path& path,
                                            const std::string& name, const TargetFacts& old);

// A device or a named pipe opened for writing as it stands: nothing created, nothing cut, no
// link followed. A named pipe waits for its reader, as a shell's ">" does.
TargetFile openAsItStands(const std::filesystem::path& path, const std::string& name);

// Renames `scratch` over `path` in one step, replacing what stands there.
void putInPlace(const std::filesystem::path& scratch, const std::filesystem::path& path,
                const std::string& name);

// Deletes the scratch file, reporting nothing: for a failure already being reported.
void removeScratchFile(const std::filesystem::path& scratch) noexcept;

}  // namespace vestibar
