#!/usr/bin/env bash
# The checks of the sources that need no test run: every planted fault still fits the code
# (scripts/planted_faults.py --check), and clang-tidy (the checks of .clang-tidy) finds nothing in
# the programs' own sources, as the build in BUILD compiles them.
#   scripts/check_sources.sh BUILD    BUILD: a configured build with compile_commands.json
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: scripts/check_sources.sh BUILD}
status=0

python3 scripts/planted_faults.py --check || status=1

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
echo "clang-tidy on ${#sources[@]} sources"
findings=$(printf '%s\n' "${sources[@]}" |
  xargs -P "${VESTIBAR_JOBS:-$(nproc)}" -n 4 clang-tidy -p "$build" --quiet 2>/dev/null |
  grep -E '(warning|error): ' | sort -u)
if [ -n "$findings" ]; then
  echo "$findings"
  echo "clang-tidy: $(wc -l <<<"$findings") findings; mend them, or say beside a NOLINT why not"
  status=1
fi
exit "$status"
