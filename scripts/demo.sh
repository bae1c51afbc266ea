#!/usr/bin/env bash
# Builds VESTIBAR, writes sample logs of both generations into sample/2.23 and sample/3.00 (fresh
# each time), runs the program in each folder and shows each resulting VESTIBAR.DOC.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

scripts/install-deps.sh
cmake -S . -B build/demo -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build/demo -j "$(nproc)" --target vestibar vestibar-view vestibar-sample-logs

for generation in 2.23 3.00; do
  folder="sample/$generation"
  rm -rf "$folder"
  build/demo/vestibar-sample-logs --generation "$generation" "$folder"
  echo
  echo "=== vestibar in $folder (logs: $(cd "$folder" && echo *.LOG))"
  # The program reads no keyboard input in a run whose logs are all there; stdin is closed to it
  # so that a run without a terminal (CI) never waits.
  (cd "$folder" && "$root/build/demo/vestibar" </dev/null)
  echo
  echo "=== $folder/VESTIBAR.DOC"
  scripts/show_document.sh "$folder/VESTIBAR.DOC"
done
