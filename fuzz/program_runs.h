#pragma once

// The runs of the whole-run fuzz target: the scratch folder they take place in, one run of the
// program in a folder with what stands in its way, and the helper process that forks a child for
// a run that must not touch the fuzzer's own process.

#include <sanitizer/common_interface_defs.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>

#include "fuzz/fuzz_checks.h"
#include "host/console/test_console.h"
#include "host/fatal_error.h"
#include "host/files/change_hook.h"
#include "run/program.h"

namespace vestibar::fuzz {

namespace fs = std::filesystem;

// A run in a child process that dies of a sanitizer report exits with this status, and one that
// dies at a change as asked with the other.
inline constexpr int kChildDied = 86;
inline constexpr int kKilled = 87;

inline const fs::path& baseFolder() {
  // Never destroyed: the exit handler that removes the folder runs after the static objects go.
  static const fs::path* const base = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/vestibar-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) broken("cannot make a temporary folder");
    // Removed when the fuzzer ends normally; a crash leaves the folder of the failing input.
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(baseFolder(), ignored);
    });
    return new fs::path(pattern);
  }();
  return *base;
}

inline void writeFile(const fs::path& path, std::string_view bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file.good()) broken("cannot write " + path.string());
}

inline void freshFolder(const fs::path& folder) {
  std::error_code error;
  fs::remove_all(folder, error);
  if (!fs::create_directory(folder, error)) broken("cannot make " + folder.string());
}

// What stands in a run's way: a keyboard break, a limit on the size of the files it writes, a
// change that fails or that the process does not live to make.
struct Disturbance {
  int breakAtPause = 0;
  int breakAtCheck = 0;
  rlim_t fileSizeLimit = 0;
  int troubleAtChange = 0;
  bool dieAtChange = false;

  bool breaks() const { return breakAtPause != 0 || breakAtCheck != 0; }
  bool any() const { return breaks() || fileSizeLimit != 0 || troubleAtChange != 0; }
  // Runs that would change the fuzzer's own process go to a child.
  bool needsChild() const { return fileSizeLimit != 0 || (troubleAtChange != 0 && dieAtChange); }
};

struct Outcome {
  int status = -1;
  std::string report;
  bool killed = false;
};

// The file layer asks before each change; the run's trouble waits for its change.
inline int changesToTrouble = 0;
inline bool dieAtTrouble = false;

inline void troubleAtChange(Change, const fs::path& path) {
  if (changesToTrouble == 0 || --changesToTrouble != 0) return;
  if (dieAtTrouble) ::_exit(kKilled);
  throw FatalError(path.filename().string() + ": cannot change: Input/output error");
}

inline Outcome runHere(const fs::path& folder, const Disturbance& disturbance) {
  TestConsole console;
  TestKeyboard keyboard(&console);
  if (disturbance.breakAtPause != 0) keyboard.breakDuringPause(disturbance.breakAtPause);
  if (disturbance.breakAtCheck != 0) keyboard.breakAtCheck(disturbance.breakAtCheck);
  std::ostringstream errors;
  Host host{folder, console, keyboard, errors};
  changesToTrouble = disturbance.troubleAtChange;
  dieAtTrouble = disturbance.dieAtChange;
  setChangeHook(disturbance.troubleAtChange != 0 ? troubleAtChange : nullptr);
  const int status = runProgram("", host);
  setChangeHook(nullptr);
  return {status, errors.str()};
}

// Reads or writes all `size` bytes; the fuzzer's own timer signals interrupt the calls.
inline bool readExactly(int descriptor, void* data, std::size_t size) {
  char* at = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t count = ::read(descriptor, at, size);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    at += count;
    size -= static_cast<std::size_t>(count);
  }
  return true;
}

inline bool writeExactly(int descriptor, const void* data, std::size_t size) {
  const char* at = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t count = ::write(descriptor, at, size);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    at += count;
    size -= static_cast<std::size_t>(count);
  }
  return true;
}

inline std::string readToEnd(int descriptor) {
  std::string bytes;
  char buffer[4096];
  for (;;) {
    const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(count));
  }
}

// A file-size limit holds for every file the process writes, so a run under one goes to a child
// process, and so does one that dies at a change: the fuzzer then still writes a failing input
// whole, and lives on. Forking the fuzzer, with all the memory it holds, costs many times the
// run, so a small helper process forked at the start forks each child. A child that crashes
// leaves its report on stderr and the finding to the fuzzer.
class ChildRuns {
 public:
  static ChildRuns& instance() {
    static ChildRuns runs;
    return runs;
  }

  Outcome run(const fs::path& folder, const Disturbance& disturbance) const {
    Request request{disturbance.breakAtPause,
                    disturbance.breakAtCheck,
                    static_cast<std::uint64_t>(disturbance.fileSizeLimit),
                    disturbance.troubleAtChange,
                    disturbance.dieAtChange ? 1 : 0,
                    static_cast<std::uint32_t>(folder.native().size())};
    if (!writeExactly(requests_, &request, sizeof request) ||
        !writeExactly(requests_, folder.native().data(), folder.native().size())) {
      broken("cannot reach the helper process of the limited runs");
    }
    Reply reply;
    Outcome outcome;
    if (!readExactly(replies_, &reply, sizeof reply)) broken("the helper process is gone");
    outcome.report.resize(reply.reportSize);
    if (!readExactly(replies_, outcome.report.data(), reply.reportSize)) {
      broken("the helper process is gone");
    }
    if (reply.signal != 0) {
      broken("the run in a child process ended by signal " + std::to_string(reply.signal));
    }
    if (reply.status == kChildDied) broken("the run in a child process crashed; see above");
    outcome.killed = reply.status == kKilled;
    outcome.status = reply.status;
    return outcome;
  }

 private:
  struct Request {
    std::int32_t breakAtPause;
    std::int32_t breakAtCheck;
    std::uint64_t fileSizeLimit;
    std::int32_t troubleAtChange;
    std::int32_t dieAtChange;
    std::uint32_t folderSize;
  };
  struct Reply {
    std::int32_t status;
    std::int32_t signal;
    std::uint32_t reportSize;
  };

  ChildRuns() {
    int requests[2];
    int replies[2];
    if (::pipe(requests) != 0 || ::pipe(replies) != 0) broken("cannot make a pipe");
    const pid_t helper = ::fork();
    if (helper < 0) broken("cannot fork");
    if (helper == 0) {
      ::close(requests[1]);
      ::close(replies[0]);
      serve(requests[0], replies[1]);
    }
    ::close(requests[0]);
    ::close(replies[1]);
    requests_ = requests[1];
    replies_ = replies[0];
  }

  // Ends when the fuzzer does, which closes the requests.
  [[noreturn]] static void serve(int requests, int replies) {
    __sanitizer_set_death_callback([] { ::_exit(kChildDied); });
    std::signal(SIGABRT, SIG_DFL);
    // A write beyond the limit then fails, as on a full disk, instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    for (Request request; readExactly(requests, &request, sizeof request);) {
      std::string folder(request.folderSize, '\0');
      if (!readExactly(requests, folder.data(), folder.size())) break;
      int report[2];
      if (::pipe(report) != 0) ::_exit(kChildDied);
      const pid_t child = ::fork();
      if (child < 0) ::_exit(kChildDied);
      if (child == 0) {
        ::close(report[0]);
        if (request.fileSizeLimit != 0) {
          struct rlimit limit;
          ::getrlimit(RLIMIT_FSIZE, &limit);
          limit.rlim_cur = static_cast<rlim_t>(request.fileSizeLimit);
          if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(kChildDied);
        }
        Disturbance disturbance;
        disturbance.breakAtPause = request.breakAtPause;
        disturbance.breakAtCheck = request.breakAtCheck;
        disturbance.troubleAtChange = request.troubleAtChange;
        disturbance.dieAtChange = request.dieAtChange != 0;
        const Outcome outcome = runHere(folder, disturbance);
        if (!writeExactly(report[1], outcome.report.data(), outcome.report.size())) {
          ::_exit(kChildDied);
        }
        ::_exit(outcome.status);
      }
      ::close(report[1]);
      const std::string bytes = readToEnd(report[0]);
      ::close(report[0]);
      int status = 0;
      pid_t waited;
      do {
        waited = ::waitpid(child, &status, 0);
      } while (waited < 0 && errno == EINTR);
      Reply reply{kChildDied, 0, static_cast<std::uint32_t>(bytes.size())};
      if (waited == child && WIFEXITED(status)) reply.status = WEXITSTATUS(status);
      if (waited == child && WIFSIGNALED(status)) reply.signal = WTERMSIG(status);
      if (!writeExactly(replies, &reply, sizeof reply) ||
          !writeExactly(replies, bytes.data(), bytes.size())) {
        break;
      }
    }
    ::_exit(0);
  }

  int requests_ = -1;
  int replies_ = -1;
};

inline Outcome runOnce(const fs::path& folder, const Disturbance& disturbance) {
  if (disturbance.needsChild()) return ChildRuns::instance().run(folder, disturbance);
  return runHere(folder, disturbance);
}

}  // namespace vestibar::fuzz
