#include "host/files/files.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <utility>

#include "host/fatal_error.h"
#include "host/files/change_hook.h"

// The buffers and the order of steps, the same on every system; the system calls themselves are
// in system_file_*.cpp.

namespace vestibar {
namespace {

constexpr std::size_t kInputBufferSize = std::size_t{64} * 1024;
constexpr std::size_t kOutputBufferSize = std::size_t{256} * 1024;

// Reads up to `size` bytes, fewer only at the end of the file.
std::size_t readFully(SystemFile& file, char* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const std::size_t count = file.readSome(data + done, size - done);
    if (count == 0) break;
    done += count;
  }
  return done;
}

// Reads to the end of the file; `sizeHint` is what the file held when it was opened, and a file
// that grows meanwhile is read to its end all the same. Past `limit` bytes it stops, holding one
// byte more than the limit.
std::string readToEnd(SystemFile& file, std::size_t sizeHint,
                      std::size_t limit = static_cast<std::size_t>(-1) - 1) {
  std::string bytes;
  std::size_t capacity = std::min(sizeHint, limit) + 1;
  std::size_t used = 0;
  for (;;) {
    bytes.resize(capacity);
    used += readFully(file, bytes.data() + used, capacity - used);
    if (used < capacity || capacity > limit) break;
    capacity = capacity > limit / 2 ? limit + 1 : capacity * 2;
  }
  bytes.resize(used);
  return bytes;
}

// Every file the run writes is created exclusively in the folder itself: nothing written ever
// reaches a file of another name, and nothing is deleted to make room for it.
SystemFile createForWriting(const std::filesystem::path& path, const OutputFile::Options& options) {
  beforeChange(Change::kCreate, path);
  return SystemFile::create(path, displayName(path), options.permissions, options.withheld);
}

// A file the run opens again after making it must be the one it made, as it left it.
void requireMade(const SystemFile& file, const FileFacts& made) {
  if (made.identity.isKnown() && !isAsLeft(made, file.facts())) {
    failReplacedWhileRunning(file.name());
  }
}

// FNV-1a, 64 bits: the same identity gives the same name on every system and in every run.
std::string hexDigestOf(std::string_view text) {
  std::uint64_t hash = 0xCBF29CE484222325ULL;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001B3ULL;
  }
  std::string digits(16, '0');
  for (std::size_t i = 16; i-- > 0; hash >>= 4) digits[i] = "0123456789ABCDEF"[hash & 15];
  return digits;
}

constexpr std::string_view kTrashPrefix = "VESTIBAR-";
constexpr std::string_view kTrashSuffix = ".DEL";

bool looksLikeTrash(std::string_view name) {
  if (name.size() != kTrashPrefix.size() + 16 + kTrashSuffix.size() ||
      !name.starts_with(kTrashPrefix) || !name.ends_with(kTrashSuffix)) {
    return false;
  }
  const std::string_view digits = name.substr(kTrashPrefix.size(), 16);
  return digits.find_first_not_of("0123456789ABCDEF") == std::string_view::npos;
}

// Both names are taken by other files: the one the run set aside cannot go back.
[[noreturn]] void failKeptAside(const std::filesystem::path& path, const std::string& trash) {
  const std::string name = displayName(path);
  throw FatalError(name + ": while the run deleted its own file of this name, other files were "
                          "put under the name (by another program?); the first of them is kept as " +
                   trash + ", which no run deletes; give it a name of your own, then run again");
}

}  // namespace

void failReplacedWhileRunning(const std::string& name) {
  throw FatalError(name +
                   ": another file was put under this name, or this file was written, while the "
                   "run was going on (by another program, or a copy made over it?), so the run "
                   "stopped; if that file is yours, keep it under another name, then delete " +
                   name + " and run again");
}

InputFile::InputFile(const std::filesystem::path& path)
    : InputFile(SystemFile::openForReading(path, displayName(path))) {}

InputFile::InputFile(const std::filesystem::path& path, const FileFacts& made) : InputFile(path) {
  requireMade(file_, made);
}

InputFile::InputFile(SystemFile file) : name_(file.name()), file_(std::move(file)) {
  buffer_.resize(kInputBufferSize);
}

std::unique_ptr<InputFile> InputFile::openIfThere(const std::filesystem::path& path) {
  SystemFile file = SystemFile::openForReadingIfThere(path, displayName(path));
  if (!file.isOpen()) return nullptr;
  return std::unique_ptr<InputFile>(new InputFile(std::move(file)));
}

void InputFile::seekTo(std::int64_t offset) {
  file_.seekTo(offset);
  begin_ = end_ = 0;
  atEnd_ = false;
}

InputFile::~InputFile() = default;

std::size_t InputFile::read(char* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    if (begin_ == end_) {
      if (atEnd_ || !file_.isOpen()) break;
      // A large request goes straight to the caller's memory once the buffer is used up.
      if (size - done >= buffer_.size()) {
        const std::size_t count = readFully(file_, data + done, size - done);
        done += count;
        if (done < size) atEnd_ = true;
        break;
      }
      refill();
      continue;
    }
    const std::size_t count = std::min(size - done, end_ - begin_);
    std::memcpy(data + done, buffer_.data() + begin_, count);
    begin_ += count;
    done += count;
  }
  return done;
}

void InputFile::refill() {
  begin_ = 0;
  end_ = file_.readSome(buffer_.data(), buffer_.size());
  if (end_ == 0) atEnd_ = true;
}

std::string_view InputFile::readInPlace(std::size_t size) {
  if (size > buffer_.size()) return ByteSource::readInPlace(size);
  if (end_ - begin_ < size) fillTo(size);
  const std::size_t count = std::min(size, end_ - begin_);
  const std::string_view bytes(buffer_.data() + begin_, count);
  begin_ += count;
  return bytes;
}

void InputFile::fillTo(std::size_t size) {
  if (atEnd_ || !file_.isOpen()) return;
  // The unread bytes move to the front, and the rest of the buffer is filled behind them.
  std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
  end_ -= begin_;
  begin_ = 0;
  while (end_ < size) {
    const std::size_t count = file_.readSome(buffer_.data() + end_, buffer_.size() - end_);
    if (count == 0) {
      atEnd_ = true;
      return;
    }
    end_ += count;
  }
}

FileFacts InputFile::facts() const { return file_.facts(); }

void InputFile::close() {
  if (!file_.isOpen()) return;
  begin_ = end_ = 0;
  atEnd_ = true;
  file_.close();
}

OutputFile::OutputFile(const std::filesystem::path& path, const Options& options)
    : name_(options.shownName.empty() ? displayName(path) : options.shownName),
      path_(path),
      file_(createForWriting(path, options)) {
  file_.setName(name_);
  buffer_.resize(kOutputBufferSize);
  setBuffer(buffer_.data(), buffer_.data() + buffer_.size());
}

// Reached only while a failure is ending the run: what was written so far goes to the file as
// far as it can, the half-written file stays as the failure left it, and nothing more is reported.
OutputFile::~OutputFile() {
  if (!file_.isOpen()) return;
  const std::string_view pending = buffered();
  file_.writeAllQuietly(pending.data(), pending.size());
  // An allocation not written is given back, and a file written anew from its first byte
  // keeps only what was written anew, so that it never holds what it held before.
  const std::int64_t end = file_.position();
  if (end >= 0 && (startedOver_ || holdsAllocationBeyond(end))) file_.cutAtQuietly(end);
}

void OutputFile::takeOverflow(std::string_view bytes) {
  if (!file_.isOpen()) failFileOperation(name_, "write", "Bad file descriptor");
  writeBuffered();
  if (bytes.size() >= buffer_.size()) {
    writeToSystem(bytes);
  } else {
    write(bytes);
  }
}

void OutputFile::writeBuffered() {
  const std::string_view pending = buffered();
  if (pending.empty()) return;
  // Emptied first: after a failed write the destructor has nothing left to write.
  emptyBuffer();
  writeToSystem(pending);
}

void OutputFile::writeToSystem(std::string_view bytes) {
  file_.writeAll(bytes.data(), bytes.size());
  if (writingBehind_) file_.startWriteBack(bytes.size());
}

void OutputFile::writeBehind() { writingBehind_ = true; }

void OutputFile::reserve(std::uint64_t size) {
  if (!file_.isOpen()) return;
  const std::int64_t position = file_.position();
  if (position < 0) return;
  const std::uint64_t start = static_cast<std::uint64_t>(position) + buffered().size();
  file_.allocate(start, size);
  // Even an allocation that failed may have taken part of the space.
  reservedEnd_ = std::max(reservedEnd_, start + size);
}

// A file that cannot tell its position (a device, say) was not given an allocation either.
bool OutputFile::holdsAllocationBeyond(std::int64_t end) const {
  return end >= 0 && static_cast<std::uint64_t>(end) < reservedEnd_;
}

void OutputFile::flush() {
  if (!file_.isOpen()) failFileOperation(name_, "write", "Bad file descriptor");
  if (buffered().empty()) return;
  beforeChange(Change::kWrite, path_);
  writeBuffered();
}

void OutputFile::sync() {
  flush();
  beforeChange(Change::kSync, path_);
  file_.syncToDisk();
}

void OutputFile::finish() {
  flush();
  cutAtTheEndWritten();
  startedOver_ = false;
  reservedEnd_ = 0;
}

void OutputFile::startOverAt(std::int64_t offset) {
  flush();
  file_.seekTo(offset);
  startedOver_ = true;
}

void OutputFile::writeAtStart(std::string_view bytes) {
  finish();
  beforeChange(Change::kWrite, path_);
  file_.seekToStart();
  file_.writeAll(bytes.data(), bytes.size());
}

void OutputFile::renameTo(const std::filesystem::path& path) {
  renameFile(path_, path);
  path_ = path;
  name_ = displayName(path);
  file_.setName(name_);
}

FileFacts OutputFile::facts() const { return file_.facts(); }

void OutputFile::close() {
  if (!file_.isOpen()) return;
  writeBuffered();
  setBuffer(nullptr, nullptr);
  cutAtTheEndWritten();
  file_.close();
}

// What the file held beyond the bytes written anew goes, and so does an allocation that was not
// written; the position is the end of the bytes written, however they came there.
void OutputFile::cutAtTheEndWritten() {
  const std::int64_t end = file_.position();
  if (!startedOver_ && !holdsAllocationBeyond(end)) return;
  file_.cutAt(end);
}

void requireRegularOrAbsent(const std::filesystem::path& path) {
  const std::string name = displayName(path);
  switch (kindOf(path)) {
    case FileKind::kAbsent:
    case FileKind::kRegular:
      return;
    case FileKind::kSymbolicLink:
      failSymbolicLink(name);
    case FileKind::kFolder:
      throw FatalError(name + ": is a folder; the run writes a file of this name, so move the " +
                       "folder away first");
    case FileKind::kCharacterDevice:
    case FileKind::kBlockDevice:
    case FileKind::kNamedPipe:
    case FileKind::kSocket:
    case FileKind::kOther:
      break;
  }
  throw FatalError(name + ": is not a regular file; the run writes a file of this name, so move " +
                   "it away first");
}

void requireReplaceable(const std::filesystem::path& path) {
  if (mayReplace(path)) return;
  throw FatalError(displayName(path) +
                   ": belongs to another user, and in this shared folder (it has the sticky bit) "
                   "only a file's owner may replace or delete it; ask its owner to move it away, "
                   "or convert in a folder of your own. Nothing was changed");
}

void renameFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  beforeChange(Change::kRename, to);
  renameName(from, to);
}

void syncFolder(const std::filesystem::path& folder) {
  beforeChange(Change::kSync, folder);
  syncNames(folder);
}

Removal removeIfStill(const std::filesystem::path& path, const FileFacts& seen) {
  const FileFacts now = factsOf(path);
  if (now.kind == FileKind::kAbsent) return Removal::kGone;
  if (!isAsLeft(seen, now)) return Removal::kChanged;
  const std::string trash = trashName(seen);
  const std::filesystem::path aside = path.parent_path() / trash;
  beforeChange(Change::kRemove, path);
  if (!renameIfFree(path, aside)) failKeptAside(path, trash);
  // The rename itself moves the change time; the file is known here by what it is.
  const FileFacts moved = factsOf(aside);
  if (moved.kind != FileKind::kRegular || moved.identity != seen.identity ||
      moved.size != seen.size) {
    beforeChange(Change::kRename, path);
    if (!renameIfFree(aside, path)) failKeptAside(path, trash);
    return Removal::kChanged;
  }
  beforeChange(Change::kRemove, aside);
  removeName(aside, "delete");
  return Removal::kRemoved;
}

std::string trashName(const FileFacts& file) {
  return std::string(kTrashPrefix) + hexDigestOf(file.identity.text()) + std::string(kTrashSuffix);
}

std::vector<std::string> removeLeftOverTrash(const std::filesystem::path& folder) {
  std::vector<std::string> kept;
  for (const std::string& name : namesInFolder(folder)) {
    if (!looksLikeTrash(name)) continue;
    const std::filesystem::path path = folder / name;
    const FileFacts file = factsOf(path);
    if (file.kind == FileKind::kRegular && trashName(file) == name) {
      beforeChange(Change::kRemove, path);
      removeName(path, "delete");
    } else {
      kept.push_back(name);
    }
  }
  std::sort(kept.begin(), kept.end());
  return kept;
}

std::string readWholeFile(const std::filesystem::path& path, Links links, std::size_t limit) {
  SystemFile file = SystemFile::openForReading(path, displayName(path), links);
  std::string bytes = readToEnd(file, static_cast<std::size_t>(file.sizeWhenOpened()), limit);
  file.close();
  return bytes;
}

std::uint64_t copyBytes(InputFile& input, OutputFile& output, std::uint64_t limit) {
  // What the input holds in its buffer already goes first, through the output's buffer.
  const std::size_t buffered =
      static_cast<std::size_t>(std::min<std::uint64_t>(input.end_ - input.begin_, limit));
  output.write(std::string_view(input.buffer_.data() + input.begin_, buffered));
  input.begin_ += buffered;
  std::uint64_t copied = buffered;
  if (copied == limit || input.atEnd_ || !input.file_.isOpen()) return copied;
  output.flush();
  beforeChange(Change::kWrite, output.path_);
  copied += input.file_.copyInSystemTo(output.file_, limit - copied);
  std::array<char, std::size_t{64} * 1024> block;
  while (copied < limit) {
    const std::size_t wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(limit - copied, block.size()));
    const std::size_t count = input.read(block.data(), wanted);
    if (count == 0) break;
    output.write(std::string_view(block.data(), count));
    copied += count;
  }
  return copied;
}

MappedFile::MappedFile(const std::filesystem::path& path, const FileFacts& made) {
  SystemFile file = SystemFile::openForReading(path, displayName(path));
  requireMade(file, made);
  const auto size = static_cast<std::size_t>(file.sizeWhenOpened());
  if (size > 0) mapping_ = file.map(size);
  if (mapping_ != nullptr) {
    mappingSize_ = size;
    bytes_ = std::string_view(mapping_, size);
  } else {
    // A file the system cannot map, or one that tells no size, is read instead.
    copy_ = readToEnd(file, size);
    bytes_ = copy_;
  }
  try {
    file.close();
  } catch (...) {
    if (mapping_ != nullptr) SystemFile::unmap(mapping_, mappingSize_);
    throw;
  }
}

MappedFile::~MappedFile() {
  if (mapping_ != nullptr) SystemFile::unmap(mapping_, mappingSize_);
}

}  // namespace vestibar
