// Where the built vestibar-view writes: a full device, a named pipe, a character device made in
// the test's folder, a regular file replaced in one step, a symbolic link and its own input
// refused, the spreadsheet and its private scratch files, and the page of the largest document.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <ios>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

#include "binary_harness.h"
#include "host/streams/test_pipe_reader_posix.h"
#include "view_binary_fixture.h"

namespace vestibar {
namespace {

namespace fs = std::filesystem;

using binary_test::convert;
using binary_test::Converted;
using binary_test::countOf;
using binary_test::FileSet;
using binary_test::filesIn;
using binary_test::kMakeSampleLogs;
using binary_test::kView;
using binary_test::readFile;
using binary_test::run;
using binary_test::RunOptions;
using binary_test::RunResult;
using binary_test::TempFolder;
using binary_test::writeFile;
using testing::PipeReader;

#ifdef VESTIBAR_VIEW_HAS_XLSX
constexpr bool kViewHasXlsx = true;
#else
constexpr bool kViewHasXlsx = false;
#endif

// Runs vestibar-view in `folder` with its standard output going to `target`.
RunResult runWithOutputTo(const fs::path& folder, const std::string& target,
                          std::vector<std::string> arguments) {
  RunOptions options;
  options.arguments = {"-c", "exec \"$0\" \"$@\" > " + target, kView};
  options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
  return runIn(folder, "/bin/sh", options);
}

// A device that is always full: the test's own node where it may make one (root), otherwise the
// system's, which standard output is only redirected to.
std::string fullDeviceIn(const fs::path& folder) {
  if (::geteuid() != 0) return "/dev/full";
  const fs::path device = folder / "full";
  EXPECT_EQ(::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
  return device.string();
}

TEST(BinaryViewTest, OutputThatCannotBeWrittenSaysWhy) {
  TempFolder folder;
  ASSERT_EQ(run(folder.path(), kMakeSampleLogs, {"--generation", "2.23", "."}).exitStatus, 0);
  convert(folder.path());
  TempFolder devices;
  const std::string full = fullDeviceIn(devices.path());
  for (const char* form : {"--csv", "--html", "--summary", "--version"}) {
    SCOPED_TRACE(form);
    const RunResult written = runWithOutputTo(folder.path(), full, {form, "VESTIBAR.DOC"});
    EXPECT_EQ(written.exitStatus, 1) << written;
    EXPECT_EQ(written.err, "vestibar-view: cannot write the output: No space left on device\n");
  }
  const RunResult text = runWithOutputTo(folder.path(), full, {"VESTIBAR.DOC"});
  EXPECT_EQ(text.err, "vestibar-view: cannot write the output: No space left on device\n");

  // The page that stood there stays whole, and the new one's scratch file goes.
  writeFile(folder / "page.html", "the old page");
  const FileSet before = filesIn(folder.path());
  RunOptions limited;
  limited.arguments = {"--html", "-o", "page.html", "VESTIBAR.DOC"};
  limited.fileSizeLimit = 4096;
  const RunResult tooLarge = runIn(folder.path(), kView, limited);
  EXPECT_EQ(tooLarge.exitStatus, 1) << tooLarge;
  EXPECT_EQ(tooLarge.err, "vestibar-view: page.html: cannot write: File too large\n");
  EXPECT_EQ(filesIn(folder.path()), before);
}

// The names in the folder, whatever stands under them (filesIn would read a named pipe).
std::set<std::string> namesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

struct stat statusOf(const fs::path& path) {
  struct stat status = {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return status;
}

// A named pipe is written as a shell's ">" writes it, to the reader that drains it, and stays
// a named pipe.
TEST(BinaryViewTest, OutputIntoANamedPipeGoesToItsReader) {
  const Converted converted;
  const fs::path pipe = converted / "calls.pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  TempFolder elsewhere;
  PipeReader reader(pipe, elsewhere / "received");
  const RunResult csv =
      run(converted.folder.path(), kView, {"--csv", "-o", "calls.pipe", "VESTIBAR.DOC"});
  EXPECT_EQ(csv.exitStatus, 0) << csv;
  EXPECT_EQ(csv.out, "");
  EXPECT_EQ(reader.received(), converted.csv);
  EXPECT_TRUE(S_ISFIFO(statusOf(pipe).st_mode));
  EXPECT_EQ(namesIn(converted.folder.path()),
            (std::set<std::string>{"KESTAL.LOG", "VESTIBAR.DOC", "VORN.LOG", "calls.pipe"}));
}

// A node of the null device's numbers in the test's own folder takes the output and is still
// that device afterwards.
TEST(BinaryViewTest, OutputIntoACharacterDeviceLeavesTheDevice) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root makes a device node";
  const Converted converted;
  const fs::path device = converted / "null";
  ASSERT_EQ(::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
  const struct stat before = statusOf(device);
  for (const char* form : {"--csv", "--html", "--summary"}) {
    SCOPED_TRACE(form);
    const RunResult written =
        run(converted.folder.path(), kView, {form, "-o", "null", "VESTIBAR.DOC"});
    EXPECT_EQ(written.exitStatus, 0) << written;
    const struct stat after = statusOf(device);
    EXPECT_TRUE(S_ISCHR(after.st_mode));
    EXPECT_EQ(after.st_rdev, makedev(1, 3));
    EXPECT_EQ(after.st_ino, before.st_ino);
  }
  // A device may be read and written at once, as a terminal is: nothing to refuse.
  const RunResult both = run(converted.folder.path(), kView, {"-o", "null"}, device);
  EXPECT_EQ(both.exitStatus, 1) << both;
  EXPECT_EQ(both.err, "vestibar-view: standard input: the file is empty\n");
  EXPECT_EQ(namesIn(converted.folder.path()),
            (std::set<std::string>{"KESTAL.LOG", "VESTIBAR.DOC", "VORN.LOG", "null"}));
}

// A regular file is replaced in one step by a new file with its permission bits; its name
// elsewhere keeps the old bytes. A symbolic link is refused, and neither it nor its file changes.
TEST(BinaryViewTest, OutputReplacesARegularFileAndRefusesASymbolicLink) {
  const Converted converted;
  fs::create_directory(converted / "elsewhere");
  writeFile(converted / "calls.csv", "old bytes");
  ASSERT_EQ(::chmod((converted / "calls.csv").c_str(), 0640), 0);
  fs::create_hard_link(converted / "calls.csv", converted / "elsewhere" / "kept.csv");
  const RunResult replaced =
      run(converted.folder.path(), kView, {"--csv", "-o", "calls.csv", "VESTIBAR.DOC"});
  EXPECT_EQ(replaced.exitStatus, 0) << replaced;
  EXPECT_EQ(readFile(converted / "calls.csv"), converted.csv);
  EXPECT_EQ(statusOf(converted / "calls.csv").st_mode & 07777, 0640u);
  EXPECT_EQ(readFile(converted / "elsewhere" / "kept.csv"), "old bytes");

  fs::create_symlink("elsewhere/kept.csv", converted / "link.csv");
  const FileSet before = filesIn(converted.folder.path());
  const RunResult linked =
      run(converted.folder.path(), kView, {"--csv", "-o", "link.csv", "VESTIBAR.DOC"});
  EXPECT_EQ(linked.exitStatus, 2) << linked;
  EXPECT_EQ(linked.err,
            "vestibar-view: link.csv: is a symbolic link; -o follows no link, so name the file "
            "it leads to\n");
  EXPECT_TRUE(fs::is_symlink(converted / "link.csv"));
  EXPECT_EQ(filesIn(converted.folder.path()), before);
}

// -o replaces a file by a new one made beside it: where the folder may not be written, the report
// names the folder, not the file, which may well be writable, and which keeps its bytes. As the
// unprivileged user, whom the folder's permission bits stop.
TEST(BinaryViewTest, OutputIntoAFolderThatCannotBeWrittenNamesTheFolder) {
  const Converted converted;
  const fs::path out = converted / "out";
  fs::create_directory(out);
  writeFile(out / "calls.csv", "old bytes");
  fs::permissions(out / "calls.csv", fs::perms::all & ~fs::perms::owner_exec &
                                         ~fs::perms::group_exec & ~fs::perms::others_exec);
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(converted.folder.path().c_str(), binary_test::kUnprivilegedUser,
                      binary_test::kUnprivilegedUser),
              0);
    ASSERT_EQ(::chown(out.c_str(), binary_test::kUnprivilegedUser, binary_test::kUnprivilegedUser),
              0);
  }
  fs::permissions(out, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                           fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  RunOptions options;
  options.unprivileged = true;
  options.arguments = {"--csv", "-o", "out/calls.csv", "VESTIBAR.DOC"};
  const RunResult written = runIn(converted.folder.path(), kView, options);
  fs::permissions(out, fs::perms::owner_write, fs::perm_options::add);
  if (written.exitStatus == 127 && written.err.starts_with("cannot start the program")) {
    GTEST_SKIP() << "the unprivileged user cannot reach the built program: " << written.err;
  }
  EXPECT_EQ(written.exitStatus, 1) << written;
  EXPECT_EQ(written.err, "vestibar-view: " + out.string() +
                             ": cannot write in this folder: Permission denied; the new file is "
                             "made beside the one it replaces, so name a file in a folder that "
                             "you may write\n");
  EXPECT_EQ(filesIn(out), (FileSet{{"calls.csv", "old bytes"}}));
}

// The document on standard input, or under another name of it, is a file to read: -o naming it
// is refused before anything is written. A file that is not read may be written.
TEST(BinaryViewTest, OutputNamingItsOwnInputIsRefused) {
  const Converted converted;
  fs::create_hard_link(converted / "VESTIBAR.DOC", converted / "SECOND.DOC");
  const fs::path document = converted / "VESTIBAR.DOC";
  struct Case {
    std::vector<std::string> arguments;
    fs::path input;
    std::string output;
  };
  const std::vector<Case> cases = {
      {{"-o", "VESTIBAR.DOC"}, document, "VESTIBAR.DOC"},
      {{"--csv", "-o", "VESTIBAR.DOC", "-"}, document, "VESTIBAR.DOC"},
      {{"--summary", "-o", "SECOND.DOC"}, document, "SECOND.DOC"},
      {{"--html", "-o", "SECOND.DOC", "VESTIBAR.DOC"}, {}, "SECOND.DOC"},
  };
  const struct stat before = statusOf(document);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const RunResult refused = run(converted.folder.path(), kView, c.arguments, c.input);
    EXPECT_EQ(refused.exitStatus, 2) << refused;
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err,
              "vestibar-view: " + c.output + ": is a file to read; -o must name another file\n");
    EXPECT_EQ(readFile(document), converted.document);
    EXPECT_EQ(statusOf(document).st_ino, before.st_ino);
    EXPECT_EQ(statusOf(converted / "SECOND.DOC").st_ino, before.st_ino);
  }
  const RunResult other = run(converted.folder.path(), kView, {"-o", "text.txt"}, document);
  EXPECT_EQ(other.exitStatus, 0) << other;
  EXPECT_EQ(readFile(converted / "text.txt"),
            run(converted.folder.path(), kView, {"VESTIBAR.DOC"}).out);
}

TEST(BinaryViewTest, SpreadsheetWhereTheBuildHasLibxlsxwriter) {
  TempFolder folder;
  ASSERT_EQ(run(folder.path(), kMakeSampleLogs, {"--generation", "3.00", "."}).exitStatus, 0);
  convert(folder.path());
  const RunResult xlsx = run(folder.path(), kView, {"--xlsx", "-o", "calls.xlsx", "VESTIBAR.DOC"});
  if (kViewHasXlsx) {
    EXPECT_EQ(xlsx.exitStatus, 0) << xlsx;
    EXPECT_EQ(xlsx.err, "");
    EXPECT_EQ(readFile(folder / "calls.xlsx").substr(0, 4), std::string("PK\x03\x04", 4))
        << "a zip archive, as every .xlsx file is";
  } else {
    EXPECT_EQ(xlsx.exitStatus, 2) << xlsx;
    EXPECT_EQ(countOf(xlsx.err, "\n"), 1u) << xlsx;
    EXPECT_FALSE(fs::exists(folder / "calls.xlsx"));
  }
}

// The Word document is the same bytes each time SOURCE_DATE_EPOCH gives the same time, and a
// value that is no time is refused before anything is read or written.
TEST(BinaryViewTest, WordDocumentIsTheSameBytesForTheSameSourceDateEpoch) {
  TempFolder folder;
  ASSERT_EQ(run(folder.path(), kMakeSampleLogs, {"--generation", "2.23", "."}).exitStatus, 0);
  convert(folder.path());
  const auto docx = [&](const std::string& epoch, const std::string& out) {
    RunOptions options;
    options.arguments = {"-c", "SOURCE_DATE_EPOCH=\"$1\" exec \"$0\" --docx -o \"$2\" VESTIBAR.DOC",
                         kView, epoch, out};
    return runIn(folder.path(), "/bin/sh", options);
  };
  for (const char* out : {"first.docx", "second.docx"}) {
    const RunResult made = docx("1700000000", out);
    EXPECT_EQ(made.exitStatus, 0) << made;
    EXPECT_EQ(made.err, "");
  }
  const std::string first = readFile(folder / "first.docx");
  EXPECT_EQ(first.substr(0, 4), std::string("PK\x03\x04", 4)) << "a zip, as every .docx is";
  EXPECT_EQ(readFile(folder / "second.docx"), first);
  ASSERT_EQ(docx("1700000001", "third.docx").exitStatus, 0);
  EXPECT_NE(readFile(folder / "third.docx"), first) << "the time stands in the document";

  const RunResult refused = docx("2023-11-14", "refused.docx");
  EXPECT_EQ(refused.exitStatus, 2) << refused;
  EXPECT_EQ(refused.err,
            "vestibar-view: SOURCE_DATE_EPOCH is \"2023-11-14\", which is no time: it must be the "
            "seconds since 1970-01-01 00:00 UTC, in digits, up to the year 9999\n");
  EXPECT_FALSE(fs::exists(folder / "refused.docx"));
}

// What a look at the folder for temporary files finds: each name with its permission bits, and
// whether it is a folder.
struct Seen {
  std::string path;
  mode_t mode;
  bool folder;
  bool operator<(const Seen& other) const {
    return std::tie(path, mode, folder) < std::tie(other.path, other.mode, other.folder);
  }
};

// Everything that stands in `folder` now, and in its folders, which may go while it looks.
void lookInto(const fs::path& folder, std::set<Seen>& seen) {
  std::error_code gone;
  for (fs::directory_iterator entry(folder, gone), end; !gone && entry != end;
       entry.increment(gone)) {
    struct stat status;
    if (::lstat(entry->path().c_str(), &status) != 0) continue;
    seen.insert({entry->path().string(), status.st_mode & 07777, S_ISDIR(status.st_mode)});
    if (S_ISDIR(status.st_mode)) lookInto(entry->path(), seen);
  }
}

// While libxlsxwriter writes the workbook, the calls stand only in files that no other user may
// read: the folder for temporary files is looked at again and again while it works.
TEST(BinaryViewTest, SpreadsheetScratchIsPrivateWhileTheLibraryWorks) {
  if (!kViewHasXlsx) GTEST_SKIP() << "this build has no --xlsx";
  TempFolder folder;
  ASSERT_EQ(run(folder.path(), kMakeSampleLogs,
                {"--generation", "2.23", "--voice", "20000", "--fax", "20000", "."})
                .exitStatus,
            0);
  convert(folder.path());
  const fs::path temporary = folder / "tmp";
  fs::create_directory(temporary);
  fs::permissions(temporary, fs::perms::all | fs::perms::sticky_bit);
  std::atomic<bool> done = false;
  std::set<Seen> seen;
  std::thread watcher([&] {
    while (!done) lookInto(temporary, seen);
  });
  RunOptions options;
  options.arguments = {"-c", "TMPDIR=\"$1\" exec \"$0\" --xlsx -o calls.xlsx VESTIBAR.DOC", kView,
                       temporary.string()};
  const RunResult xlsx = runIn(folder.path(), "/bin/sh", options);
  done = true;
  watcher.join();
  EXPECT_EQ(xlsx.exitStatus, 0) << xlsx;
  EXPECT_EQ(readFile(folder / "calls.xlsx").substr(0, 4), std::string("PK\x03\x04", 4));
  std::size_t folders = 0;
  std::size_t files = 0;
  for (const Seen& entry : seen) {
    SCOPED_TRACE(entry.path);
    EXPECT_EQ(entry.mode & 077, 0u) << "bits " << std::oct << entry.mode;
    ++(entry.folder ? folders : files);
  }
  EXPECT_GE(folders, 1u) << "the library's folder was seen";
  EXPECT_GE(files, 1u) << "the workbook's file was seen";
  EXPECT_TRUE(fs::is_empty(temporary)) << "nothing is left";
}

// The largest document: 32767 calls in each log. The page must stay small enough to be used;
// bench/view_page.sh measures how long it takes to make and to load.
TEST(BinaryViewTest, PageOfTheLargestDocumentHoldsEveryCall) {
  TempFolder folder;
  ASSERT_EQ(run(folder.path(), kMakeSampleLogs,
                {"--generation", "2.23", "--voice", "32767", "--fax", "32767", "."})
                .exitStatus,
            0);
  convert(folder.path());
  const RunResult page = run(folder.path(), kView, {"--html", "-o", "page.html", "VESTIBAR.DOC"});
  ASSERT_EQ(page.exitStatus, 0) << page;
  EXPECT_EQ(page.err, "") << "no word of the page's size below what a browser opens at ease";
  const std::string html = readFile(folder / "page.html");
  EXPECT_LT(html.size(), 25u * 1024 * 1024);
  const std::string_view table = std::string_view(html).substr(html.find("id=\"call-head\""));
  EXPECT_EQ(countOf(table, "</tr>\n"), 65534u);
  EXPECT_EQ(countOf(html, "\x0B"), 0u);
}

}  // namespace
}  // namespace vestibar
