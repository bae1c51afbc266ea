// bench_file_floor: the floor of a run, the least time that the files of a run take. In a folder
// prepared as for a run, it reads, writes, syncs, renames and deletes the same files as a run of
// the generation does, in the same order and with the same syncs, and does no work on their
// bytes: what it writes is a block of spaces. A run's time less this one's is the program's own
// work, which is all that a speed path can win.
//
//   bench_file_floor 2.23|3.00 first|rerun LINE_BYTES DOCUMENT_BYTES
//
// LINE_BYTES is the size of the unsorted record lines (the document before the sort, and the
// sorted lines), DOCUMENT_BYTES that of the finished document. A rerun finds the finished
// document of the same logs in the folder and keeps it as the backup first. POSIX only, as the
// benchmark is.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t kBlock = 256 * 1024;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "bench_file_floor: %s: %s\n", what.c_str(), std::strerror(errno));
  std::exit(1);
}

int openNew(const char* name) {
  const int file = ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (file < 0) fail(name);
  return file;
}

void syncData(int file, const char* name) {
  if (::fdatasync(file) != 0) fail(name);
}

void syncFolder() {
  const int folder = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0 || ::fsync(folder) != 0) fail("the folder");
  ::close(folder);
}

// Reads the whole file once, as the run does each file it takes in.
void readAll(const char* name) {
  static std::vector<char> buffer(kBlock);
  const int file = ::open(name, O_RDONLY | O_CLOEXEC);
  if (file < 0) fail(name);
  for (;;) {
    const ssize_t got = ::read(file, buffer.data(), buffer.size());
    if (got < 0) fail(name);
    if (got == 0) break;
  }
  ::close(file);
}

void writeBytes(int file, std::uint64_t size, const char* name) {
  static const std::vector<char> spaces(kBlock, ' ');
  while (size > 0) {
    const std::size_t part = size < kBlock ? static_cast<std::size_t>(size) : kBlock;
    const ssize_t put = ::write(file, spaces.data(), part);
    if (put <= 0) fail(name);
    size -= static_cast<std::uint64_t>(put);
  }
}

void copyInto(int to, const char* from) {
  const int file = ::open(from, O_RDONLY | O_CLOEXEC);
  if (file < 0) fail(from);
  for (;;) {
    const ssize_t copied = ::copy_file_range(file, nullptr, to, nullptr, 1 << 30, 0);
    if (copied < 0) fail(from);
    if (copied == 0) break;
  }
  ::close(file);
}

// The mark: a short file, rewritten in place and synced before each change it announces.
class Mark {
 public:
  Mark() : file_(openNew("VESTIBAR.RUN")) {
    note();
    syncFolder();
  }
  void note() {
    writeBytes(file_, 48, "VESTIBAR.RUN");
    syncData(file_, "VESTIBAR.RUN");
  }
  void remove() {
    ::close(file_);
    if (::unlink("VESTIBAR.RUN") != 0) fail("VESTIBAR.RUN");
    syncFolder();
  }

 private:
  int file_;
};

void removeFile(const char* name) {
  if (::unlink(name) != 0) fail(name);
}

std::uint64_t sizeArgument(const char* text) {
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, 10);
  if (end == text || *end != '\0') {
    std::fprintf(stderr, "bench_file_floor: not a size: %s\n", text);
    std::exit(2);
  }
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: bench_file_floor 2.23|3.00 first|rerun LINE_BYTES DOCUMENT_BYTES\n");
    return 2;
  }
  const bool version3 = std::string_view(argv[1]) == "3.00";
  const bool rerun = std::string_view(argv[2]) == "rerun";
  const std::uint64_t lineBytes = sizeArgument(argv[3]);
  const std::uint64_t documentBytes = sizeArgument(argv[4]);

  // A rerun checks that the document it keeps is finished; the logs are read once, below (those
  // of 3.00 as the system copies them).
  if (rerun) readAll("VESTIBAR.DOC");
  Mark mark;
  if (version3) {
    // The working copies under the names of the older generation's logs.
    const int voice = openNew("KESTAL.LOG");
    mark.note();
    copyInto(voice, "VORNVM.LOG");
    ::close(voice);
    const int fax = openNew("VORN.LOG");
    mark.note();
    copyInto(fax, "VORNIN.LOG");
    copyInto(fax, "VORNOUT.LOG");
    ::close(fax);
  }
  if (rerun) {
    mark.note();
    if (::rename("VESTIBAR.DOC", "VESTIBAR.SIK") != 0) fail("VESTIBAR.SIK");
  }
  const int document = openNew("VESTIBAR.DOC");
  mark.note();
  readAll("KESTAL.LOG");
  readAll("VORN.LOG");
  writeBytes(document, lineBytes, "VESTIBAR.DOC");
  if (version3) {
    removeFile("KESTAL.LOG");
    removeFile("VORN.LOG");
  }
  readAll("VESTIBAR.DOC");
  const int sorted = openNew("VESTIBAR.TMP");
  mark.note();
  writeBytes(sorted, lineBytes, "VESTIBAR.TMP");
  ::close(sorted);
  readAll("VESTIBAR.TMP");
  if (::lseek(document, 0, SEEK_SET) != 0) fail("VESTIBAR.DOC");
  writeBytes(document, documentBytes, "VESTIBAR.DOC");
  if (::ftruncate(document, static_cast<off_t>(documentBytes)) != 0) fail("VESTIBAR.DOC");
  // The record paragraphs first, then the header paragraph written last.
  syncData(document, "VESTIBAR.DOC");
  syncData(document, "VESTIBAR.DOC");
  ::close(document);
  removeFile("VESTIBAR.TMP");
  syncFolder();
  mark.remove();
  return 0;
}
