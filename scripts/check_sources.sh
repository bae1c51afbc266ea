#!/usr/bin/env bash
# The checks of the sources that need no test run: every planted fault still fits the code
# (scripts/planted_faults.py --check), and clang-tidy (the checks of .clang-tidy) finds nothing in
# the programs' own sources, as the build in BUILD compiles them. With --windows, BUILD is the
# MinGW-w64 cross-build, and clang-tidy reads its sources as that compiler does, for Windows.
#   scripts/check_sources.sh BUILD              BUILD: a configured, built build with
#   scripts/check_sources.sh --windows BUILD    compile_commands.json
set -uo pipefail
cd "$(dirname "$0")/.."
windows=false
if [ "${1:-}" = --windows ]; then
  windows=true
  shift
fi
build=${1:?usage: scripts/check_sources.sh [--windows] BUILD}
status=0

$windows || python3 scripts/planted_faults.py --check || status=1

if [ ! -f "$build/compile_commands.json" ]; then
  echo "check_sources: $build has no compile_commands.json (CMAKE_EXPORT_COMPILE_COMMANDS=ON)" >&2
  exit 1
fi
# The programs' sources: not the tests, the test doubles or the model disk of the power-loss tests.
mapfile -t sources < <(python3 -c '
import json, os, sys
for entry in json.load(open(sys.argv[1])):
    path = os.path.relpath(entry["file"])
    name = os.path.basename(path)
    if path.startswith("src/") and not name.endswith(("_test.cpp", "_model.cpp")) \
            and not name.startswith("test_"):
        print(path)' "$build/compile_commands.json" | sort -u)
# For Windows: clang's target, and the cross-compiler's own C++ library headers, which clang does
# not look for under the name Debian gives that compiler.
tidy_args=()
if $windows; then
  compiler=$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))[0]["command"].split()[0])' \
    "$build/compile_commands.json")
  tidy_args=(--extra-arg=--target=x86_64-w64-mingw32 --extra-arg=-nostdinc++)
  while read -r folder; do
    tidy_args+=("--extra-arg=-isystem$folder")
  done < <("$compiler" -E -x c++ -v /dev/null 2>&1 | sed -n 's|^ \(/.*/c++[^ ]*\)$|\1|p')
fi
echo "clang-tidy on ${#sources[@]} sources$($windows && echo " of the Windows build")"
findings=$(printf '%s\n' "${sources[@]}" |
  xargs -P "${VESTIBAR_JOBS:-$(nproc)}" -n 4 clang-tidy -p "$build" --quiet "${tidy_args[@]}" 2>/dev/null |
  grep -E '(warning|error): ' | sort -u)
if [ -n "$findings" ]; then
  echo "$findings"
  echo "clang-tidy: $(wc -l <<<"$findings") findings; mend them, or say beside a NOLINT why not"
  status=1
fi
exit "$status"
