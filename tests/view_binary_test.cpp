// Runs the built vestibar-view as a user would, on documents that the built vestibar made from
// logs of the sample tool and of our own encoder: what it writes, what it reports, its exit status.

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
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

#include "binary_harness.h"
#include "logs/log_encoding.h"
#include "view/document_fixtures.h"

namespace vestibar {
namespace {

namespace fs = std::filesystem;

using binary_test::countOf;
using binary_test::FileSet;
using binary_test::filesIn;
using binary_test::kMakeSampleLogs;
using binary_test::kVestibar;
using binary_test::kView;
using binary_test::readFile;
using binary_test::RunOptions;
using binary_test::RunResult;
using binary_test::TempFolder;
using binary_test::writeFile;

#ifdef VESTIBAR_VIEW_HAS_XLSX
constexpr bool kViewHasXlsx = true;
#else
constexpr bool kViewHasXlsx = false;
#endif

// Runs `program` in `folder`, with standard input read from `input` (empty: a pipe that stays
// silent).
RunResult run(const fs::path& folder, const char* program, std::vector<std::string> arguments,
              const fs::path& input = {}) {
  RunOptions options;
  options.arguments = std::move(arguments);
  options.standardInput = input;
  return runIn(folder, program, options);
}

// A folder of logs converted by vestibar; its VESTIBAR.DOC. A log that is missing would be reported
// with a pause of a second: give the folder logs of no calls instead.
fs::path convert(const fs::path& folder) {
  for (const auto& [name, emptyLog] : {std::pair{"KESTAL.LOG", encodeLayoutAHeader(0)},
                                       std::pair{"VORN.LOG", encodeLayoutBHeader(0)}}) {
    if (!fs::exists(folder / name) && !fs::exists(folder / "VORNIN.LOG")) {
      writeFile(folder / name, emptyLog);
    }
  }
  const RunResult converted = run(folder, kVestibar, {});
  EXPECT_EQ(converted.exitStatus, 0) << converted;
  return folder / "VESTIBAR.DOC";
}

// The fields of CSV rows (RFC 4180), read the long way round, field by field.
std::vector<std::vector<std::string>> csvRows(std::string_view text) {
  std::vector<std::vector<std::string>> rows(1);
  std::string field;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      rows.back().push_back(field);
      field.clear();
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      rows.back().push_back(field);
      field.clear();
      rows.emplace_back();
      ++i;
    } else {
      field += c;
    }
  }
  if (rows.back().empty() && field.empty()) rows.pop_back();
  return rows;
}

const std::vector<std::string> kCsvHeader = {"date",   "start", "duration", "remote",
                                             "status", "files", "files_cut"};

TEST(BinaryViewTest, SampleDocumentsOfBothGenerationsAreReadWhole) {
  struct Case {
    std::vector<std::string> sampleArguments;
    std::size_t calls;
  };
  const std::vector<Case> cases = {
      {{"--generation", "2.23"}, 0},
      {{"--generation", "3.00"}, 0},
      {{"--generation", "2.23", "--voice", "400", "--fax", "600"}, 1000},
      {{"--generation", "3.00", "--voice", "300", "--fax-in", "400", "--fax-out", "300"}, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.sampleArguments));
    TempFolder folder;
    std::vector<std::string> arguments = c.sampleArguments;
    arguments.push_back("logs");
    ASSERT_EQ(run(folder.path(), kMakeSampleLogs, arguments).exitStatus, 0);
    const fs::path document = convert(folder / "logs");
    const std::string bytes = readFile(document);
    const std::size_t paragraphs = countOf(bytes, "\r\n");
    if (c.calls > 0) {
      EXPECT_EQ(paragraphs, c.calls + 1);
    }

    const RunResult text = run(folder.path(), kView, {document.string()});
    EXPECT_EQ(text.exitStatus, 0) << text;
    EXPECT_EQ(text.err, "");
    EXPECT_EQ(countOf(text.out, "\n"), 3 + 2 * (paragraphs - 1));
    EXPECT_EQ(text.out.find('\r'), std::string::npos);
    EXPECT_EQ(text.out.find('\x0B'), std::string::npos);

    const RunResult csv = run(folder.path(), kView, {"--csv", document.string()});
    EXPECT_EQ(csv.exitStatus, 0) << csv;
    EXPECT_EQ(csv.err, "");
    const auto rows = csvRows(csv.out);
    ASSERT_EQ(rows.size(), paragraphs);
    EXPECT_EQ(rows[0], kCsvHeader);
    // Each row holds the date and start of its paragraph, in the document's order.
    std::size_t at = bytes.find("\r\n") + 2;
    for (std::size_t i = 1; i < rows.size(); ++i) {
      ASSERT_EQ(rows[i].size(), 7u) << "row " << i;
      EXPECT_EQ(rows[i][0], bytes.substr(at, 10)) << "row " << i;
      EXPECT_EQ(rows[i][1], bytes.substr(at + 11, 8)) << "row " << i;
      EXPECT_TRUE(rows[i][6] == "yes" || rows[i][6] == "no") << "row " << i;
      EXPECT_EQ(rows[i][6] == "yes", bytes.compare(at + 158, 3, "...") == 0) << "row " << i;
      at = bytes.find("\r\n", at) + 2;
    }
  }
}

TEST(BinaryViewTest, DocumentOfNoCallsIsTheHeaderTheFixtureWrites) {
  TempFolder folder;
  const fs::path document = convert(folder.path());
  EXPECT_EQ(readFile(document), document_fixtures::headerParagraph());
  const RunResult csv = run(folder.path(), kView, {"--csv", "VESTIBAR.DOC"});
  EXPECT_EQ(csv.exitStatus, 0) << csv;
  EXPECT_EQ(csv.out, "date,start,duration,remote,status,files,files_cut\r\n");
}

LogRecord voiceCall(std::string fileNames, int seconds) {
  LogRecord record;
  record.year = 1996;
  record.month = 1;
  record.day = 2;
  record.hour = 8;
  record.durationMinutes = static_cast<std::uint8_t>(seconds / 60);
  record.durationSeconds = static_cast<std::uint8_t>(seconds % 60);
  record.type = 255;
  record.fileNames = std::move(fileNames);
  return record;
}

std::string voiceLog(const std::vector<LogRecord>& records) { return encodeLayoutALog(records); }

TEST(BinaryViewTest, CommaQuoteAndLongDurationReachTheirFields) {
  TempFolder folder;
  // 255 minutes and 15 seconds: 15315 seconds, written wider than the duration's column.
  writeFile(folder / "KESTAL.LOG",
            voiceLog({voiceCall("C:\\V\\A,B.VOC \"x\"", 15315), voiceCall("C:\\V\\C.VOC", 61)}));
  const fs::path document = convert(folder.path());
  const RunResult csv = run(folder.path(), kView, {"--csv", document.string()});
  EXPECT_EQ(csv.exitStatus, 0) << csv;
  EXPECT_EQ(csv.out,
            "date,start,duration,remote,status,files,files_cut\r\n"
            "1996-01-02,08:00:00,61.0,,V-OK,C:\\V\\C.VOC,no\r\n"
            "1996-01-02,08:00:00,15315.0,,V-OK,\"C:\\V\\A,B.VOC \"\"x\"\"\",no\r\n");
}

TEST(BinaryViewTest, ParagraphsSplitByCarriageReturnsAreReportedByNumber) {
  TempFolder folder;
  writeFile(folder / "KESTAL.LOG", voiceLog({voiceCall("A\r\rB", 10)}));
  const fs::path document = convert(folder.path());
  const RunResult text = run(folder.path(), kView, {"VESTIBAR.DOC"});
  EXPECT_EQ(text.exitStatus, 1) << text;
  EXPECT_EQ(countOf(text.err, "\n"), 2u) << text;
  EXPECT_NE(text.err.find("vestibar-view: VESTIBAR.DOC, paragraph 2: "), std::string::npos);
  EXPECT_NE(text.err.find("vestibar-view: VESTIBAR.DOC, paragraph 4: "), std::string::npos);
  EXPECT_EQ(countOf(text.out, "\n"), 3u + 2 * 3) << "every paragraph is written";
  const RunResult csv = run(folder.path(), kView, {"--csv", "VESTIBAR.DOC"});
  EXPECT_EQ(csv.exitStatus, 1) << csv;
  EXPECT_EQ(csvRows(csv.out).size(), 4u) << csv;
}

TEST(BinaryViewTest, StandardInputWithoutFileOrAsADash) {
  TempFolder folder;
  ASSERT_EQ(run(folder.path(), kMakeSampleLogs, {"--generation", "2.23", "logs"}).exitStatus, 0);
  const fs::path document = convert(folder / "logs");
  const RunResult named = run(folder.path(), kView, {"--csv", document.string()});
  ASSERT_EQ(named.exitStatus, 0) << named;
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"--csv"}, {"--csv", "-"}}) {
    const RunResult piped = run(folder.path(), kView, arguments, document);
    EXPECT_EQ(piped.exitStatus, 0) << piped;
    EXPECT_EQ(piped.out, named.out);
  }
}

// What a terminal shows of text that the program wrote with line feeds alone.
std::string withoutCarriageReturns(std::string text) {
  std::erase(text, '\r');
  return text;
}

// No FILE on a terminal, where nobody types a document: VESTIBAR.DOC of the folder, or the usage.
// A file on standard input is read as ever, even beside a VESTIBAR.DOC.
TEST(BinaryViewTest, NoFileOnATerminalShowsTheFoldersDocumentOrTheUsage) {
  TempFolder documents;
  ASSERT_EQ(run(documents.path(), kMakeSampleLogs, {"--generation", "2.23", "."}).exitStatus, 0);
  const fs::path document = convert(documents.path());
  const RunResult text = run(documents.path(), kView, {"VESTIBAR.DOC"});
  const RunResult csv = run(documents.path(), kView, {"--csv", "VESTIBAR.DOC"});
  ASSERT_EQ(text.exitStatus, 0) << text;
  TempFolder other;
  writeFile(other / "OTHER.DOC", document_fixtures::headerParagraph());
  const RunResult otherText = run(other.path(), kView, {"OTHER.DOC"});

  const std::string shown =
      "vestibar-view: showing VESTIBAR.DOC of this folder, as no FILE was named and standard "
      "input is a terminal\n";
  const std::string usage =
      "vestibar-view: no FILE was named, standard input is a terminal, and this folder holds no "
      "VESTIBAR.DOC; name a document, or pipe one in\n"
      "usage: vestibar-view [--csv | --html | --summary | --xlsx] [-o OUT] [FILE...]\n";
  struct Case {
    std::string name;
    bool withDocument;
    bool terminal;
    std::vector<std::string> arguments;
    int exitStatus;
    std::string out;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"a terminal beside VESTIBAR.DOC", true, true, {}, 0, text.out, shown},
      {"a terminal beside VESTIBAR.DOC, as CSV", true, true, {"--csv"}, 0, csv.out, shown},
      {"a terminal without VESTIBAR.DOC", false, true, {}, 2, "", usage},
      {"a file on standard input beside VESTIBAR.DOC", true, false, {}, 0, otherText.out, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    if (c.withDocument) fs::copy_file(document, folder / "VESTIBAR.DOC");
    RunOptions options;
    options.arguments = c.arguments;
    options.terminal = c.terminal;
    if (!c.terminal) options.standardInput = other / "OTHER.DOC";
    const RunResult result = runIn(folder.path(), kView, options);
    EXPECT_EQ(result.exitStatus, c.exitStatus) << result;
    EXPECT_EQ(withoutCarriageReturns(result.out), withoutCarriageReturns(c.out)) << result;
    EXPECT_EQ(result.err, c.err) << result;
  }
}

TEST(BinaryViewTest, FilesThatAreNoDocumentsAreNamed) {
  TempFolder folder;
  ASSERT_EQ(run(folder.path(), kMakeSampleLogs, {"--generation", "2.23", "."}).exitStatus, 0);
  const RunResult log = run(folder.path(), kView, {"KESTAL.LOG"});
  EXPECT_EQ(log.exitStatus, 1) << log;
  EXPECT_EQ(log.out, "");
  EXPECT_EQ(log.err,
            "vestibar-view: KESTAL.LOG: not a VESTIBAR document: it does not begin with the column "
            "header paragraph\n");
  const RunResult missing = run(folder.path(), kView, {"VESTIBAR.DOC"});
  EXPECT_EQ(missing.exitStatus, 1) << missing;
  EXPECT_EQ(missing.err, "vestibar-view: VESTIBAR.DOC: cannot open: No such file or directory\n");
}

TEST(BinaryViewTest, HelpVersionAndBadOptions) {
  TempFolder folder;
  const RunResult help = run(folder.path(), kView, {"--help"});
  EXPECT_EQ(help.exitStatus, 0) << help;
  EXPECT_EQ(help.out.rfind("usage: vestibar-view [--csv | --html | --summary | --xlsx] [-o OUT] "
                           "[FILE...]\n",
                           0),
            0u)
      << help;
  const RunResult version = run(folder.path(), kView, {"--version"});
  EXPECT_EQ(version.exitStatus, 0) << version;
  const RunResult converterVersion = run(folder.path(), kVestibar, {"--version"});
  EXPECT_EQ(version.out, "vestibar-view " + converterVersion.out.substr(9)) << version;
  EXPECT_EQ(converterVersion.out, "VESTIBAR 2.00\n");
  const RunResult bad = run(folder.path(), kView, {"--tsv"});
  EXPECT_EQ(bad.exitStatus, 2) << bad;
  EXPECT_EQ(bad.out, "");
}

// A run that stops at a damaged record leaves the lines of the records before it in VESTIBAR.DOC,
// unsorted; the view shows them as the calls the next run will sort.
TEST(BinaryViewTest, UnfinishedRunsDocumentShowsItsCallsAndAsksForAnotherRun) {
  LogRecord later = voiceCall("C:\\V\\LATER.VOC", 30);
  later.day = 9;
  const LogRecord earlier = voiceCall("C:\\V\\EARLIER.VOC", 61);
  LogRecord damaged = voiceCall("C:\\V\\DAMAGED.VOC", 5);
  damaged.speed = 14;  // no speed has this code

  TempFolder folder;
  writeFile(folder / "KESTAL.LOG", voiceLog({later, earlier, damaged}));
  writeFile(folder / "VORN.LOG", encodeLayoutBHeader(0));
  const RunResult failed = run(folder.path(), kVestibar, {});
  ASSERT_EQ(failed.exitStatus, 1) << failed;
  ASSERT_NE(failed.err.find("KESTAL.LOG, record 3: speed code 14 has no name"), std::string::npos)
      << failed;

  // The document that the two good records give once the run finishes.
  TempFolder good;
  writeFile(good / "KESTAL.LOG", voiceLog({later, earlier}));
  const RunResult finished = run(good.path(), kView, {"--csv", convert(good.path()).string()});
  ASSERT_EQ(finished.exitStatus, 0) << finished;
  const auto finishedRows = csvRows(finished.out);
  ASSERT_EQ(finishedRows.size(), 3u);

  const std::string warning =
      "vestibar-view: VESTIBAR.DOC: left by a vestibar run that did not finish: the calls are "
      "unsorted and have no header; run vestibar again in its folder\n";
  const RunResult csv = run(folder.path(), kView, {"--csv", "VESTIBAR.DOC"});
  EXPECT_EQ(csv.exitStatus, 1) << csv;
  EXPECT_EQ(csv.err, warning);
  EXPECT_EQ(csvRows(csv.out),
            (std::vector<std::vector<std::string>>{kCsvHeader, finishedRows[2], finishedRows[1]}))
      << "the calls in the order of the log";

  const RunResult text = run(folder.path(), kView, {"VESTIBAR.DOC"});
  EXPECT_EQ(text.exitStatus, 1) << text;
  EXPECT_EQ(text.err, warning);
  EXPECT_EQ(countOf(text.out, "\n"), 4u) << text;
  EXPECT_NE(text.out.find("1996-01-09 08:00:00   30.0 "), std::string::npos) << text;
}

// Runs vestibar-view in `folder` with its standard output going to `target`.
RunResult runWithOutputTo(const fs::path& folder, const std::string& target,
                          std::vector<std::string> arguments) {
  RunOptions options;
  options.arguments = {"-c", "exec \"$0\" \"$@\" > " + target, kView};
  options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
  return runIn(folder, "/bin/sh", options);
}

TEST(BinaryViewTest, OutputThatCannotBeWrittenSaysWhy) {
  TempFolder folder;
  ASSERT_EQ(run(folder.path(), kMakeSampleLogs, {"--generation", "2.23", "."}).exitStatus, 0);
  convert(folder.path());
  for (const char* form : {"--csv", "--html", "--summary", "--version"}) {
    SCOPED_TRACE(form);
    const RunResult full = runWithOutputTo(folder.path(), "/dev/full", {form, "VESTIBAR.DOC"});
    EXPECT_EQ(full.exitStatus, 1) << full;
    EXPECT_EQ(full.err, "vestibar-view: cannot write the output: No space left on device\n");
  }
  const RunResult text = runWithOutputTo(folder.path(), "/dev/full", {"VESTIBAR.DOC"});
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

// A folder with a converted document of the 2.23 sample logs, and its CSV form.
struct Converted {
  TempFolder folder;
  std::string document;
  std::string csv;

  Converted() {
    EXPECT_EQ(run(folder.path(), kMakeSampleLogs, {"--generation", "2.23", "."}).exitStatus, 0);
    document = readFile(convert(folder.path()));
    csv = run(folder.path(), kView, {"--csv", "VESTIBAR.DOC"}).out;
  }
  fs::path operator/(std::string_view name) const { return folder / name; }
};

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

// Drains a named pipe in a child process, as a reader at its other end does, into a file of
// its own. A reader that no writer comes to is ended when the test is done with it.
class PipeReader {
 public:
  PipeReader(const fs::path& pipe, const fs::path& into) : into_(into) {
    child_ = ::fork();
    if (child_ != 0) return;
    const int input = ::open(pipe.c_str(), O_RDONLY);
    const int output = ::open(into.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    char buffer[65536];
    for (ssize_t count; (count = ::read(input, buffer, sizeof buffer)) > 0;) {
      if (::write(output, buffer, static_cast<std::size_t>(count)) != count) ::_exit(1);
    }
    ::_exit(input < 0 || output < 0 ? 1 : 0);
  }

  // What the reader read, once the writer has closed the pipe; none where it was still waiting
  // after a few seconds.
  std::optional<std::string> received() {
    int status = 0;
    for (int wait = 0; wait < 500; ++wait) {
      if (::waitpid(child_, &status, WNOHANG) == child_) {
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
        return readFile(into_);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(child_, SIGKILL);
    ::waitpid(child_, &status, 0);
    return std::nullopt;
  }

 private:
  fs::path into_;
  pid_t child_ = -1;
};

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

// A header followed by a quarter of a gigabyte without a CR LF (a sparse file) costs no more
// memory than a small document: the paragraph is a misfit of its first 64 KiB, and the calls
// after it are read.
TEST(BinaryViewTest, OverLongParagraphIsReadInBoundedMemory) {
  const Converted converted;
  const std::size_t header = converted.document.find("\r\n") + 2;
  const fs::path damaged = converted / "DAMAGED.DOC";
  writeFile(damaged, converted.document.substr(0, header));
  constexpr std::uintmax_t kHole = 256u << 20;
  fs::resize_file(damaged, header + kHole);
  {
    std::ofstream out(damaged, std::ios::binary | std::ios::app);
    out << "\r\n" << converted.document.substr(header);
  }
  const RunResult small = run(converted.folder.path(), kView, {"--csv", "VESTIBAR.DOC"});
  const RunResult csv = run(converted.folder.path(), kView, {"--csv", "DAMAGED.DOC"});
  EXPECT_EQ(csv.exitStatus, 1) << csv;
  EXPECT_EQ(csv.err,
            "vestibar-view: DAMAGED.DOC, paragraph 2: does not fit the document layout: it is "
            "longer than 65536 bytes: only its first 65536 are kept\n");
  const auto rows = csvRows(csv.out);
  const auto calls = csvRows(converted.csv);
  ASSERT_EQ(rows.size(), calls.size() + 1);
  EXPECT_EQ(rows[1][0].size(), 65536u) << "the misfit's row holds the bytes kept";
  EXPECT_EQ(std::vector(rows.begin() + 2, rows.end()), std::vector(calls.begin() + 1, calls.end()));
  EXPECT_LT(csv.peakMemoryKilobytes, small.peakMemoryKilobytes + 16 * 1024)
      << "no more than 16 MiB beyond what a small document takes";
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
  const std::string html = readFile(folder / "page.html");
  EXPECT_LT(html.size(), 25u * 1024 * 1024);
  const std::string_view table = std::string_view(html).substr(html.find("id=\"call-head\""));
  EXPECT_EQ(countOf(table, "</tr>\n"), 65534u);
  EXPECT_EQ(countOf(html, "\x0B"), 0u);
}

}  // namespace
}  // namespace vestibar
