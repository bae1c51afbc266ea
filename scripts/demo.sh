#!/usr/bin/env bash
# A first look at VESTIBAR: installs what building the programs needs and this machine lacks
# (scripts/install-deps.sh --demo), builds vestibar, vestibar-view and vestibar-sample-logs into
# build/demo, writes sample logs of both generations into sample/2.23 and sample/3.00 (fresh each
# time), converts each folder and shows its VESTIBAR.DOC, and ends by saying where the programs
# are. VESTIBAR_JOBS sets how many jobs build at once (all processors by default).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build="$root/build/demo"
jobs=${VESTIBAR_JOBS:-$(nproc)}

scripts/install-deps.sh --demo

echo "=== Building vestibar, vestibar-view and vestibar-sample-logs in build/demo"
mkdir -p "$build"
# The compiler's lines go into a log, shown only where the build fails.
log="$build/build.log"
if ! { cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF &&
  cmake --build "$build" -j "$jobs" --target vestibar vestibar-view vestibar-sample-logs; } \
  >"$log" 2>&1; then
  tail -n 40 "$log" >&2
  echo "demo: the build failed; build/demo/build.log holds all it wrote" >&2
  exit 1
fi

for generation in 2.23 3.00; do
  folder="sample/$generation"
  rm -rf "$folder"
  "$build/vestibar-sample-logs" --generation "$generation" "$folder"
  echo
  echo "=== vestibar in $folder (logs: $(cd "$folder" && echo *.LOG))"
  # On a terminal the converter clears the screen, as the DOS program did, which would wipe what
  # the demo showed before; through a pipe it writes its plain transcript. It reads no key in a
  # run whose logs are all there, and standard input is empty, so that it never waits.
  (cd "$folder" && "$build/vestibar" </dev/null | cat)
  echo
  echo "=== $folder/VESTIBAR.DOC, as vestibar-view shows it"
  "$build/vestibar-view" "$folder/VESTIBAR.DOC"
done

echo
echo "The programs are in $build: vestibar, vestibar-view, vestibar-sample-logs."
echo "This puts them on the PATH of this shell:  export PATH=\"$build:\$PATH\""
