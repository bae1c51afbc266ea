#!/usr/bin/env bash
# Builds VESTIBAR and runs every test in four passes, each in a build folder of its own:
#   the warnings-as-errors build   RelWithDebInfo, -Werror
#   the Release build              optimised, -Werror (the optimiser finds warnings of its own)
#   the sanitizer build            Debug, -Werror, AddressSanitizer and UndefinedBehaviorSanitizer
#   the Windows build              the MinGW-w64 cross-build, -Werror, its portable tests under
#                                  Wine; then the Windows programs against the Release build's,
#                                  file for file, the console under Wine in a terminal, and the
#                                  zip of two builds, byte for byte
# with the checks of the sources after the first (scripts/check_sources.sh: the planted faults
# fit the code, clang-tidy finds nothing), then makes the Debian package and checks it
# (scripts/check_package.sh).
# It stops at the first step that fails. Its last line sums up the steps, for example
#   all N tests passed in the warnings-as-errors, the Release and the sanitizer builds, M in the
#   Windows build, and the Debian package passed its checks
# (one line) or names the step that failed and how; the exit status is then 1. VESTIBAR_JOBS sets
# how many jobs build and test at once (all processors by default).
set -uo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --package || exit 1
jobs=${VESTIBAR_JOBS:-$(nproc)}

names=()
counts=()
ctest_options=()

# The passes done so far in words: "the X build", "the X and the Y builds", "the X, the Y and
# the Z builds".
done_passes() {
  case ${#names[@]} in
    1) echo "the ${names[0]} build" ;;
    2) echo "the ${names[0]} and the ${names[1]} builds" ;;
    3) echo "the ${names[0]}, the ${names[1]} and the ${names[2]} builds" ;;
    4) echo "the ${names[0]}, the ${names[1]}, the ${names[2]} and the ${names[3]} builds" ;;
  esac
}

# Ends the script with the summary line of a failed pass.
fail() {
  local passed=""
  if [ ${#names[@]} -gt 0 ]; then
    passed=" (before it, all tests passed in $(done_passes))"
  fi
  echo
  echo "FAILED: $1$passed"
  exit 1
}

# run_pass NAME FOLDER [CMAKE OPTIONS...]: configures, builds and tests one pass.
run_pass() {
  local name=$1 folder=$2
  shift 2
  echo
  echo "=== the $name build, in $folder"
  cmake -S . -B "$folder" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DBUILD_TESTING=ON "$@" ||
    fail "the $name build could not be configured"
  cmake --build "$folder" -j "$jobs" || fail "the $name build did not build"
  local log="$folder/test-summary.log"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$folder" --output-on-failure -j "$jobs" "${ctest_options[@]}" 2>&1 |
    tee "$log"
  local status=${PIPESTATUS[0]}
  local total failed
  total=$(sed -n 's/.* tests failed out of \([0-9][0-9]*\).*/\1/p' "$log" | tail -n 1)
  failed=$(sed -n 's/.*, \([0-9][0-9]*\) tests failed out of .*/\1/p' "$log" | tail -n 1)
  if [ "$status" -ne 0 ] || [ -z "$total" ] || [ "$total" -eq 0 ]; then
    fail "${failed:-some} of ${total:-the} tests failed in the $name build"
  fi
  names+=("$name")
  counts+=("$total")
}

# The Windows programs and their tests run under Wine, in a session of their own that ends with
# the script.
windows_pass() {
  # shellcheck source=scripts/wine_session.sh
  source scripts/wine_session.sh
  trap wine_stop EXIT
  wine_start || fail "Wine could not be started for the Windows build"
  # Under a heavy load Wine's own loader sometimes fails as a program ends (see
  # scripts/compare_windows.sh); a test that fails is run once more, and ctest names it.
  ctest_options=(--repeat until-pass:2)
  run_pass Windows build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=Release -DVESTIBAR_WINE="$VESTIBAR_WINE" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
  echo
  echo "=== the Windows build's sources: clang-tidy finds nothing there either"
  scripts/check_sources.sh --windows build/windows || fail "clang-tidy found something in them"
  echo
  echo "=== the Windows programs against the Release build's"
  scripts/compare_windows.sh build/release-check build/windows ||
    fail "the Windows programs left other files than the Release build's"
  echo
  echo "=== the Windows console under Wine in a terminal"
  if ! scripts/console_windows.sh build/windows; then
    echo "=== the Windows console once more, in case Wine itself failed"
    scripts/console_windows.sh build/windows || fail "the Windows console test failed"
  fi
  echo
  echo "=== the Windows download, made of two builds"
  scripts/check_windows_zip.sh build/windows || fail "the Windows zip is not the same from two builds"
}

run_pass warnings-as-errors build/check -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
echo
echo "=== the sources: the planted faults fit the code, and clang-tidy finds nothing"
scripts/check_sources.sh build/check || fail "the checks of the sources found something"
# The demo's test makes a build of its own: the first pass runs it, the others skip it.
run_pass Release build/release-check -DCMAKE_BUILD_TYPE=Release -DVESTIBAR_DEMO_TEST=OFF
run_pass sanitizer build/sanitize -DCMAKE_BUILD_TYPE=Debug -DVESTIBAR_SANITIZE=ON \
  -DVESTIBAR_DEMO_TEST=OFF
windows_pass

echo
echo "=== the Debian package, in build/package"
scripts/package.sh --deb-only || fail "the Debian package could not be made"
scripts/check_package.sh || fail "the Debian package failed its checks"

echo
if [ "${counts[0]}" = "${counts[1]}" ] && [ "${counts[1]}" = "${counts[2]}" ]; then
  echo "all ${counts[0]} tests passed in the ${names[0]}, the ${names[1]} and the ${names[2]}" \
    "builds, ${counts[3]} in the ${names[3]} build, and the Debian package passed its checks"
else
  echo "all tests passed: ${counts[0]} in the ${names[0]}, ${counts[1]} in the ${names[1]}," \
    "${counts[2]} in the ${names[2]} and ${counts[3]} in the ${names[3]} build, and the Debian" \
    "package passed its checks"
fi
