#include "binary_harness.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "host/system_file.h"
#include "run/start_up.h"

namespace vestibar::binary_test {

const char* const kVestibar = VESTIBAR_BINARY;
const char* const kView = VESTIBAR_VIEW_BINARY;
const char* const kMakeSampleLogs = VESTIBAR_SAMPLE_LOGS_BINARY;

// ---------------------------------------------------------------------------------------------
// Folders and files

TempFolder::TempFolder() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                        "/vestibar-binary-test-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "cannot make a temporary folder: " << std::strerror(errno);
  }
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

void writeFile(const fs::path& path, std::string_view bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(file.good()) << "cannot write " << path;
}

std::string readFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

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

namespace {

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

}  // namespace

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

std::ostream& operator<<(std::ostream& stream, const RunResult& result) {
  // A whole document on standard output would drown the report: its start is enough.
  constexpr std::size_t kShown = 2000;
  stream << "exit " << result.exitStatus << ", signal " << result.signal
         << (result.timedOut ? ", timed out" : "") << "\nstdout:\n"
         << std::string_view(result.out).substr(0, kShown);
  if (result.out.size() > kShown) stream << "... (" << result.out.size() - kShown << " bytes more)";
  return stream << "\nstderr:\n" << result.err;
}

namespace {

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

}  // namespace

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
    if (!options.standardInput.empty()) {
      const int file = ::open(options.standardInput.c_str(), O_RDONLY | O_CLOEXEC);
      if (file < 0 || ::dup2(file, STDIN_FILENO) < 0) failInChild("open the standard input");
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
    if (options.closedInputAndOutput) {
      ::close(STDIN_FILENO);
      ::close(STDOUT_FILENO);
    }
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
  struct rusage usage = {};
  bool exited = false;
  while (!exited) {
    struct pollfd watched[2];
    nfds_t count = 0;
    if (outOpen) watched[count++] = {out, POLLIN, 0};
    if (errOpen) watched[count++] = {err, POLLIN, 0};
    if (count == 0) {
      // Both outputs have ended: the program is ending.
      if (::wait4(child, &status, 0, &usage) == child) break;
    }
    ::poll(watched, count, 100);
    if (outOpen) outOpen = readSome(out, result.out);
    if (errOpen) errOpen = readSome(err, result.err);

    if (!options.interruptAfter.empty()) {
      if (!interrupted && result.out.find(options.interruptAfter) != std::string::npos) {
        ::kill(child, SIGINT);
        interrupted = true;
      }
    } else if (options.pressKeyAtPauses && options.standardInput.empty()) {
      for (const std::size_t pauses = countOf(result.out, "Can't find "); keysPressed < pauses;
           ++keysPressed) {
        writeAll(keys, "k");
      }
    }

    if (::wait4(child, &status, WNOHANG, &usage) == child) exited = true;
    if (!exited && std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ::wait4(child, &status, 0, &usage);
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
  result.peakMemoryKilobytes = usage.ru_maxrss;
  return result;
}

RunResult runVestibar(const TempFolder& folder, RunOptions options) {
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

const std::vector<std::string> kHelpLines(std::begin(kHelpText), std::end(kHelpText));

std::string firstLine(std::string_view text) {
  return std::string(text.substr(0, text.find('\n')));
}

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
                    std::string identifier) {
  record.fileNames = std::move(fileNames);
  record.number = std::move(number);
  record.identifier = std::move(identifier);
  return record;
}

std::string layoutALog(const std::vector<LogRecord>& records) { return encodeLayoutALog(records); }

std::string layoutBLog(const std::vector<LogRecord>& records, char unusedFill) {
  return encodeLayoutBLog(records, unusedFill);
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

const std::vector<std::string> kRunLines223 = {"Processing KESTAL.LOG...", "Processing VORN.LOG...",
                                               "Sorting VESTIBAR.DOC...", "Ready.", "\a"};

const std::vector<std::string> kRunLines300 = {"Processing VORNIN.LOG...",
                                               "Processing VORNOUT.LOG...",
                                               "Processing KESTAL.LOG...",
                                               "Processing VORN.LOG...",
                                               "Sorting VESTIBAR.DOC...",
                                               "Ready.",
                                               "\a"};

std::string markOfTheDocument(const fs::path& folder) {
  return "VESTIBAR.RUN: a vestibar run began to change these files and did not finish\r\n"
         "VESTIBAR.DOC " +
         factsOf(folder / "VESTIBAR.DOC").identity + "\r\n";
}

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

}  // namespace vestibar::binary_test
