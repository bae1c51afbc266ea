#!/usr/bin/env bash
# Shows VESTIBAR.DOC documents readably on a UTF-8 terminal: vestibar-view turns each line of a
# paragraph into a line of its own, the byte 0xFF into a blank and code page 437 into UTF-8.
# vestibar-view is built into build/demo first (quietly, and only what changed).
# usage: scripts/show_document.sh [--csv] FILE...
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

if [ $# -eq 0 ]; then
  echo "usage: $0 [--csv] FILE..." >&2
  exit 2
fi

build="$root/build/demo"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target vestibar-view >/dev/null
exec "$build/vestibar-view" "$@"
