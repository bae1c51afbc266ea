#pragma once

// Test support for runs whose user or file-creation mask must be their own, on POSIX systems:
// the tests run as root in CI, and root passes every permission check, so a run of an
// unprivileged user is made in a child process that drops to uid 65534.

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "run/run_fixture.h"

namespace vestibar::testing {

struct RunOutcome {
  int status = -1;
  std::string errors;
};

inline constexpr uid_t kNobody = 65534;

// Gives the folder and what it holds to the unprivileged user.
inline void giveToNobody(const TempFolder& folder) {
  EXPECT_EQ(::chown(folder.path().c_str(), kNobody, kNobody), 0);
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    EXPECT_EQ(::lchown(entry.path().c_str(), kNobody, kNobody), 0);
  }
}

// Who runs the program: the test's own user; an unprivileged user in a folder of that user's
// own; root in a folder that belongs to the unprivileged user, or in one of root's that others may
// write (both only where the tests run as root); or the unprivileged user where the test has given
// each file its owner.
enum class As {
  kSelf,
  kUnprivileged,
  kRootInAnotherUsersFolder,
  kRootWhereOthersWrite,
  kUnprivilegedAsTheFilesAre
};

// Whether the test must run as root to show what it shows.
inline bool needsRoot(As as) {
  return as == As::kRootInAnotherUsersFolder || as == As::kRootWhereOthersWrite;
}

// Runs the program in the folder, as `as` says (root passes every permission check, so the
// unprivileged user is dropped to where the tests run as root), in a child process where the user
// or the mask must be its own. A keyboard break comes at the `breakAt`-th check where it is not 0.
inline RunOutcome runAs(const TempFolder& folder, As as, std::optional<mode_t> mask,
                        int breakAt = 0) {
  if (as == As::kRootInAnotherUsersFolder || as == As::kUnprivileged) giveToNobody(folder);
  const bool unprivileged = as == As::kUnprivileged || as == As::kUnprivilegedAsTheFilesAre;
  if (!unprivileged && !mask) {
    ProgramRun run;
    run.keyboard.breakAtCheck(breakAt);
    run.run(folder);
    return {run.status, run.errors.str()};
  }
  const bool dropping = unprivileged && ::geteuid() == 0;
  int report[2];
  EXPECT_EQ(::pipe(report), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(report[0]);
    if (mask) ::umask(*mask);
    if (dropping &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
      ::_exit(99);
    }
    ProgramRun run;
    run.keyboard.breakAtCheck(breakAt);
    run.run(folder);
    const std::string errors = run.errors.str();
    if (::write(report[1], errors.data(), errors.size()) < 0) ::_exit(98);
    ::_exit(run.status);
  }
  ::close(report[1]);
  RunOutcome outcome;
  char buffer[4096];
  for (ssize_t count; (count = ::read(report[0], buffer, sizeof buffer)) > 0;) {
    outcome.errors.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(report[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

}  // namespace vestibar::testing
