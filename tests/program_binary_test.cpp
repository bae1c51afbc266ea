// Runs the built vestibar (and make_sample_logs) as a user would: in a temporary folder, with the
// arguments of a command line, standard output a pipe (the plain transcript) or a terminal, and
// checks the exit status, standard error, standard output and exactly which files are left with
// which bytes.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "host/streams.h"
#include "logs/layout_a.h"
#include "logs/layout_b.h"
#include "logs/log_encoding.h"
#include "text/program_templates.h"

namespace vestibar {
namespace {

namespace fs = std::filesystem;

constexpr const char* kVestibar = VESTIBAR_BINARY;
constexpr const char* kMakeSampleLogs = MAKE_SAMPLE_LOGS_BINARY;

// ---------------------------------------------------------------------------------------------
// Folders and files

class TempFolder {
 public:
  TempFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                          "/vestibar-binary-test-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
      ADD_FAILURE() << "cannot make a temporary folder: " << std::strerror(errno);
    }
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const fs::path& path() const { return path_; }
  fs::path operator/(std::string_view name) const { return path_ / name; }

 private:
  fs::path path_;
};

void writeFile(const fs::path& path, std::string_view bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(file.good()) << "cannot write " << path;
}

std::string readFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

constexpr std::string_view kFolderMark = "<folder>";

// Every entry of the folder: a file by its bytes, a folder by kFolderMark.
using FileSet = std::map<std::string, std::string>;

FileSet filesIn(const fs::path& folder) {
  FileSet files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    files[name] = entry.is_directory() ? std::string(kFolderMark) : readFile(entry.path());
  }
  return files;
}

void writeFiles(const fs::path& folder, const FileSet& files) {
  for (const auto& [name, bytes] : files) {
    if (bytes == kFolderMark) {
      fs::create_directory(folder / name);
    } else {
      writeFile(folder / name, bytes);
    }
  }
}

std::vector<std::string> namesOf(const FileSet& files) {
  std::vector<std::string> names;
  for (const auto& entry : files) names.push_back(entry.first);
  return names;
}

// A short account of how two file contents differ: their sizes and the bytes around the first
// difference.
std::string differenceOf(std::string_view name, std::string_view actual,
                         std::string_view expected) {
  std::size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  const std::size_t from = at < 40 ? 0 : at - 40;
  std::ostringstream text;
  text << name << " holds " << actual.size() << " bytes, expected " << expected.size()
       << "; they differ from offset " << at << ":\n  actual   "
       << ::testing::PrintToString(std::string(actual.substr(std::min(from, actual.size()), 100)))
       << "\n  expected "
       << ::testing::PrintToString(
              std::string(expected.substr(std::min(from, expected.size()), 100)));
  return text.str();
}

// The folder holds exactly these files with exactly these bytes.
void expectFiles(const fs::path& folder, const FileSet& expected) {
  const FileSet actual = filesIn(folder);
  EXPECT_EQ(namesOf(actual), namesOf(expected)) << "the files left in the folder";
  for (const auto& [name, bytes] : expected) {
    const auto found = actual.find(name);
    if (found != actual.end() && found->second != bytes) {
      ADD_FAILURE() << differenceOf(name, found->second, bytes);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Running a program

struct RunOptions {
  std::vector<std::string> arguments;
  // Presses a key (one byte on standard input) each time "Can't find " appears, so that the
  // one-second pause after a missing log ends at once.
  bool pressKeyAtPauses = true;
  // Sends SIGINT once standard output shows this text; no key is pressed then.
  std::string interruptAfter;
  // Runs the program with this limit on the size of every file it writes; SIGXFSZ is ignored, so
  // a write beyond it fails with EFBIG.
  std::optional<rlim_t> fileSizeLimit;
  // Standard input and output are a terminal instead of pipes.
  bool terminal = false;
  // The terminal settings the program is started with; tcgetattr afterwards, in `after`.
  struct termios* terminalBefore = nullptr;
  struct termios* terminalAfter = nullptr;
};

struct RunResult {
  int exitStatus = -1;  // -1 when the program did not exit by itself
  int signal = 0;
  bool timedOut = false;
  std::string out;
  std::string err;
};

std::ostream& operator<<(std::ostream& stream, const RunResult& result) {
  return stream << "exit " << result.exitStatus << ", signal " << result.signal
                << (result.timedOut ? ", timed out" : "") << "\nstdout:\n"
                << result.out << "\nstderr:\n"
                << result.err;
}

std::size_t countOf(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos;
       at = text.find(part, at + part.size())) {
    ++count;
  }
  return count;
}

void writeAll(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t count = ::write(descriptor, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
}

// Reads what is there; false once the descriptor has ended (or failed, as a terminal's master
// does when nothing holds the other side open).
bool readSome(int descriptor, std::string& into) {
  char buffer[4096];
  const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
  if (count > 0) {
    into.append(buffer, static_cast<std::size_t>(count));
    return true;
  }
  return count < 0 && (errno == EINTR || errno == EAGAIN);
}

// Reads what is left once the program has ended.
void drain(int descriptor, std::string& into) {
  char buffer[4096];
  for (;;) {
    const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return;
    into.append(buffer, static_cast<std::size_t>(count));
  }
}

[[noreturn]] void failInChild(const char* what) {
  const std::string message = std::string("cannot ") + what + ": " + std::strerror(errno) + "\n";
  writeAll(STDERR_FILENO, message);
  _exit(127);
}

RunResult runIn(const fs::path& folder, const char* program, const RunOptions& options) {
  RunResult result;
  int input[2];
  int output[2];
  int errors[2];
  if (::pipe2(errors, O_CLOEXEC) != 0) return result;
  int terminalMaster = -1;
  int terminalSlave = -1;
  if (options.terminal) {
    terminalMaster = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminalMaster < 0 || ::grantpt(terminalMaster) != 0 || ::unlockpt(terminalMaster) != 0) {
      ADD_FAILURE() << "cannot open a terminal: " << std::strerror(errno);
      return result;
    }
    terminalSlave = ::open(::ptsname(terminalMaster), O_RDWR | O_NOCTTY | O_CLOEXEC);
    struct winsize size = {};
    size.ws_row = 25;
    size.ws_col = 80;
    ::ioctl(terminalMaster, TIOCSWINSZ, &size);
    if (options.terminalBefore != nullptr) {
      ::tcsetattr(terminalSlave, TCSANOW, options.terminalBefore);
    }
    input[0] = output[1] = terminalSlave;
    input[1] = output[0] = terminalMaster;
  } else if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0) {
    return result;
  }

  std::vector<std::string> arguments{program};
  arguments.insert(arguments.end(), options.arguments.begin(), options.arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  const pid_t child = ::fork();
  if (child < 0) return result;
  if (child == 0) {
    ::setsid();
    if (::dup2(input[0], STDIN_FILENO) < 0 || ::dup2(output[1], STDOUT_FILENO) < 0 ||
        ::dup2(errors[1], STDERR_FILENO) < 0) {
      failInChild("redirect");
    }
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGPIPE, &action, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (options.fileSizeLimit) {
      action.sa_handler = SIG_IGN;
      ::sigaction(SIGXFSZ, &action, nullptr);
      const struct rlimit limit = {*options.fileSizeLimit, *options.fileSizeLimit};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) failInChild("limit the file size");
    }
    if (::chdir(folder.c_str()) != 0) failInChild("enter the folder");
    ::execv(program, argv.data());
    failInChild("start the program");
  }

  if (!options.terminal) {
    ::close(input[0]);
    ::close(output[1]);
  }
  ::close(errors[1]);
  const int keys = input[1];
  const int out = output[0];
  const int err = errors[0];
  ::fcntl(out, F_SETFL, ::fcntl(out, F_GETFL) | O_NONBLOCK);
  ::fcntl(err, F_SETFL, ::fcntl(err, F_GETFL) | O_NONBLOCK);

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  bool outOpen = true;
  bool errOpen = true;
  bool interrupted = false;
  std::size_t keysPressed = 0;
  int status = 0;
  bool exited = false;
  while (!exited) {
    struct pollfd watched[2];
    nfds_t count = 0;
    if (outOpen) watched[count++] = {out, POLLIN, 0};
    if (errOpen) watched[count++] = {err, POLLIN, 0};
    if (count == 0) {
      // Both outputs have ended: the program is ending.
      if (::waitpid(child, &status, 0) == child) break;
    }
    ::poll(watched, count, 100);
    if (outOpen) outOpen = readSome(out, result.out);
    if (errOpen) errOpen = readSome(err, result.err);

    if (!options.interruptAfter.empty()) {
      if (!interrupted && result.out.find(options.interruptAfter) != std::string::npos) {
        ::kill(child, SIGINT);
        interrupted = true;
      }
    } else if (options.pressKeyAtPauses) {
      for (const std::size_t pauses = countOf(result.out, "Can't find "); keysPressed < pauses;
           ++keysPressed) {
        writeAll(keys, "k");
      }
    }

    if (::waitpid(child, &status, WNOHANG) == child) exited = true;
    if (!exited && std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      result.timedOut = true;
      exited = true;
    }
  }
  // What the program wrote before it ended.
  if (outOpen) drain(out, result.out);
  if (errOpen) drain(err, result.err);
  if (options.terminal) {
    if (options.terminalAfter != nullptr) ::tcgetattr(terminalSlave, options.terminalAfter);
    ::close(terminalSlave);
    ::close(terminalMaster);
  } else {
    ::close(keys);
    ::close(out);
  }
  ::close(err);
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

RunResult runVestibar(const TempFolder& folder, RunOptions options = {}) {
  return runIn(folder.path(), kVestibar, options);
}

RunResult runVestibar(const TempFolder& folder, std::vector<std::string> arguments) {
  RunOptions options;
  options.arguments = std::move(arguments);
  return runIn(folder.path(), kVestibar, options);
}

RunResult makeSampleLogs(const fs::path& where, std::vector<std::string> arguments) {
  RunOptions options;
  options.arguments = std::move(arguments);
  return runIn(where, kMakeSampleLogs, options);
}

// ---------------------------------------------------------------------------------------------
// What the program writes

constexpr std::string_view kBannerStart = "VESTIBAR.EXE v 2.00";
const std::string kErase(79, ' ');

const std::vector<std::string> kHelpLines = {
    "Syntax:      MORVELIN.[EXE] [/H|/?]",
    "",
    "             Translates binary coded VORN log files to ASCII",
    "             coded log file VESTIBAR.DOC. Processed log files:",
    "             v 2.23 : KESTAL.LOG, VORN.LOG                 ",
    "             v 3.00 : VORNVM.LOG, VORNIN.LOG, VORNOUT.LOG  ",
    "             v 3.01 : VORNVM.LOG, VORNIN.LOG, VORNOUT.LOG  ",
    "",
    "             Attention:",
    "             This program needs DOS commands COPY and SORT !",
};

std::string firstLine(std::string_view text) {
  return std::string(text.substr(0, text.find('\n')));
}

// The plain transcript: the banner (whatever its attribution), an empty line, then `lines`, each
// ended by "\n"; "\a" stands for the bell, written right after the line before it. A bell at the
// end gets a line end after it: the transcript always ends with one.
std::string transcript(std::string_view banner, const std::vector<std::string>& lines) {
  std::string text = std::string(banner) + "\n\n";
  for (const std::string& line : lines) {
    if (line == "\a") {
      text += '\a';
    } else {
      text += line + "\n";
    }
  }
  if (text.back() != '\n') text += '\n';
  return text;
}

std::vector<std::string> helpTranscriptLines() {
  std::vector<std::string> lines = kHelpLines;
  lines.push_back("\a");
  return lines;
}

std::string padded(std::string_view text, std::size_t width) {
  std::string field(text.substr(0, std::min(width, text.size())));
  field.resize(width, ' ');
  return field;
}

// One call as the document shows it: its record line (as written before the sort) and its
// paragraph in the final document.
struct Entry {
  std::string line;
  std::string paragraph;
};

Entry entry(std::string_view date, std::string_view start, std::string_view duration,
            std::string_view remote, std::string_view status, std::string_view fileNames) {
  const std::string recordPart = std::string(date) + '\xFF' + std::string(start) + ' ' +
                                 std::string(duration) + ' ' + padded(remote, 27) +
                                 std::string(9, ' ') + padded(status, 17);
  Entry result;
  result.line = recordPart + padded(fileNames, 53) + "\r\n";
  result.paragraph = recordPart + '\x0B' + std::string(27, ' ') + padded(fileNames, 50) +
                     (fileNames.size() > 50 ? "..." : "   ") + "\r\n";
  return result;
}

const std::string kHeaderParagraph =
    std::string("Date:     \xFF") +
    "Start:   Time:  " + "Faxnumber/Fax-ID:" + std::string(19, ' ') +
    "Note:" + std::string(12, ' ') + '\x0B' + std::string(27, ' ') +
    "Filename/s:" + std::string(42, ' ') + '\x0B' + std::string(80, '\xC4') + "\r\n";

std::string document(const std::vector<const Entry*>& entries) {
  std::string text = kHeaderParagraph;
  for (const Entry* e : entries) text += e->paragraph;
  return text;
}

std::string lines(const std::vector<const Entry*>& entries) {
  std::string text;
  for (const Entry* e : entries) text += e->line;
  return text;
}

std::size_t lineCount(std::string_view text) { return countOf(text, "\n"); }

// ---------------------------------------------------------------------------------------------
// The logs: a small version-2.23 set and a small version-3.00 set with their expected entries.

LogRecord call(std::uint16_t year, int month, int day, int hour, int minute, int seconds,
               std::uint8_t type, std::uint8_t result) {
  LogRecord record;
  record.year = year;
  record.month = static_cast<std::uint8_t>(month);
  record.day = static_cast<std::uint8_t>(day);
  record.hour = static_cast<std::uint8_t>(hour);
  record.minute = static_cast<std::uint8_t>(minute);
  record.durationMinutes = static_cast<std::uint8_t>(seconds / 60);
  record.durationSeconds = static_cast<std::uint8_t>(seconds % 60);
  record.type = type;
  record.result = result;
  return record;
}

LogRecord withAttributes(LogRecord record, int speed, int page, int resolution) {
  record.speed = static_cast<std::uint8_t>(speed);
  record.pageFormat = static_cast<std::uint8_t>(page);
  record.resolution = static_cast<std::uint8_t>(resolution);
  return record;
}

LogRecord withTexts(LogRecord record, std::string fileNames, std::string number,
                    std::string identifier = "") {
  record.fileNames = std::move(fileNames);
  record.number = std::move(number);
  record.identifier = std::move(identifier);
  return record;
}

std::string layoutALog(const std::vector<LogRecord>& records) {
  std::string log = encodeLayoutAHeader(static_cast<std::uint16_t>(records.size()));
  for (const LogRecord& record : records) log += encodeLayoutARecord(record);
  return log;
}

std::string layoutBLog(const std::vector<LogRecord>& records, char unusedFill = '\0') {
  std::string log = encodeLayoutBHeader(static_cast<std::uint16_t>(records.size()), unusedFill);
  for (const LogRecord& record : records) log += encodeLayoutBRecord(record);
  return log;
}

const std::string kLongFileNames =
    "C:\\VORN\\FAX\\F0000013.FAX C:\\VORN\\FAX\\F0000014.FAX C:\\VORN\\FAX\\F0000015.FAX";

// Version 2.23. The voice log (LayoutA): a voice message whose number field must not show, and a
// sent fax. The fax log (LayoutB): a received fax with more file names than the document shows,
// a busy call from the year before, a sent fax without answer in the same minute as the voice
// log's sent fax. Each log is in logging order; the document is in time order.
const std::string kVoiceLog223 = layoutALog({
    withTexts(call(1996, 3, 12, 9, 30, 65, 255, 0), "C:\\VORN\\VOICE\\V0000043.VOC", "0221 4711"),
    withTexts(withAttributes(call(1996, 3, 11, 10, 2, 70, 0, 0), 3, 1, 2),
              "C:\\VORN\\FAX\\S0000003.FAX", "030 8812345"),
});
const std::string kFaxLog223 = layoutBLog({
    withTexts(withAttributes(call(1996, 3, 12, 9, 30, 205, 0, 0), 6, 0, 0), kLongFileNames, "999",
              "+49 30 8812345"),
    withTexts(call(1995, 12, 31, 23, 59, 0, 1, 34), "", "0211 334455", "IGNORED"),
    withTexts(call(1996, 3, 11, 10, 2, 45, 1, 38), "", "+1 212 5550199"),
});

const Entry kVoiceMessage = entry("1996-03-12", "09:30:00", "  65.0", "", "V-OK \xFF \xFF \xFF",
                                  "C:\\VORN\\VOICE\\V0000043.VOC");
const Entry kSentOnVoiceLine = entry("1996-03-11", "10:02:00", "  70.0", "030 8812345",
                                     "T-OK  9600 A4 1DH", "C:\\VORN\\FAX\\S0000003.FAX");
const Entry kReceivedFax = entry("1996-03-12", "09:30:00", " 205.0", "+49 30 8812345",
                                 "R-OK 14400 A4 1DN", kLongFileNames);
const Entry kBusy = entry("1995-12-31", "23:59:00", "   0.0", "0211 334455", "T-BUSY", "");
const Entry kNoAnswer = entry("1996-03-11", "10:02:00", "  45.0", "+1 212 5550199", "T-NOANSW", "");

const std::string kDocument223 =
    document({&kBusy, &kNoAnswer, &kSentOnVoiceLine, &kVoiceMessage, &kReceivedFax});
const std::string kLines223 =
    lines({&kVoiceMessage, &kSentOnVoiceLine, &kReceivedFax, &kBusy, &kNoAnswer});

FileSet logs223() { return {{"KESTAL.LOG", kVoiceLog223}, {"VORN.LOG", kFaxLog223}}; }

// Version 3.00: a voice-mail message, two received faxes (one failed), one sent fax. The headers'
// unused bytes differ, so that a header carried into the merged log would show.
const std::string kVoiceMailLog300 = layoutBLog(
    {withTexts(call(1998, 6, 2, 12, 40, 118, 255, 0), "C:\\VORN\\VM\\M0000102.VOC", "0221 4711")},
    'V');
const std::string kFaxInLog300 =
    layoutBLog({withTexts(withAttributes(call(1998, 6, 2, 9, 1, 181, 0, 0), 6, 0, 1),
                          "C:\\VORN\\FAX\\IN\\F0000210.FAX", "", "STEUERBERATUNG K\x99HN"),
                withTexts(call(1998, 6, 3, 15, 22, 30, 0, 36), "", "", "")},
               'I');
const std::string kFaxOutLog300 =
    layoutBLog({withTexts(withAttributes(call(1998, 6, 1, 11, 30, 64, 1, 0), 4, 0, 0),
                          "C:\\VORN\\FAX\\OUT\\S0000077.FAX", "030 8812345")},
               'O');

const Entry kVoiceMail = entry("1998-06-02", "12:40:00", " 118.0", "", "V-OK \xFF \xFF \xFF",
                               "C:\\VORN\\VM\\M0000102.VOC");
const Entry kReceived300 = entry("1998-06-02", "09:01:00", " 181.0", "STEUERBERATUNG K\x99HN",
                                 "R-OK 14400 A4 1DH", "C:\\VORN\\FAX\\IN\\F0000210.FAX");
const Entry kNoCarrier300 = entry("1998-06-03", "15:22:00", "  30.0", "", "R-NOCARR", "");
const Entry kSent300 = entry("1998-06-01", "11:30:00", "  64.0", "030 8812345", "T-OK  9600 A4 1DN",
                             "C:\\VORN\\FAX\\OUT\\S0000077.FAX");

const std::string kDocument300 = document({&kSent300, &kReceived300, &kVoiceMail, &kNoCarrier300});

FileSet logs300() {
  return {{"VORNVM.LOG", kVoiceMailLog300},
          {"VORNIN.LOG", kFaxInLog300},
          {"VORNOUT.LOG", kFaxOutLog300}};
}

FileSet with(FileSet files, const FileSet& more) {
  for (const auto& [name, bytes] : more) files[name] = bytes;
  return files;
}

// The transcript lines of a run that finds both of its logs.
const std::vector<std::string> kRunLines223 = {"Processing KESTAL.LOG...",
                                               kErase,
                                               "Processing VORN.LOG...",
                                               kErase,
                                               "Sorting VESTIBAR.DOC...",
                                               kErase,
                                               "Ready.",
                                               "\a"};

const std::vector<std::string> kRunLines300 = {"Processing VORNIN.LOG...",
                                               kErase,
                                               "Processing VORNOUT.LOG...",
                                               kErase,
                                               "Processing KESTAL.LOG...",
                                               kErase,
                                               "Processing VORN.LOG...",
                                               kErase,
                                               "Sorting VESTIBAR.DOC...",
                                               kErase,
                                               "Ready.",
                                               "\a"};

// A report of a fatal failure: one line on standard error that names the file.
void expectOneLineReportNaming(const RunResult& result, std::string_view fileName) {
  EXPECT_EQ(result.exitStatus, 1) << result;
  EXPECT_EQ(lineCount(result.err), 1u) << result;
  EXPECT_TRUE(result.err.ends_with('\n')) << result;
  EXPECT_NE(result.err.find(fileName), std::string::npos) << "the report names " << fileName << "\n"
                                                          << result;
}

void expectPlainTranscript(const RunResult& result) {
  EXPECT_EQ(result.out.find('\x1b'), std::string::npos) << result;
  EXPECT_EQ(result.out.rfind(kBannerStart, 0), 0u) << result;
  EXPECT_TRUE(result.out.ends_with("Ready.\n\a\n")) << "a text file's last line end\n" << result;
}

// ---------------------------------------------------------------------------------------------
// The command line

TEST(BinaryCommandLineTest, BannerNamesProgramAndVersionWithAShortAttribution) {
  TempFolder folder;
  const RunResult result = runVestibar(folder, {"/?"});
  const std::string banner = firstLine(result.out);
  EXPECT_EQ(banner.rfind(kBannerStart, 0), 0u) << banner;
  EXPECT_GT(banner.size(), kBannerStart.size()) << "an attribution follows the version";
  EXPECT_LE(banner.size(), 79u) << "the banner fits one screen row";
}

TEST(BinaryCommandLineTest, HelpRequestsShowTheHelpAndTouchNoFile) {
  const std::vector<std::vector<std::string>> tails = {
      {"/h"},   {"/H"},      {"/?"},   {"?"},        {"H"},     {"-h"},
      {"PATH"}, {"x", "-h"}, {"  /h"}, {"/x?", "y"}, {"--help"}};
  for (const auto& tail : tails) {
    std::string name;
    for (const std::string& word : tail) name += "[" + word + "]";
    SCOPED_TRACE("tail " + name);
    TempFolder folder;
    const FileSet before = with(logs223(), {{"VESTIBAR.DOC", "old document\r\n"}});
    writeFiles(folder.path(), before);
    const RunResult result = runVestibar(folder, tail);
    EXPECT_EQ(result.exitStatus, 0) << result;
    EXPECT_EQ(result.out, transcript(firstLine(result.out), helpTranscriptLines()));
    EXPECT_EQ(result.err, "");
    expectFiles(folder.path(), before);
  }
}

TEST(BinaryCommandLineTest, AnyOtherTailIsAnInvalidOptionAndTouchesNoFile) {
  const std::vector<std::vector<std::string>> tails = {
      {"x"},          {"/v"},         {"HELP"}, {"--HELP"},       {"--version", "x"},
      {" --version"}, {"--help", ""}, {"/?x"},  {"VESTIBAR.DOC"}, {"", "-"}};
  for (const auto& tail : tails) {
    std::string name;
    for (const std::string& word : tail) name += "[" + word + "]";
    SCOPED_TRACE("tail " + name);
    TempFolder folder;
    const FileSet before = logs223();
    writeFiles(folder.path(), before);
    const RunResult result = runVestibar(folder, tail);
    EXPECT_EQ(result.exitStatus, 2) << result;
    std::vector<std::string> expected = {"Invalid option.", ""};
    const std::vector<std::string> help = helpTranscriptLines();
    expected.insert(expected.end(), help.begin(), help.end());
    EXPECT_EQ(result.out, transcript(firstLine(result.out), expected));
    expectFiles(folder.path(), before);
  }
}

TEST(BinaryCommandLineTest, VersionIsOneLineWithoutClearingOrBellAndTouchesNoFile) {
  for (const bool terminal : {false, true}) {
    SCOPED_TRACE(terminal ? "at a terminal" : "into a pipe");
    TempFolder folder;
    const FileSet before = logs223();
    writeFiles(folder.path(), before);
    RunOptions options;
    options.arguments = {"--version"};
    options.terminal = terminal;
    const RunResult result = runVestibar(folder, options);
    EXPECT_EQ(result.exitStatus, 0) << result;
    EXPECT_EQ(result.err, "");
    if (terminal) {
      // One line, ended for the terminal, then its attributes given back as the program ends.
      EXPECT_EQ(result.out.rfind("VESTIBAR 2.00\r", 0), 0u) << result;
      EXPECT_EQ(lineCount(result.out), 1u) << result;
      EXPECT_EQ(result.out.find("\x1b[2J"), std::string::npos) << "no clearing\n" << result;
    } else {
      EXPECT_EQ(result.out, "VESTIBAR 2.00\n");
    }
    EXPECT_EQ(result.out.find('\a'), std::string::npos) << "no bell\n" << result;
    expectFiles(folder.path(), before);
  }
}

TEST(BinaryCommandLineTest, EmptyOrBlankTailsRunTheConversion) {
  const std::vector<std::vector<std::string>> tails = {{}, {""}, {"   "}, {"", ""}, {" ", "  "}};
  for (const auto& tail : tails) {
    SCOPED_TRACE("tail of " + std::to_string(tail.size()) + " words");
    TempFolder folder;
    writeFiles(folder.path(), logs223());
    const RunResult result = runVestibar(folder, tail);
    EXPECT_EQ(result.exitStatus, 0) << result;
    EXPECT_EQ(readFile(folder / "VESTIBAR.DOC"), kDocument223);
  }
}

// ---------------------------------------------------------------------------------------------
// Conversion runs

TEST(BinaryConversionTest, Generation223WritesTheSortedDocumentAndKeepsTheLogs) {
  TempFolder folder;
  writeFiles(folder.path(), logs223());
  const RunResult result = runVestibar(folder);
  EXPECT_EQ(result.exitStatus, 0) << result;
  EXPECT_EQ(result.err, "");
  expectPlainTranscript(result);
  EXPECT_EQ(result.out, transcript(firstLine(result.out), kRunLines223));
  expectFiles(folder.path(), with(logs223(), {{"VESTIBAR.DOC", kDocument223}}));
}

TEST(BinaryConversionTest, Generation300MergesConvertsAndRemovesItsWorkingCopies) {
  TempFolder folder;
  writeFiles(folder.path(), logs300());
  const RunResult result = runVestibar(folder);
  EXPECT_EQ(result.exitStatus, 0) << result;
  EXPECT_EQ(result.err, "");
  expectPlainTranscript(result);
  EXPECT_EQ(result.out, transcript(firstLine(result.out), kRunLines300));
  expectFiles(folder.path(), with(logs300(), {{"VESTIBAR.DOC", kDocument300}}));
}

TEST(BinaryConversionTest, PreviousDocumentWithContentIsBackedUp) {
  TempFolder folder;
  const std::string previous = kHeaderParagraph + "an older run's entries\r\n";
  writeFiles(folder.path(), with(logs223(), {{"VESTIBAR.DOC", previous},
                                             {"VESTIBAR.SIK", "the backup before that"}}));
  const RunResult result = runVestibar(folder);
  EXPECT_EQ(result.exitStatus, 0) << result;
  expectFiles(folder.path(),
              with(logs223(), {{"VESTIBAR.DOC", kDocument223}, {"VESTIBAR.SIK", previous}}));
}

TEST(BinaryConversionTest, EmptyPreviousDocumentLeavesAnOlderBackupAlone) {
  TempFolder folder;
  writeFiles(folder.path(),
             with(logs223(), {{"VESTIBAR.DOC", ""}, {"VESTIBAR.SIK", "an older backup"}}));
  const RunResult result = runVestibar(folder);
  EXPECT_EQ(result.exitStatus, 0) << result;
  expectFiles(folder.path(), with(logs223(), {{"VESTIBAR.DOC", kDocument223},
                                              {"VESTIBAR.SIK", "an older backup"}}));
}

TEST(BinaryConversionTest, EmptyVersion3LogsAreDeletedAndTheRunIsA223Run) {
  TempFolder folder;
  writeFiles(folder.path(),
             with(logs223(), {{"VORNVM.LOG", ""}, {"VORNIN.LOG", ""}, {"VORNOUT.LOG", ""}}));
  const RunResult result = runVestibar(folder);
  EXPECT_EQ(result.exitStatus, 0) << result;
  EXPECT_EQ(result.out, transcript(firstLine(result.out), kRunLines223));
  expectFiles(folder.path(), with(logs223(), {{"VESTIBAR.DOC", kDocument223}}));
}

TEST(BinaryConversionTest, EmptyVersion223LogsBesideVersion3LogsDoNotStopTheRun) {
  TempFolder folder;
  writeFiles(folder.path(), with(logs300(), {{"KESTAL.LOG", ""}, {"VORN.LOG", ""}}));
  const RunResult result = runVestibar(folder);
  EXPECT_EQ(result.exitStatus, 0) << result;
  expectFiles(folder.path(), with(logs300(), {{"VESTIBAR.DOC", kDocument300}}));
}

TEST(BinaryConversionTest, CarriageReturnsInATextSplitTheRecordLineForTheSort) {
  // Text fields pass their bytes through unchanged; the sort and the document assembly read
  // lines that end at a carriage return, so "A\r\rB" makes three lines of one record line: the
  // record part with "A", an empty line, and "B" with the rest of the file-names field.
  LogRecord voice = call(1996, 1, 2, 8, 0, 10, 255, 0);
  voice.fileNames = "A\r\rB";
  TempFolder folder;
  const FileSet logs = {{"KESTAL.LOG", layoutALog({voice})}};
  writeFiles(folder.path(), logs);
  const RunResult result = runVestibar(folder);
  EXPECT_EQ(result.exitStatus, 0) << result;
  const std::string recordPart = std::string("1996-01-02\xFF") + "08:00:00   10.0 " +
                                 std::string(36, ' ') + padded("V-OK \xFF \xFF \xFF", 17);
  const std::string secondLineStart = '\x0B' + std::string(27, ' ');
  const std::string emptyLine = secondLineStart + std::string(50, ' ') + "...\r\n";
  const std::string recordWithA = recordPart + secondLineStart + padded("A", 50) + "...\r\n";
  const std::string restWithB = padded("B", 50) + emptyLine;
  expectFiles(
      folder.path(),
      with(logs, {{"VESTIBAR.DOC", kHeaderParagraph + emptyLine + recordWithA + restWithB}}));
}

// ---------------------------------------------------------------------------------------------
// Missing logs: each is reported with the bell and a pause, which a key press ends.

TEST(BinaryMissingLogTest, NoLogsAtAllGiveTheHeaderAloneAndLeaveNoLogBehind) {
  TempFolder folder;
  const RunResult result = runVestibar(folder);
  EXPECT_EQ(result.exitStatus, 0) << result;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out,
            transcript(firstLine(result.out),
                       {"Can't find KESTAL.LOG...", "\a", kErase, "Can't find VORN.LOG...", "\a",
                        kErase, "Sorting VESTIBAR.DOC...", kErase, "Ready.", "\a"}));
  expectFiles(folder.path(), (FileSet{{"VESTIBAR.DOC", kHeaderParagraph}}));
}

TEST(BinaryMissingLogTest, EmptyVoiceLogIsReportedAndDeleted) {
  TempFolder folder;
  writeFiles(folder.path(), {{"KESTAL.LOG", ""}, {"VORN.LOG", kFaxLog223}});
  const RunResult result = runVestibar(folder);
  EXPECT_EQ(result.exitStatus, 0) << result;
  EXPECT_EQ(result.out,
            transcript(firstLine(result.out),
                       {"Can't find KESTAL.LOG...", "\a", kErase, "Processing VORN.LOG...", kErase,
                        "Sorting VESTIBAR.DOC...", kErase, "Ready.", "\a"}));
  expectFiles(folder.path(),
              (FileSet{{"VORN.LOG", kFaxLog223},
                       {"VESTIBAR.DOC", document({&kBusy, &kNoAnswer, &kReceivedFax})}}));
}

TEST(BinaryMissingLogTest, VoiceMailAloneGivesAnEmptyMergedFaxLog) {
  TempFolder folder;
  writeFiles(folder.path(), {{"VORNVM.LOG", kVoiceMailLog300}});
  const RunResult result = runVestibar(folder);
  EXPECT_EQ(result.exitStatus, 0) << result;
  EXPECT_EQ(result.out,
            transcript(firstLine(result.out),
                       {"Can't find VORNIN.LOG...", "\a", kErase, "Can't find VORNOUT.LOG...", "\a",
                        kErase, "Processing KESTAL.LOG...", kErase, "Processing VORN.LOG...",
                        kErase, "Sorting VESTIBAR.DOC...", kErase, "Ready.", "\a"}));
  expectFiles(folder.path(), (FileSet{{"VORNVM.LOG", kVoiceMailLog300},
                                      {"VESTIBAR.DOC", document({&kVoiceMail})}}));
}

TEST(BinaryMissingLogTest, FaxLogsWithoutVoiceMailReportTheVoiceLogMissing) {
  TempFolder folder;
  writeFiles(folder.path(), {{"VORNIN.LOG", kFaxInLog300}, {"VORNOUT.LOG", kFaxOutLog300}});
  const RunResult result = runVestibar(folder);
  EXPECT_EQ(result.exitStatus, 0) << result;
  EXPECT_EQ(result.out,
            transcript(firstLine(result.out),
                       {"Processing VORNIN.LOG...", kErase, "Processing VORNOUT.LOG...", kErase,
                        "Can't find KESTAL.LOG...", "\a", kErase, "Processing VORN.LOG...", kErase,
                        "Sorting VESTIBAR.DOC...", kErase, "Ready.", "\a"}));
  expectFiles(folder.path(),
              (FileSet{{"VORNIN.LOG", kFaxInLog300},
                       {"VORNOUT.LOG", kFaxOutLog300},
                       {"VESTIBAR.DOC", document({&kSent300, &kReceived300, &kNoCarrier300})}}));
}

// ---------------------------------------------------------------------------------------------
// The keyboard break, during the pause after a missing log.

TEST(BinaryBreakTest, BreakDuringThePauseEndsWith130AndKeepsTheLinesWritten) {
  TempFolder folder;
  writeFiles(folder.path(), {{"KESTAL.LOG", kVoiceLog223}});
  RunOptions options;
  options.interruptAfter = "Can't find VORN.LOG...";
  const RunResult result = runVestibar(folder, options);
  EXPECT_EQ(result.exitStatus, 130) << result;
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(lineCount(result.err), 1u) << "a short message\n" << result;
  EXPECT_EQ(result.out.find("Sorting"), std::string::npos) << result;
  // The document was closed with the voice log's lines in it, unsorted.
  expectFiles(folder.path(),
              (FileSet{{"KESTAL.LOG", kVoiceLog223},
                       {"VESTIBAR.DOC", lines({&kVoiceMessage, &kSentOnVoiceLine})}}));
}

bool sameTerminalSettings(const struct termios& a, const struct termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME] &&
         a.c_cc[VINTR] == b.c_cc[VINTR];
}

struct termios cookedTerminal() {
  struct termios settings = {};
  settings.c_iflag = ICRNL | IXON;
  settings.c_oflag = OPOST | ONLCR;
  settings.c_cflag = CS8 | CREAD | CLOCAL;
  settings.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | IEXTEN;
  settings.c_cc[VINTR] = 3;
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  cfsetispeed(&settings, B38400);
  cfsetospeed(&settings, B38400);
  return settings;
}

TEST(BinaryBreakTest, BreakAtATerminalRestoresItsSettings) {
  TempFolder folder;
  writeFiles(folder.path(), {{"KESTAL.LOG", kVoiceLog223}});
  struct termios before = cookedTerminal();
  struct termios after = {};
  RunOptions options;
  options.terminal = true;
  options.terminalBefore = &before;
  options.terminalAfter = &after;
  options.interruptAfter = "Can't find VORN.LOG...";
  const RunResult result = runVestibar(folder, options);
  EXPECT_EQ(result.exitStatus, 130) << result;
  EXPECT_TRUE(sameTerminalSettings(before, after))
      << "lflag " << std::hex << before.c_lflag << " became " << after.c_lflag;
  EXPECT_NE(result.out.find('\x1b'), std::string::npos) << "a terminal gets control sequences";
}

TEST(BinaryBreakTest, HelpAtATerminalSoundsTheBellOnceAndLeavesItsSettings) {
  TempFolder folder;
  struct termios before = cookedTerminal();
  struct termios after = {};
  RunOptions options;
  options.arguments = {"/?"};
  options.terminal = true;
  options.terminalBefore = &before;
  options.terminalAfter = &after;
  const RunResult result = runVestibar(folder, options);
  EXPECT_EQ(result.exitStatus, 0) << result;
  EXPECT_EQ(countOf(result.out, "\a"), 1u) << result;
  EXPECT_NE(result.out.find(kHelpLines.back()), std::string::npos) << result;
  EXPECT_TRUE(sameTerminalSettings(before, after));
}

// ---------------------------------------------------------------------------------------------
// Fatal failures: one line on standard error naming the file, exit status 1, nothing cleaned up.

TEST(BinaryFailureTest, DamagedLogsAreReportedByFileAndRecord) {
  LogRecord fine = call(1996, 1, 2, 3, 4, 5, 1, 0);
  LogRecord badSpeed = fine;
  badSpeed.speed = 14;  // LayoutB speed codes end at 13
  LogRecord badResult = fine;
  badResult.result = 81;  // result names end at 80
  std::string overflowing = layoutALog({fine});
  overflowing[layout_a::kCountOffset + 1] = '\x80';  // 32768 records
  const std::string cutShort = layoutALog({fine, fine}).substr(0, 16 + 128 + 5);

  struct Case {
    const char* name;
    FileSet logs;
    std::string fileNamed;
    std::string recordNamed;
  };
  const std::vector<Case> cases = {
      {"count over 32767",
       {{"KESTAL.LOG", overflowing}, {"VORN.LOG", kFaxLog223}},
       "KESTAL.LOG",
       ""},
      {"LayoutA log ending inside a record", {{"KESTAL.LOG", cutShort}}, "KESTAL.LOG", "2"},
      {"speed code without a name",
       {{"KESTAL.LOG", kVoiceLog223}, {"VORN.LOG", layoutBLog({fine, badSpeed})}},
       "VORN.LOG",
       "2"},
      {"result code without a name",
       {{"VORNIN.LOG", layoutBLog({badResult})}, {"VORNOUT.LOG", kFaxOutLog300}},
       "VORN.LOG",
       "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    writeFiles(folder.path(), c.logs);
    const RunResult result = runVestibar(folder);
    expectOneLineReportNaming(result, c.fileNamed);
    if (!c.recordNamed.empty()) {
      EXPECT_NE(result.err.find("record " + c.recordNamed), std::string::npos) << result;
    }
    const FileSet after = filesIn(folder.path());
    for (const auto& [name, bytes] : c.logs) {
      EXPECT_EQ(after.at(name), bytes) << name << " is unchanged";
    }
  }
}

TEST(BinaryFailureTest, LinesBeforeADamagedRecordStayInTheDocument) {
  LogRecord badSpeed = call(1996, 1, 2, 3, 4, 5, 1, 0);
  badSpeed.speed = 14;
  const std::string faxLog = layoutBLog(
      {withTexts(call(1995, 12, 31, 23, 59, 0, 1, 34), "", "0211 334455", "IGNORED"), badSpeed});
  TempFolder folder;
  writeFiles(folder.path(), {{"KESTAL.LOG", kVoiceLog223}, {"VORN.LOG", faxLog}});
  const RunResult result = runVestibar(folder);
  expectOneLineReportNaming(result, "VORN.LOG");
  expectFiles(folder.path(),
              (FileSet{{"KESTAL.LOG", kVoiceLog223},
                       {"VORN.LOG", faxLog},
                       {"VESTIBAR.DOC", lines({&kVoiceMessage, &kSentOnVoiceLine, &kBusy})}}));
}

TEST(BinaryFailureTest, Version223LogsBesideVersion3LogsAreNeverOverwritten) {
  const std::vector<FileSet> cases = {
      with(logs300(), {{"VORN.LOG", kFaxLog223}}),
      with(logs300(), {{"KESTAL.LOG", kVoiceLog223}, {"VESTIBAR.DOC", "old document"}}),
      {{"VORNOUT.LOG", kFaxOutLog300}, {"KESTAL.LOG", kVoiceLog223}, {"VORN.LOG", kFaxLog223}},
  };
  for (const FileSet& before : cases) {
    SCOPED_TRACE(::testing::PrintToString(namesOf(before)));
    TempFolder folder;
    writeFiles(folder.path(), before);
    const RunResult result = runVestibar(folder);
    expectOneLineReportNaming(result, before.count("KESTAL.LOG") ? "KESTAL.LOG" : "VORN.LOG");
    expectFiles(folder.path(), before);
  }
}

TEST(BinaryFailureTest, FolderWhereAFileMustBeWrittenIsReportedByName) {
  const std::string previous = kHeaderParagraph + "an older run's entries\r\n";
  struct Case {
    FileSet before;
    std::string folderName;
  };
  const std::vector<Case> cases = {
      {logs223(), "VESTIBAR.DOC"},
      {with(logs223(), {{"VESTIBAR.DOC", previous}}), "VESTIBAR.TMP"},
      {with(logs223(), {{"VESTIBAR.DOC", previous}}), "VESTIBAR.SIK"},
      {with(logs300(), {{"VESTIBAR.DOC", previous}}), "VORN.LOG"},
      {with(logs300(), {{"VESTIBAR.DOC", previous}}), "VESTIBAR.TMP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folderName + " among " + ::testing::PrintToString(namesOf(c.before)));
    TempFolder folder;
    writeFiles(folder.path(), c.before);
    fs::create_directory(folder / c.folderName);
    const RunResult result = runVestibar(folder);
    expectOneLineReportNaming(result, c.folderName);
    const FileSet after = filesIn(folder.path());
    for (const auto& [name, bytes] : c.before) {
      if (name.ends_with(".LOG")) {
        EXPECT_EQ(after.at(name), bytes) << name << " is unchanged";
      }
    }
    if (c.before.count("VESTIBAR.DOC")) {
      const bool survived = after.at("VESTIBAR.DOC") == previous ||
                            (after.count("VESTIBAR.SIK") && after.at("VESTIBAR.SIK") == previous);
      EXPECT_TRUE(survived) << "the previous document survives whole";
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Writes that fail part-way: the run under a limit on the size of the files it writes.

// The record lines the readers write for these logs, before the sort; taken from the readers
// themselves, since these tests are about what survives, not about the decoding.
std::string recordLinesOf(const FileSet& logs) {
  StringSink sink;
  const auto read = [&](const char* name, bool layoutA) {
    const auto found = logs.find(name);
    if (found == logs.end()) return;
    StringSource source(found->second);
    if (layoutA) {
      readLayoutA(source, sink, recordTemplate, name);
    } else {
      readLayoutB(source, sink, recordTemplate, name);
    }
  };
  if (logs.count("VORNVM.LOG") || logs.count("VORNIN.LOG") || logs.count("VORNOUT.LOG")) {
    read("VORNVM.LOG", false);
    read("VORNIN.LOG", false);
    read("VORNOUT.LOG", false);
  } else {
    read("KESTAL.LOG", true);
    read("VORN.LOG", false);
  }
  return sink.bytes();
}

std::vector<std::string> sortedLinesOf(std::string_view text) {
  std::vector<std::string> result;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    result.emplace_back(text.substr(start, end - start));
    start = end == std::string_view::npos ? text.size() : end + 2;
  }
  std::sort(result.begin(), result.end());
  return result;
}

std::vector<LogRecord> manyCalls(int count, int firstYear, std::uint8_t type,
                                 std::string_view fileNamesExtra = "") {
  std::vector<LogRecord> records;
  for (int i = 0; i < count; ++i) {
    LogRecord record = call(static_cast<std::uint16_t>(firstYear + (i * 7) % 5), 1 + i % 12,
                            1 + (i * 5) % 28, (i * 3) % 24, (i * 11) % 60, 30 + i, type, 0);
    record = withAttributes(record, 4, 0, 1);
    record.fileNames =
        "C:\\VORN\\FAX\\F" + std::to_string(1000000 + i) + ".FAX" + std::string(fileNamesExtra);
    record.number = "+49 30 " + std::to_string(5550000 + i);
    records.push_back(record);
  }
  return records;
}

enum class Stage { kBeforeLines, kAfterLines };

struct FaultCase {
  const char* name;
  FileSet logs;
  std::string previousDocument;
  rlim_t limit;
  std::string fileNamed;
  Stage stage;
};

void checkFault(const FaultCase& c) {
  SCOPED_TRACE(c.name);
  TempFolder folder;
  FileSet before = c.logs;
  if (!c.previousDocument.empty()) before["VESTIBAR.DOC"] = c.previousDocument;
  writeFiles(folder.path(), before);
  RunOptions options;
  options.fileSizeLimit = c.limit;
  const RunResult result = runVestibar(folder, options);
  expectOneLineReportNaming(result, c.fileNamed);
  EXPECT_NE(result.err.find("File too large"), std::string::npos) << result;

  const FileSet after = filesIn(folder.path());
  for (const auto& [name, bytes] : c.logs) {
    ASSERT_TRUE(after.count(name)) << name << " is still there";
    EXPECT_TRUE(after.at(name) == bytes) << name << " is unchanged";
  }
  const auto holds = [&](const char* name, const std::string& bytes) {
    return after.count(name) && after.at(name) == bytes;
  };
  if (!c.previousDocument.empty()) {
    EXPECT_TRUE(holds("VESTIBAR.DOC", c.previousDocument) ||
                holds("VESTIBAR.SIK", c.previousDocument))
        << "the previous document survives whole in VESTIBAR.DOC or VESTIBAR.SIK";
  }
  if (c.stage == Stage::kAfterLines) {
    const std::string recordLines = recordLinesOf(c.logs);
    const bool inDocument = holds("VESTIBAR.DOC", recordLines);
    const bool inWorkFile = after.count("VESTIBAR.TMP") &&
                            sortedLinesOf(after.at("VESTIBAR.TMP")) == sortedLinesOf(recordLines);
    EXPECT_TRUE(inDocument || inWorkFile)
        << "the record lines survive whole in VESTIBAR.DOC or VESTIBAR.TMP";
  }
}

// 40 + 40 calls: 80 record lines of 135 bytes, 10800 bytes; the final document is 244 + 80 * 163
// = 13284 bytes.
FileSet faultLogs223(std::string_view fileNamesExtra = "") {
  return {{"KESTAL.LOG", layoutALog(manyCalls(40, 1994, 255))},
          {"VORN.LOG", layoutBLog(manyCalls(40, 1996, 1, fileNamesExtra))}};
}

// 5 voice-mail calls (a 1241-byte working copy) and 20 + 20 faxes (9800 bytes of merged records,
// a merged log of 9816 bytes).
FileSet faultLogs300() {
  return {{"VORNVM.LOG", layoutBLog(manyCalls(5, 1998, 255))},
          {"VORNIN.LOG", layoutBLog(manyCalls(20, 1997, 0))},
          {"VORNOUT.LOG", layoutBLog(manyCalls(20, 1999, 1))}};
}

const std::string kBigPreviousDocument = kHeaderParagraph + std::string(20000, 'p') + "\r\n";
const std::string kSmallPreviousDocument = kHeaderParagraph + "an older run's entries\r\n";

TEST(BinaryFaultTest, FailedBackupCopyKeepsThePreviousDocument) {
  checkFault({"backup copy", faultLogs223(), kBigPreviousDocument, 12000, "VESTIBAR.SIK",
              Stage::kBeforeLines});
}

TEST(BinaryFaultTest, FailedRecordLinesKeepTheBackup) {
  checkFault({"record lines", faultLogs223(), kSmallPreviousDocument, 5000, "VESTIBAR.DOC",
              Stage::kBeforeLines});
}

TEST(BinaryFaultTest, FailedSortKeepsTheRecordLines) {
  // A lone carriage return in the file names ends a line for the sort, which writes each line
  // with CR LF: its output is one byte longer per such record than the document it sorts, so a
  // limit of exactly the document's size stops the sort alone.
  const FileSet logs = faultLogs223(" \rC:\\VORN\\FAX\\X.FAX");
  const std::string recordLines = recordLinesOf(logs);
  checkFault({"sort", logs, kSmallPreviousDocument, recordLines.size(), "VESTIBAR.TMP",
              Stage::kAfterLines});
}

TEST(BinaryFaultTest, FailedFinalDocumentKeepsTheSortedLines) {
  checkFault({"final document", faultLogs223(), kSmallPreviousDocument, 12000, "VESTIBAR.DOC",
              Stage::kAfterLines});
}

TEST(BinaryFaultTest, FailedVersion3MergeKeepsEveryLogAndTheDocument) {
  checkFault({"merge spool", faultLogs300(), kBigPreviousDocument, 5000, "VESTIBAR.TMP",
              Stage::kBeforeLines});
  checkFault({"merged fax log", faultLogs300(), kBigPreviousDocument, 9808, "VORN.LOG",
              Stage::kBeforeLines});
}

// ---------------------------------------------------------------------------------------------
// The sample-log tool

std::uint16_t headerCount(std::string_view log, std::size_t countOffset) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(log[countOffset]) |
                                    static_cast<unsigned char>(log[countOffset + 1]) << 8);
}

// The record paragraphs of a final document, each without its CR LF.
std::vector<std::string> paragraphsOf(std::string_view document) {
  std::vector<std::string> result;
  std::size_t start = kHeaderParagraph.size();
  while (start < document.size()) {
    const std::size_t end = document.find("\r\n", start);
    result.emplace_back(document.substr(start, end - start));
    start = end == std::string_view::npos ? document.size() : end + 2;
  }
  return result;
}

TEST(BinarySampleLogsTest, BadArgumentsShowTheUsageAndWriteNothing) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"logs"},
      {"--generation", "2.24", "logs"},
      {"--generation", "2.23"},
      {"--generation"},
      {"--generation", "2.23", "--fax-in", "3", "logs"},
      {"--generation", "3.00", "--fax", "3", "logs"},
      {"--generation", "2.23", "--voice", "32768", "logs"},
      {"--generation", "2.23", "--voice", "-1", "logs"},
      {"--generation", "2.23", "--voice", "12x", "logs"},
      {"--generation", "3.00", "--fax-in", "20000", "--fax-out", "20000", "logs"},
      {"--generation", "2.23", "--colour", "red", "logs"},
      {"--generation", "2.23", "logs", "more"},
  };
  for (const auto& arguments : cases) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    TempFolder folder;
    const RunResult result = makeSampleLogs(folder.path(), arguments);
    EXPECT_EQ(result.exitStatus, 2) << result;
    EXPECT_NE(result.err.find("usage:"), std::string::npos) << result;
    EXPECT_TRUE(fs::is_empty(folder.path()));
  }
}

TEST(BinarySampleLogsTest, AFolderThatCannotBeMadeIsReportedByName) {
  TempFolder folder;
  writeFile(folder / "plain", "a file, not a folder");
  const RunResult result = makeSampleLogs(folder.path(), {"--generation", "2.23", "plain/logs"});
  EXPECT_EQ(result.exitStatus, 1) << result;
  EXPECT_EQ(lineCount(result.err), 1u) << result;
  EXPECT_NE(result.err.find("plain/logs"), std::string::npos) << result;
}

TEST(BinarySampleLogsTest, DefaultSetsConvertToSortedDocumentsOfEveryCall) {
  struct Case {
    const char* generation;
    std::vector<std::pair<std::string, std::size_t>> logsAndCountOffsets;
  };
  const std::vector<Case> cases = {
      {"2.23", {{"KESTAL.LOG", layout_a::kCountOffset}, {"VORN.LOG", layout_b::kCountOffset}}},
      {"3.00",
       {{"VORNIN.LOG", layout_b::kCountOffset},
        {"VORNOUT.LOG", layout_b::kCountOffset},
        {"VORNVM.LOG", layout_b::kCountOffset}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.generation);
    TempFolder folder;
    const RunResult made = makeSampleLogs(folder.path(), {"--generation", c.generation, "logs"});
    ASSERT_EQ(made.exitStatus, 0) << made;
    const fs::path logs = folder / "logs";
    std::vector<std::string> expectedNames;
    std::size_t calls = 0;
    for (const auto& [name, countOffset] : c.logsAndCountOffsets) {
      expectedNames.push_back(name);
      const std::string log = readFile(logs / name);
      ASSERT_GE(log.size(), 16u) << name;
      EXPECT_GT(headerCount(log, countOffset), 1u) << name << " holds several calls";
      calls += headerCount(log, countOffset);
    }
    const FileSet written = filesIn(logs);
    EXPECT_EQ(namesOf(written), expectedNames);

    const RunResult run = runIn(logs, kVestibar, {});
    EXPECT_EQ(run.exitStatus, 0) << run;
    EXPECT_EQ(run.out.find("Can't find"), std::string::npos) << run;
    const std::string doc = readFile(logs / "VESTIBAR.DOC");
    ASSERT_EQ(doc.substr(0, kHeaderParagraph.size()), kHeaderParagraph);
    const std::vector<std::string> paragraphs = paragraphsOf(doc);
    EXPECT_EQ(paragraphs.size(), calls);
    for (std::size_t i = 1; i < paragraphs.size(); ++i) {
      EXPECT_LE(paragraphs[i - 1].substr(0, 19), paragraphs[i].substr(0, 19))
          << "paragraph " << i << " is in time order";
    }
    // Some calls failed, some were voice calls, some share their start with another call.
    EXPECT_NE(doc.find("-BUSY"), std::string::npos);
    EXPECT_NE(doc.find("V-OK"), std::string::npos);
    std::size_t sameStart = 0;
    for (std::size_t i = 1; i < paragraphs.size(); ++i) {
      if (paragraphs[i - 1].substr(0, 19) == paragraphs[i].substr(0, 19)) ++sameStart;
    }
    EXPECT_GT(sameStart, 0u);
  }
}

TEST(BinarySampleLogsTest, CountsGiveThatManyRecordsTheSameEveryTime) {
  TempFolder folder;
  const std::vector<std::string> arguments = {"--generation", "3.00", "--voice",   "7",
                                              "--fax-in",     "300",  "--fax-out", "0"};
  auto first = arguments;
  first.push_back("first");
  auto second = arguments;
  second.push_back("second");
  auto reseeded = arguments;
  reseeded.insert(reseeded.end(), {"--seed", "5", "reseeded"});
  for (const auto* run : {&first, &second, &reseeded}) {
    const RunResult made = makeSampleLogs(folder.path(), *run);
    ASSERT_EQ(made.exitStatus, 0) << made;
  }
  const FileSet logs = filesIn(folder / "first");
  EXPECT_EQ(logs.at("VORNVM.LOG").size(), 16u + 7 * 245);
  EXPECT_EQ(logs.at("VORNIN.LOG").size(), 16u + 300 * 245);
  EXPECT_EQ(logs.at("VORNOUT.LOG"), encodeLayoutBHeader(0));
  EXPECT_EQ(headerCount(logs.at("VORNIN.LOG"), layout_b::kCountOffset), 300u);
  EXPECT_EQ(filesIn(folder / "second"), logs) << "the same arguments give the same bytes";
  EXPECT_NE(filesIn(folder / "reseeded").at("VORNIN.LOG"), logs.at("VORNIN.LOG"));

  const RunResult run = runIn(folder / "first", kVestibar, {});
  EXPECT_EQ(run.exitStatus, 0) << run;
  const std::vector<std::string> paragraphs = paragraphsOf(readFile(folder / "first/VESTIBAR.DOC"));
  EXPECT_EQ(paragraphs.size(), 307u);
  // Spread over years, so the sort has work to do.
  EXPECT_NE(paragraphs.front().substr(0, 4), paragraphs.back().substr(0, 4));
}

}  // namespace
}  // namespace vestibar
