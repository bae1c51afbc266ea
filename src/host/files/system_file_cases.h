/*
 * Holds a table of small file scenarios, each a function that works in the folder it is given and
 * returns one line of text to be compared with the line expected. The helpers above the table
 * write, read and describe files through the same calls that are under test, so a fault in create,
 * writeAll or readSome can show in many cases at once. Failures are caught and become part of the
 * line, which pins their exact words. The cases share no state, but each counts on an empty
 * folder, because they use the same names A, B and C.
 */
#pragma once

// Test support: what the calls of system_file.h give, and how they fail, as a table of small cases
// that each begin in an empty folder and tell what they saw in one line. The POSIX system and the
// model disk (disk_model.h) must give the same lines: system_file_cases_posix_test.cpp runs them
// on the disk, disk_model_test.cpp on the model.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/files/system_file.h"
#include "host/files/test_folder.h"

namespace vestibar::testing {

// `run` does the steps and tells what came of them; `seen` is the whole line it must return, so a
// change in a message's wording must be made here too.
struct SystemFileCase {
  const char* name;
  std::function<std::string(const std::filesystem::path& folder)> run;
  const char* seen;
};

// Gives the file back still open, with its position behind `bytes`, so that a case can go on
// writing or ask for its facts. Without `permissions` the system's default bits apply.
inline SystemFile fileWith(const std::filesystem::path& path, std::string_view bytes,
                           std::optional<unsigned> permissions = std::nullopt) {
  SystemFile file = SystemFile::create(path, displayName(path), permissions);
  file.writeAll(bytes.data(), bytes.size());
  return file;
}

// Closes explicitly, because close() reports a failure that the destructor would swallow.
inline void putWith(const std::filesystem::path& path, std::string_view bytes) {
  fileWith(path, bytes).close();
}

// Reads until readSome gives 0. The buffer is one byte larger than the file, so that the end is
// really asked for: a file of 3 bytes gets 4, the first read may fill 3, and the next asks for 1
// and gets 0. An empty file still gets a read of one byte.
inline std::string bytesIn(const std::filesystem::path& path) {
  SystemFile file = SystemFile::openForReading(path, displayName(path));
  std::string bytes(static_cast<std::size_t>(file.sizeWhenOpened()) + 1, '\0');
  std::size_t count = 0;
  while (std::size_t more = file.readSome(bytes.data() + count, bytes.size() - count)) {
    count += more;
  }
  bytes.resize(count);
  return bytes;
}

inline std::string kindText(FileKind kind) {
  // Without a default label, a compiler can warn when a new kind is added and not handled here.
  switch (kind) {
    case FileKind::kAbsent:
      return "absent";
    case FileKind::kRegular:
      return "regular";
    case FileKind::kSymbolicLink:
      return "link";
    case FileKind::kFolder:
      return "folder";
    case FileKind::kCharacterDevice:
    case FileKind::kBlockDevice:
    case FileKind::kNamedPipe:
    case FileKind::kSocket:
    case FileKind::kOther:
      break;
  }
  return "other";
}

inline std::vector<SystemFileCase> systemFileCases() {
  using Path = std::filesystem::path;
  return {
      {"an exclusive create on a taken name",
       [](const Path& folder) {
         putWith(folder / "A", "one");
         // The bytes are read after the failed create to show that the file in the way was not
         // emptied.
         return failureOf([&] { SystemFile::create(folder / "A", "A", std::nullopt); }) + "; " +
                bytesIn(folder / "A");
       },
       "A: another file stands under this name now, put there while the run was going on (by "
       "another program?), so the run stopped; if that file is yours, keep it under another "
       "name, then delete A and run again; one"},
      {"a missing file opened",
       [](const Path& folder) {
         // The same missing name is a failure for one call and a file that is not open for the
         // other.
         return failureOf([&] { SystemFile::openForReading(folder / "A", "A"); }) + "; " +
                (SystemFile::openForReadingIfThere(folder / "A", "A").isOpen() ? "open"
                                                                               : "not open");
       },
       "A: cannot open for reading: No such file or directory; not open"},
      {"a rename over a name",
       [](const Path& folder) {
         putWith(folder / "A", "one");
         putWith(folder / "B", "two");
         renameName(folder / "A", folder / "B");
         return kindText(kindOf(folder / "A")) + " " + bytesIn(folder / "B");
       },
       "absent one"},
      {"a rename where the name is free or taken",
       [](const Path& folder) {
         putWith(folder / "A", "one");
         putWith(folder / "B", "two");
         // The refused rename must come first: it has to leave A in place for the second one to
         // move to C. The line begins "01" for refused, then done.
         const bool taken = renameIfFree(folder / "A", folder / "B");
         const bool free = renameIfFree(folder / "A", folder / "C");
         return std::to_string(taken) + std::to_string(free) + " " +
                kindText(kindOf(folder / "A")) + " " + bytesIn(folder / "B") + " " +
                bytesIn(folder / "C");
       },
       "01 absent two one"},
      {"a missing file renamed",
       [](const Path& folder) {
         // For renameIfFree a missing source is a failure as well; false is kept for a taken new
         // name.
         return failureOf([&] { renameName(folder / "A", folder / "B"); }) + "; " +
                failureOf([&] { renameIfFree(folder / "A", folder / "B"); });
       },
       "A: cannot rename to B: No such file or directory; A: cannot rename to B: No such file or "
       "directory"},
      {"names removed, missing or not",
       [](const Path& folder) {
         putWith(folder / "A", "one");
         removeName(folder / "A", "delete");
         // The second removal finds no name and must still succeed.
         return failureOf([&] { removeName(folder / "A", "delete"); }) + " " +
                kindText(kindOf(folder / "A"));
       },
       "no failure absent"},
      {"a file made anew under a name",
       [](const Path& folder) {
         SystemFile first = fileWith(folder / "A", "one");
         // Taken before the name is removed, since afterwards the name leads to a different file.
         // The identities must differ although the first file is closed and gone when the second
         // is made.
         const FileFacts before = first.facts();
         first.close();
         removeName(folder / "A", "delete");
         putWith(folder / "A", "two");
         const FileFacts after = factsOf(folder / "A");
         return std::string(before.identity == after.identity ? "same" : "another") + " file, " +
                std::to_string(after.size) + " bytes, " + std::to_string(after.links) + " link";
       },
       "another file, 3 bytes, 1 link"},
      {"an open file whose name goes",
       [](const Path& folder) {
         SystemFile file = fileWith(folder / "A", "one");
         const FileIdentity identity = file.facts().identity;
         removeName(folder / "A", "delete");
         // The open file outlives its name: the write goes on at position 3 and makes 6 bytes,
         // under the same identity and with no link left.
         file.writeAll("two", 3);
         const FileFacts facts = file.facts();
         return std::to_string(facts.identity == identity) + " " + std::to_string(facts.size) +
                " bytes, " + std::to_string(facts.links) + " links, " +
                kindText(kindOf(folder / "A"));
       },
       "1 6 bytes, 0 links, absent"},
      {"a file's permission bits",
       [](const Path& folder) {
         putWith(folder / "A", "");
         fileWith(folder / "B", "", 0640).close();
         // A was made without permissions, so its group and other bits may depend on the umask and
         // are masked out; the owner's 0600 prints as 384. B asked for 0640 and must have exactly
         // that, 416.
         return std::to_string(factsOf(folder / "A").permissions & 0600) + " " +
                std::to_string(factsOf(folder / "B").permissions);
       },
       "384 416"},
      {"the folder's names and itself",
       [](const Path& folder) {
         putWith(folder / "B", "");
         putWith(folder / "A", "");
         std::vector<std::string> names = namesInFolder(folder);
         // namesInFolder promises no order, so the names are sorted before they are compared.
         std::sort(names.begin(), names.end());
         std::string text;
         for (const std::string& name : names) text += name + " ";
         return text + kindText(kindOf(folder)) + " " + std::to_string(fileExists(folder / "A")) +
                std::to_string(fileExists(folder / "C")) + " " + kindText(kindOf(folder / "C")) +
                " " + std::to_string(probeSize(folder / "C"));
       },
       "A B folder 10 absent 0"},
      {"two names of one file, and of two",
       [](const Path& folder) {
         putWith(folder / "A", "one");
         putWith(folder / "B", "one");
         // A with itself is 1; A with B is 0 although their bytes are equal; A with the missing C
         // is 0 and no failure.
         return std::to_string(sameFile(folder / "A", folder / "A")) +
                std::to_string(sameFile(folder / "A", folder / "B")) +
                std::to_string(sameFile(folder / "A", folder / "C"));
       },
       "100"},
      {"reading from an offset, and writing from the start",
       [](const Path& folder) {
         SystemFile written = fileWith(folder / "A", "abcdef");
         // Writing from the start replaces bytes without cutting the file: "abcdef" becomes
         // "XYcdef" with the position at 2. Reading from offset 2 then gives "cdef", fewer than
         // the 8 bytes asked for.
         written.seekToStart();
         written.writeAll("XY", 2);
         const std::int64_t position = written.position();
         written.close();
         SystemFile file = SystemFile::openForReading(folder / "A", "A");
         file.seekTo(2);
         char bytes[8] = {};
         const std::size_t count = file.readSome(bytes, sizeof bytes);
         return std::to_string(position) + " " + std::string(bytes, count) + " " +
                failureOf([&] { file.seekTo(-1); });
       },
       "2 cdef A: cannot read: Invalid argument"},
      {"a file cut",
       [](const Path& folder) {
         SystemFile file = fileWith(folder / "A", "abcdef");
         file.cutAt(2);
         // The size is asked of the open file, and the bytes are read through a new open, so both
         // views must show the cut.
         const std::int64_t size = file.facts().size;
         file.close();
         return std::to_string(size) + " " + bytesIn(folder / "A");
       },
       "2 ab"},
      {"writes beyond the file-size limit",
       [](const Path& folder) {
         SystemFile file = SystemFile::create(folder / "A", "A", std::nullopt);
         std::string failure;
         {
           // A limit of 4 lets "abcd" through and fails the rest, so the bytes written before the
           // failure stay in the file. The limit object lives only for this block, and the file is
           // closed and read after it.
           FileSizeLimit limit(4);
           failure = failureOf([&] { file.writeAll("abcdef", 6); });
         }
         file.close();
         return failure + "; " + bytesIn(folder / "A");
       },
       "A: cannot write: File too large; abcd"},
  };
}

}  // namespace vestibar::testing
