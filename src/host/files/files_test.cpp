#include "host/files/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "host/fatal_error.h"
#include "host/files/change_hook.h"
#include "host/files/test_folder.h"

namespace vestibar {
namespace {

using testing::failureOf;
using testing::FileSizeLimit;
using testing::patternBytes;
using testing::readBytes;
using testing::TempFolder;
using testing::writeBytes;

TEST(InputFileTest, ReadsInOddPiecesAcrossTheBufferBoundary) {
  TempFolder folder;
  const std::string bytes = patternBytes(3 * 65536 + 1000);
  writeBytes(folder.path() / "VORN.LOG", bytes);

  InputFile file(folder.path() / "VORN.LOG");
  const std::vector<std::size_t> pieces = {1, 245, 65535, 7, 65537, 100000, 3};
  std::string read;
  for (std::size_t i = 0; read.size() < bytes.size(); ++i) {
    std::vector<char> piece(pieces[i % pieces.size()]);
    const std::size_t count = file.read(piece.data(), piece.size());
    // A piece comes short only where the data ends.
    ASSERT_EQ(count, std::min(piece.size(), bytes.size() - read.size())) << "piece " << i;
    read.append(piece.data(), count);
  }
  EXPECT_EQ(read, bytes);
  char extra[16];
  EXPECT_EQ(file.read(extra, sizeof extra), 0u);
  EXPECT_EQ(file.read(extra, sizeof extra), 0u);
  file.close();
}

// Lent pieces, mixed with copied ones, give the same bytes; a request larger than the buffer is
// served too.
TEST(InputFileTest, LendsPiecesAcrossTheBufferBoundaryAndMixesWithCopies) {
  TempFolder folder;
  const std::string bytes = patternBytes(3 * 65536 + 1000);
  writeBytes(folder.path() / "VORN.LOG", bytes);

  InputFile file(folder.path() / "VORN.LOG");
  const std::vector<std::size_t> pieces = {245, 65535, 1, 65536, 7, 100000, 128, 3};
  std::string read;
  for (std::size_t i = 0; read.size() < bytes.size(); ++i) {
    const std::size_t size = pieces[i % pieces.size()];
    const std::size_t expected = std::min(size, bytes.size() - read.size());
    if (i % 3 == 2) {
      std::vector<char> piece(size);
      ASSERT_EQ(file.read(piece.data(), size), expected) << "piece " << i;
      read.append(piece.data(), expected);
    } else {
      const std::string_view piece = file.readInPlace(size);
      ASSERT_EQ(piece.size(), expected) << "piece " << i;
      read.append(piece);
    }
  }
  EXPECT_EQ(read, bytes);
  EXPECT_EQ(file.readInPlace(16).size(), 0u);
  file.close();
  EXPECT_EQ(file.readInPlace(16).size(), 0u);
}

TEST(InputFileTest, EmptyFileGivesNothing) {
  TempFolder folder;
  writeBytes(folder.path() / "KESTAL.LOG", "");
  InputFile file(folder.path() / "KESTAL.LOG");
  char byte;
  EXPECT_EQ(file.read(&byte, 1), 0u);
}

TEST(InputFileTest, RefusesWhatCannotBeReadAsAFile) {
  TempFolder folder;
  std::filesystem::create_directory(folder.path() / "FOLDER.LOG");
  struct Case {
    std::string name;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"MISSING.LOG", "MISSING.LOG: cannot open for reading: No such file or directory"},
      {"FOLDER.LOG", "FOLDER.LOG: cannot open for reading: Is a directory"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(failureOf([&] { InputFile file(folder.path() / c.name); }), c.message) << c.name;
    EXPECT_EQ(failureOf([&] { readWholeFile(folder.path() / c.name); }), c.message) << c.name;
    EXPECT_EQ(failureOf([&] { MappedFile file(folder.path() / c.name); }), c.message) << c.name;
  }
}

TEST(OutputFileTest, WritesSmallAndLargePiecesExactly) {
  TempFolder folder;
  const std::filesystem::path path = folder.path() / "VESTIBAR.DOC";
  const std::string large = patternBytes(700000);

  OutputFile file(path);
  file.write("\r\n");
  file.write(std::string_view("\0\x1A", 2));
  file.write(large);
  file.write("");
  file.write("end");
  file.close();
  EXPECT_EQ(readBytes(path), std::string("\r\n\0\x1A", 4) + large + "end");
}

// Written anew from an offset, the file keeps the bytes before it and exactly the bytes written
// since, on close and when a failure ends the run before it; its first bytes written last leave
// its end where it is.
TEST(OutputFileTest, StartingOverLeavesExactlyTheBytesWrittenSince) {
  const std::string large(600 * 1024, 'n');
  struct Case {
    const char* name;
    std::string before;
    std::string written;
  };
  const std::vector<Case> cases = {
      {"a longer file is cut", std::string(900 * 1024, 'o'), large},
      {"a shorter file grows", "old", large},
      {"nothing written leaves the bytes before the offset", "old bytes", ""},
  };
  for (const Case& c : cases) {
    for (const bool closed : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (closed ? ", closed" : ", left by a failure"));
      TempFolder folder;
      const std::filesystem::path path = folder.path() / "VESTIBAR.DOC";
      {
        OutputFile file(path);
        file.write(c.before);
        file.flush();
        file.startOverAt(3);
        file.write(c.written);
        if (closed) file.close();
      }
      EXPECT_TRUE(readBytes(path) == c.before.substr(0, 3) + c.written);
    }
  }
}

TEST(OutputFileTest, TheFirstBytesWrittenLastLeaveTheEndWhereItIs) {
  TempFolder folder;
  const std::filesystem::path path = folder.path() / "VESTIBAR.DOC";
  OutputFile file(path);
  file.write(std::string(5000, 'r'));
  file.flush();
  file.startOverAt(4);
  file.write("paragraphs");
  file.writeAtStart("HEAD");
  file.close();
  EXPECT_EQ(readBytes(path), "HEADparagraphs");
}

// A file is made anew and never over another one: what stands under the name (here a second
// name of a user's log) is a failure that says so, and keeps its bytes.
TEST(OutputFileTest, NeverWritesOverWhatStandsUnderTheName) {
  TempFolder folder;
  const std::filesystem::path path = folder.path() / "VESTIBAR.TMP";
  writeBytes(folder.path() / "KESTAL.LOG", "the user's log");
  std::filesystem::create_hard_link(folder.path() / "KESTAL.LOG", path);
  EXPECT_EQ(failureOf([&] { OutputFile file(path); }).rfind(
                "VESTIBAR.TMP: another file stands under this name now, put there while the run "
                "was going on",
                0),
            0u);
  EXPECT_EQ(readBytes(path), "the user's log");
  EXPECT_EQ(readBytes(folder.path() / "KESTAL.LOG"), "the user's log");
}

// The facts tell a file by what it is: a second name of it is the same file, a copy is another
// one, and a file made anew under the old name is another one too.
TEST(FileFactsTest, TellFilesApartByWhatTheyAreNotByTheirNames) {
  TempFolder folder;
  writeBytes(folder.path() / "VESTIBAR.DOC", "a document");
  const FileFacts document = factsOf(folder.path() / "VESTIBAR.DOC");
  EXPECT_EQ(document.kind, FileKind::kRegular);
  EXPECT_EQ(document.size, 10);
  EXPECT_EQ(document.links, 1u);
  std::filesystem::create_hard_link(folder.path() / "VESTIBAR.DOC", folder.path() / "VESTIBAR.SIK");
  EXPECT_EQ(factsOf(folder.path() / "VESTIBAR.SIK").identity, document.identity);
  EXPECT_EQ(factsOf(folder.path() / "VESTIBAR.SIK").links, 2u);
  std::filesystem::copy_file(folder.path() / "VESTIBAR.DOC", folder.path() / "COPY.DOC");
  EXPECT_NE(factsOf(folder.path() / "COPY.DOC").identity, document.identity);
  EXPECT_EQ(factsOf(folder.path() / "MISSING.DOC").kind, FileKind::kAbsent);
  EXPECT_FALSE(factsOf(folder.path() / "MISSING.DOC").identity.isKnown());

  std::filesystem::remove(folder.path() / "VESTIBAR.DOC");
  OutputFile made(folder.path() / "VESTIBAR.DOC");
  EXPECT_NE(made.facts().identity, document.identity);
  EXPECT_EQ(made.facts().identity, factsOf(folder.path() / "VESTIBAR.DOC").identity);
  const std::string changed = made.facts().changed;
  made.write("more");
  made.close();
  EXPECT_NE(factsOf(folder.path() / "VESTIBAR.DOC").changed, changed) << "a write moves it";
}

TEST(OutputFileTest, NamesTheFileWhenItCannotBeCreated) {
  TempFolder folder;
  std::filesystem::create_directory(folder.path() / "VESTIBAR.DOC");
  EXPECT_EQ(failureOf([&] { OutputFile file(folder.path() / "MISSING" / "VESTIBAR.DOC"); }),
            "VESTIBAR.DOC: cannot create: No such file or directory");
  EXPECT_EQ(failureOf([&] { OutputFile file(folder.path() / "VESTIBAR.DOC"); })
                .rfind("VESTIBAR.DOC: another file stands under this name now", 0),
            0u);
  EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "VESTIBAR.DOC"));
}

TEST(OutputFileTest, AnUnclosedFileKeepsWhatWasWrittenAndClosesSilently) {
  // Only reached while a failure is ending the run: the half-written file stays as it was...
  TempFolder folder;
  {
    OutputFile file(folder.path() / "VESTIBAR.DOC");
    file.write("first line\r\n");
  }
  EXPECT_EQ(readBytes(folder.path() / "VESTIBAR.DOC"), "first line\r\n");
  // ...and bytes that cannot be written are not reported from the destructor.
  const FileSizeLimit none(0);
  EXPECT_EQ(failureOf([&] {
              OutputFile file(folder.path() / "VESTIBAR.TMP");
              file.write("pending");
            }),
            "no failure");
}

// The system takes a write that passes the limit only up to the limit, and fails the next one:
// the short write must not count as complete, wherever in the file the limit falls.
TEST(OutputFileTest, WriteBeyondTheFileSizeLimitIsAFailedWrite) {
  const struct {
    const char* name;
    std::vector<std::size_t> pieces;  // written in turn, over and over, until `size` bytes
    std::size_t size;
    std::uint64_t limit;
  } cases[] = {
      {"buffered bytes written at close", {10000}, 10000, 4096},
      {"one write larger than the buffer", {1 << 20}, 1 << 20, 100000},
      {"buffered bytes, then a write larger than the buffer",
       {1000, 1 << 20},
       1000 + (1 << 20),
       300000},
      {"small writes whose last block passes the limit", {135}, 300000, 280000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::filesystem::path path = folder.path() / "VESTIBAR.DOC";
    const std::string bytes = patternBytes(c.size);
    std::string message;
    {
      FileSizeLimit limit(c.limit);
      message = failureOf([&] {
        OutputFile file(path);
        for (std::size_t at = 0, piece = 0; at < bytes.size(); ++piece) {
          const std::size_t length = c.pieces[piece % c.pieces.size()];
          file.write(std::string_view(bytes).substr(at, length));
          at += length;
        }
        file.close();
      });
    }
    EXPECT_EQ(message, "VESTIBAR.DOC: cannot write: File too large");
    const std::string kept = readBytes(path);
    EXPECT_EQ(kept.size(), c.limit);
    EXPECT_TRUE(kept == bytes.substr(0, kept.size())) << "the file holds the bytes written";
  }
}

TEST(OutputFileTest, ManySmallWritesAcrossBlocksKeepTheirOrder) {
  TempFolder folder;
  const std::filesystem::path path = folder.path() / "VESTIBAR.DOC";
  const std::string bytes = patternBytes(3000000);
  OutputFile file(path);
  for (std::size_t at = 0; at < bytes.size(); at += 135) {
    file.write(std::string_view(bytes).substr(at, 135));
  }
  file.close();
  EXPECT_EQ(readBytes(path), bytes);
}

TEST(OutputFileTest, FailedWriteOfALaterBlockIsReportedAndKeepsTheBlocksBefore) {
  TempFolder folder;
  const std::filesystem::path path = folder.path() / "VESTIBAR.DOC";
  const std::string bytes = patternBytes(3000000);
  std::string message;
  {
    FileSizeLimit limit(1000000);
    message = failureOf([&] {
      OutputFile file(path);
      for (std::size_t at = 0; at < bytes.size(); at += 135) {
        file.write(std::string_view(bytes).substr(at, 135));
      }
      file.close();
    });
  }
  EXPECT_EQ(message, "VESTIBAR.DOC: cannot write: File too large");
  const std::string kept = readBytes(path);
  EXPECT_EQ(kept.size(), 1000000u);
  EXPECT_EQ(kept, bytes.substr(0, kept.size()));
}

TEST(CopyBytesTest, CopiesUpToTheLimitFromWhereTheInputStands) {
  TempFolder folder;
  const std::string bytes = patternBytes(200000);
  writeBytes(folder.path() / "VORNIN.LOG", bytes);
  const struct {
    std::uint64_t limit;
    std::uint64_t copied;
  } cases[] = {{0, 0}, {100, 100}, {150000, 150000}, {199984, 199984}, {500000, 199984}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit);
    InputFile input(folder.path() / "VORNIN.LOG");
    std::string header(16, '\0');
    ASSERT_EQ(input.read(header.data(), header.size()), 16u);
    std::filesystem::remove(folder.path() / "VORN.LOG");
    OutputFile output(folder.path() / "VORN.LOG");
    output.write("H");
    EXPECT_EQ(copyBytes(input, output, c.limit), c.copied);
    output.write("T");
    output.close();
    const std::string expected = std::string("H").append(bytes, 16, c.copied).append("T");
    EXPECT_EQ(readBytes(folder.path() / "VORN.LOG"), expected);
  }
}

TEST(CopyBytesTest, FailedWriteNamesTheOutput) {
  TempFolder folder;
  writeBytes(folder.path() / "VESTIBAR.TMP", patternBytes(100000));
  std::string message;
  {
    FileSizeLimit limit(4096);
    message = failureOf([&] {
      InputFile input(folder.path() / "VESTIBAR.TMP");
      OutputFile output(folder.path() / "VORN.LOG");
      copyBytes(input, output, 100000);
      output.close();
    });
  }
  EXPECT_EQ(message, "VORN.LOG: cannot write: File too large");
}

TEST(ProbeSizeTest, GivesTheSizeAndLeavesAMissingFileMissing) {
  TempFolder folder;
  writeBytes(folder.path() / "EMPTY.LOG", "");
  writeBytes(folder.path() / "VORN.LOG", patternBytes(245 * 3 + 16));

  EXPECT_EQ(probeSize(folder.path() / "MISSING.LOG"), 0);
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "MISSING.LOG"));
  EXPECT_EQ(probeSize(folder.path() / "EMPTY.LOG"), 0);
  EXPECT_EQ(probeSize(folder.path() / "VORN.LOG"), 245 * 3 + 16);
}

TEST(ProbeSizeTest, FolderIsAFailure) {
  TempFolder folder;
  std::filesystem::create_directory(folder.path() / "VORNIN.LOG");
  EXPECT_EQ(failureOf([&] { probeSize(folder.path() / "VORNIN.LOG"); }),
            "VORNIN.LOG: cannot open: Is a directory");
}

TEST(FileExistsTest, TellsPresentFromMissing) {
  TempFolder folder;
  writeBytes(folder.path() / "VORN.LOG", "");
  EXPECT_TRUE(fileExists(folder.path() / "VORN.LOG"));
  EXPECT_FALSE(fileExists(folder.path() / "KESTAL.LOG"));
  // A path through a file (ENOTDIR) names nothing that exists; it is no failure.
  bool exists = true;
  EXPECT_EQ(failureOf([&] { exists = fileExists(folder.path() / "VORN.LOG" / "KESTAL.LOG"); }),
            "no failure");
  EXPECT_FALSE(exists);
}

// A file goes only while it is the file seen, as it was seen; what stands there otherwise stays,
// and so does anything but a regular file.
TEST(RemoveIfStillTest, DeletesOnlyTheFileAsItWasSeen) {
  TempFolder folder;
  const std::filesystem::path path = folder.path() / "KESTAL.LOG";
  writeBytes(path, "x");
  const FileFacts seen = factsOf(path);
  EXPECT_EQ(removeIfStill(path, seen), Removal::kRemoved);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(removeIfStill(path, seen), Removal::kGone);

  writeBytes(path, "the user's log");
  EXPECT_EQ(removeIfStill(path, seen), Removal::kChanged) << "another file";
  const FileFacts log = factsOf(path);
  // Written over in place, as cp does: the same file, changed since.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << "another log   ";
  EXPECT_EQ(removeIfStill(path, log), Removal::kChanged) << "the same file, written since";
  EXPECT_EQ(readBytes(path), "another log   ");
  EXPECT_EQ(namesInFolder(folder.path()), std::vector<std::string>{"KESTAL.LOG"});

  std::filesystem::remove(path);
  std::filesystem::create_directory(path);
  std::filesystem::create_directory(path / "inside");
  EXPECT_EQ(removeIfStill(path, factsOf(path)), Removal::kChanged);
  EXPECT_TRUE(std::filesystem::exists(path / "inside"));
  EXPECT_EQ(namesInFolder(folder.path()), std::vector<std::string>{"KESTAL.LOG"});
}

// What another program does at the moment of a removal, planted right before the change: the
// file that the removal sets aside is checked there, so what arrived stays under its name.
std::function<void(Change, const std::filesystem::path&)> atChange;
void plantAtChange(Change change, const std::filesystem::path& path) {
  if (atChange) atChange(change, path);
}

TEST(RemoveIfStillTest, AFileThatArrivesAsTheNameGoesStays) {
  TempFolder folder;
  const std::filesystem::path path = folder.path() / "KESTAL.LOG";
  writeBytes(path, "");
  const FileFacts seen = factsOf(path);
  int arrivals = 0;
  atChange = [&](Change change, const std::filesystem::path& at) {
    if (change != Change::kRemove || at != path) return;
    writeBytes(folder.path() / "arriving", "a log that came");
    std::filesystem::rename(folder.path() / "arriving", path);
    ++arrivals;
  };
  setChangeHook(plantAtChange);
  const Removal removal = removeIfStill(path, seen);
  setChangeHook(nullptr);
  atChange = nullptr;
  EXPECT_EQ(arrivals, 1);
  EXPECT_EQ(removal, Removal::kChanged);
  EXPECT_EQ(readBytes(path), "a log that came");
  EXPECT_EQ(namesInFolder(folder.path()), std::vector<std::string>{"KESTAL.LOG"});
}

// Where yet another file takes the name before the first can go back, the first is kept under
// the name it was set aside under, which no run deletes, and the run stops saying so.
TEST(RemoveIfStillTest, TwoArrivalsKeepBothFiles) {
  TempFolder folder;
  const std::filesystem::path path = folder.path() / "KESTAL.LOG";
  writeBytes(path, "");
  const FileFacts seen = factsOf(path);
  atChange = [&](Change change, const std::filesystem::path& at) {
    if (at != path) return;
    writeBytes(folder.path() / "arriving", change == Change::kRemove ? "first" : "second");
    std::filesystem::rename(folder.path() / "arriving", path);
  };
  setChangeHook(plantAtChange);
  const std::string failure = failureOf([&] { removeIfStill(path, seen); });
  setChangeHook(nullptr);
  atChange = nullptr;
  const std::string aside = trashName(seen);
  EXPECT_EQ(failure, "KESTAL.LOG: while the run deleted its own file of this name, other files were "
                     "put under the name (by another program?); the first of them is kept as " +
                         aside + ", which no run deletes; give it a name of your own, then run again");
  EXPECT_EQ(readBytes(path), "second");
  EXPECT_EQ(readBytes(folder.path() / aside), "first");
  EXPECT_EQ(removeLeftOverTrash(folder.path()), std::vector<std::string>{aside});
  EXPECT_EQ(readBytes(folder.path() / aside), "first");
}

// What a run stopped between setting a file aside and deleting it left goes with the next run;
// what stands under such a name and is not the file it was drawn from stays.
TEST(RemoveIfStillTest, WhatARunSetAsideGoesWithTheNextRun) {
  TempFolder folder;
  writeBytes(folder.path() / "VESTIBAR.TMP", "sorted lines");
  const FileFacts work = factsOf(folder.path() / "VESTIBAR.TMP");
  const std::string aside = trashName(work);
  EXPECT_EQ(aside.size(), std::string("VESTIBAR-0123456789ABCDEF.DEL").size());
  std::filesystem::rename(folder.path() / "VESTIBAR.TMP", folder.path() / aside);
  writeBytes(folder.path() / "VESTIBAR-0123456789ABCDEF.DEL", "a file of the user's");
  writeBytes(folder.path() / "VESTIBAR.DEL", "another");
  EXPECT_EQ(removeLeftOverTrash(folder.path()),
            std::vector<std::string>{"VESTIBAR-0123456789ABCDEF.DEL"});
  std::vector<std::string> names = namesInFolder(folder.path());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"VESTIBAR-0123456789ABCDEF.DEL", "VESTIBAR.DEL"}));
}

// The name is taken only where it is free; nothing is replaced.
TEST(RenameIfFreeTest, RenamesOntoAFreeNameOnly) {
  TempFolder folder;
  writeBytes(folder.path() / "VESTIBAR.TMP", "mine");
  writeBytes(folder.path() / "VORN.LOG", "a log that came");
  EXPECT_FALSE(renameIfFree(folder.path() / "VESTIBAR.TMP", folder.path() / "VORN.LOG"));
  EXPECT_EQ(readBytes(folder.path() / "VORN.LOG"), "a log that came");
  EXPECT_EQ(readBytes(folder.path() / "VESTIBAR.TMP"), "mine");
  EXPECT_TRUE(renameIfFree(folder.path() / "VESTIBAR.TMP", folder.path() / "VESTIBAR.DEL"));
  EXPECT_EQ(readBytes(folder.path() / "VESTIBAR.DEL"), "mine");
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "VESTIBAR.TMP"));
  EXPECT_EQ(failureOf([&] {
              renameIfFree(folder.path() / "VESTIBAR.TMP", folder.path() / "X");
            }).rfind("VESTIBAR.TMP: cannot rename to X: ", 0),
            0u);
}

TEST(NamesInFolderTest, GivesEveryEntryButTheFolderAndItsParent) {
  TempFolder folder;
  writeBytes(folder.path() / "VORN.LOG", "");
  writeBytes(folder.path() / "kestal.log", "x");
  std::filesystem::create_directory(folder.path() / "old");
  std::vector<std::string> names = namesInFolder(folder.path());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"VORN.LOG", "kestal.log", "old"}));
  EXPECT_TRUE(namesInFolder(folder.path() / "missing").empty());
}

TEST(ReadWholeFileTest, GivesEveryByte) {
  TempFolder folder;
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{65536 * 2 + 1}}) {
    const std::string bytes = patternBytes(size);
    writeBytes(folder.path() / "VESTIBAR.DOC", bytes);
    EXPECT_EQ(readWholeFile(folder.path() / "VESTIBAR.DOC"), bytes) << size << " bytes";
    const MappedFile mapped(folder.path() / "VESTIBAR.DOC");
    EXPECT_EQ(mapped.bytes(), bytes) << size << " bytes, mapped";
  }
}

}  // namespace
}  // namespace vestibar
