#include "host/output/output_target.h"

#include <charconv>
#include <cstdint>
#include <iterator>
#include <optional>
#include <random>
#include <utility>

#include "host/fatal_error.h"
#include "host/files/change_hook.h"
#include "host/files/utf8_path.h"

// The order of steps, the same on every system; the system calls themselves are in
// output_target_*.cpp.

namespace vestibar {
namespace {

constexpr int kScratchAttempts = 100;

// A name beside the output that no other program uses: hidden where a leading dot hides, with
// the output's name in it, so that one left by a killed process tells whose it was.
std::filesystem::path scratchName(const std::filesystem::path& path, std::mt19937_64& random) {
  char number[16];
  const auto [end, error] = std::to_chars(std::begin(number), std::end(number), random(), 16);
  static_cast<void>(error);  // 16 hexadecimal digits hold every 64-bit number
  // Appended piece by piece: a concatenation onto a literal sets off a false restrict warning of
  // GCC's.
  std::string name(".");
  name.append(path.filename().string()).append(".vestibar-view-").append(number, end);
  return path.parent_path() / name;
}

bool isReplaced(FileKind kind) {
  return kind == FileKind::kAbsent || kind == FileKind::kRegular;
}

bool isWrittenAsItStands(FileKind kind) {
  return kind == FileKind::kCharacterDevice || kind == FileKind::kNamedPipe;
}

std::string_view kindWords(FileKind kind) {
  switch (kind) {
    case FileKind::kRegular:
      return "a regular file";
    case FileKind::kCharacterDevice:
      return "a device";
    case FileKind::kNamedPipe:
      return "a named pipe";
    case FileKind::kSymbolicLink:
      return "a symbolic link";
    case FileKind::kFolder:
      return "a folder";
    case FileKind::kBlockDevice:
      return "a block device";
    case FileKind::kSocket:
      return "a socket";
    default:
      return "something other than a file, a device or a named pipe";
  }
}

// What stands under the name changed after it was looked at, into what this step does not write.
[[noreturn]] void failChanged(const std::string& name, FileKind kind) {
  failFileOperation(name, "open for writing", "it is now " + std::string(kindWords(kind)));
}

}  // namespace

OutputTarget::OutputTarget(std::filesystem::path path)
    : path_(std::move(path)), name_(utf8Name(path_)), facts_(examineTarget(path_, name_)) {}

OutputTarget::~OutputTarget() {
  if (scratch_.empty()) return;
  file_ = TargetFile();
  removeScratchFile(scratch_);
}

bool OutputTarget::isFileOf(const std::filesystem::path& input) const {
  return facts_.identity.isKnown() && identityOfFileToRead(input) == facts_.identity;
}

bool OutputTarget::isStandardInput() const {
  return facts_.identity.isKnown() && identityOfStandardInput() == facts_.identity;
}

void OutputTarget::write(std::string_view bytes) {
  if (!file_.isOpen()) open();
  file_.writeAll(bytes);
}

// What stands under the name is looked at again: it may have changed since the target was made.
void OutputTarget::open() {
  const TargetFacts now = examineTarget(path_, name_);
  if (isReplaced(now.kind)) return createScratch(now);
  if (!isWrittenAsItStands(now.kind)) failChanged(name_, now.kind);
  beforeChange(Change::kWrite, path_);
  TargetFile file = openAsItStands(path_, name_);
  // Opened without a link followed; what was opened is still a device or a pipe.
  if (!isWrittenAsItStands(file.kind())) failChanged(name_, file.kind());
  file_ = std::move(file);
}

void OutputTarget::createScratch(const TargetFacts& old) {
  std::random_device seed;
  std::mt19937_64 random((static_cast<std::uint64_t>(seed()) << 32) ^ seed());
  for (int attempt = 0; attempt < kScratchAttempts; ++attempt) {
    const std::filesystem::path scratch = scratchName(path_, random);
    beforeChange(Change::kCreate, scratch);
    std::optional<TargetFile> file = createScratchFile(scratch, name_, old);
    if (!file) continue;
    file_ = std::move(*file);
    scratch_ = scratch;
    return;
  }
  failFileOperation(name_, "create", "File exists");
}

void OutputTarget::finish() {
  if (!file_.isOpen()) return;
  if (scratch_.empty()) return file_.close();
  file_.syncToDisk();
  file_.close();
  // Only a regular file, or nothing, is replaced: whatever else came under the name meanwhile
  // stays, and the scratch file goes with the target.
  const FileKind now = examineTarget(path_, name_).kind;
  if (!isReplaced(now)) failChanged(name_, now);
  beforeChange(Change::kRename, path_);
  putInPlace(scratch_, path_, name_);
  scratch_.clear();
}

}  // namespace vestibar
