/*
 * Runs the built programs as child processes in temporary folders and compares what they leave
 * there with what a test expects. A test writes a FileSet into a TempFolder, starts a program
 * through runIn or one of its short forms, then checks the RunResult and the folder's files. runIn
 * prepares pipes or a terminal, forks, applies the RunOptions in the child in a fixed order, and
 * in the parent collects both outputs while it presses keys, interrupts or times the program out.
 * A step that fails in the child before the program starts shows up as exit status 127 with a
 * message.
 */
#include "binary_harness.h"

#include <fcntl.h>
#include <grp.h>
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

namespace vestibar::binary_test {

// The paths come from the build as macros. They should be absolute: runIn changes the folder
// before execv, which resolves a relative path there and does not search PATH.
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

// The error_code overload reports a failed removal instead of throwing, which a destructor must
// not do.
TempFolder::~TempFolder() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

void writeFile(const fs::path& path, std::string_view bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(file.good()) << "cannot write " << path;
}

// A file that is missing or cannot be opened reads as empty, so an empty result does not prove
// that the file exists.
std::string readFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Looks one level deep: what a subfolder contains is not compared. The map sorts the names, so the
// order of the directory listing does not matter.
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
  // Shows up to 40 bytes before the difference and 100 in all: a difference at offset 100 shows
  // bytes 60 to 159.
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
  // Contents are compared only for files present on both sides; the comparison of names has
  // already reported a missing or extra one.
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
  // The outputs are non-blocking, so EAGAIN means nothing to read yet, not the end. A count of 0
  // is the end.
  return count < 0 && (errno == EINTR || errno == EAGAIN);
}

// Reads what is left once the program has ended.
void drain(int descriptor, std::string& into) {
  char buffer[4096];
  for (;;) {
    const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    // EAGAIN ends the loop too, so a process that still holds the other side open cannot make this
    // wait.
    if (count <= 0) return;
    into.append(buffer, static_cast<std::size_t>(count));
  }
}

[[noreturn]] void failInChild(const char* what) {
  const std::string message = std::string("cannot ") + what + ": " + std::strerror(errno) + "\n";
  writeAll(STDERR_FILENO, message);
  // _exit skips the exit handlers and the buffered output that the child copied from the test
  // process at the fork.
  _exit(127);
}

}  // namespace

RunResult runIn(const fs::path& folder, const char* program, const RunOptions& options) {
  RunResult result;
  int input[2];
  int output[2];
  int errors[2];
  // Close-on-exec keeps spare pipe ends out of the program; dup2 clears the flag on the three
  // copies it is meant to have. A program holding the write end of its own input would never see
  // that input end.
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
    // The slave takes the places of the child's ends and the master those of the parent's, so the
    // code below serves both cases. Standard error stays a pipe.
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
    // Opened before the change of user and folder, so a relative path counts from the tests' own
    // folder and the tests' rights apply.
    if (!options.standardInput.empty()) {
      const int file = ::open(options.standardInput.c_str(), O_RDONLY | O_CLOEXEC);
      if (file < 0 || ::dup2(file, STDIN_FILENO) < 0) failInChild("open the standard input");
    }
    // Ignored signals and the signal mask survive execv. Without this reset, tests started with
    // SIGINT ignored or blocked would hand that on, and interruptAfter would have no effect.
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
    // The limit already holds during execv, so it must leave room to load the program itself.
    if (options.memoryLimit) {
      const struct rlimit limit = {*options.memoryLimit, *options.memoryLimit};
      if (::setrlimit(RLIMIT_AS, &limit) != 0) failInChild("limit the memory");
    }
    // Groups go first and the user last, because after setuid the process may no longer change its
    // groups.
    if (options.unprivileged && ::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kUnprivilegedUser) != 0 ||
         ::setuid(kUnprivilegedUser) != 0)) {
      failInChild("become the unprivileged user");
    }
    // The unprivileged user must be able to enter the folder: mkdtemp makes it for its owner
    // alone, so a test has to open it up first.
    if (::chdir(folder.c_str()) != 0) failInChild("enter the folder");
    if (options.closedInputAndOutput) {
      ::close(STDIN_FILENO);
      ::close(STDOUT_FILENO);
    }
    ::execv(program, argv.data());
    failInChild("start the program");
  }

  // The output pipe ends only when its last writer is closed, the parent's copy included. The
  // terminal's slave stays open for tcgetattr below, so the master reports no end while the
  // program runs, and the loop stops when the child exits.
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

    // Searches all the output so far, so a text split over two reads is still found. The signal is
    // sent once.
    if (!options.interruptAfter.empty()) {
      if (!interrupted && result.out.find(options.interruptAfter) != std::string::npos) {
        ::kill(child, SIGINT);
        interrupted = true;
      }
    } else if (options.pressKeyAtPauses && options.standardInput.empty()) {
      // Presses only the keys still owed: with two pauses shown and one key pressed, one more
      // follows.
      for (const std::size_t pauses = countOf(result.out, "Can't find "); keysPressed < pauses;
           ++keysPressed) {
        writeAll(keys, "k");
      }
    }

    if (::wait4(child, &status, WNOHANG, &usage) == child) exited = true;
    if (!exited && std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ::wait4(child, &status, 0, &usage);
      // A killed program also has signal SIGKILL and keeps exit status -1.
      result.timedOut = true;
      exited = true;
    }
  }
  // What the program wrote before it ended.
  if (outOpen) drain(out, result.out);
  // Each turn reads at most 4096 bytes from an output, so more can be waiting when the exit is
  // noticed.
  if (errOpen) drain(err, result.err);
  if (options.terminal) {
    // Must come before the slave is closed; it shows whether the program restored the settings.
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

}  // namespace vestibar::binary_test
