#!/usr/bin/env bash
# Benchmark (never a test): vestibar-view's page and spreadsheet of the largest document, 65534
# calls (32767 in each log), for each generation: the page's size, the median time of 5 runs of
# a release vestibar-view to make the page and the workbook, and the median of 5 loads of the
# page in headless chromium (after one that warms it up). Ends with the line
#   view-page size=NMB make=S xlsx=S load=S layout=S
# the largest figures of the two generations. Targets: size < 25 MB, load and layout < 2 s.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

scripts/install-deps.sh >&2
build="$root/build/bench-view"
mkdir -p "$build"
if ! { cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVESTIBAR_SANITIZE=OFF \
  -DBUILD_TESTING=OFF && cmake --build "$build" -j 8 --target vestibar vestibar-view vestibar-sample-logs; } \
  >"$build/build.log" 2>&1; then
  cat "$build/build.log" >&2
  exit 1
fi
python=/usr/bin/python3
[ -x "$python" ] || python=python3

work="$build/work"
rm -rf "$work"
mkdir -p "$work"
"$build/vestibar-sample-logs" --generation 2.23 --voice 32767 --fax 32767 "$work/2.23" >/dev/null
"$build/vestibar-sample-logs" --generation 3.00 --voice 32767 --fax-in 16384 --fax-out 16383 \
  "$work/3.00" >/dev/null

# median_seconds COMMAND...: the median wall time of 5 runs.
median_seconds() {
  local times=()
  for _ in 1 2 3 4 5; do
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null
    end=$(date +%s.%N)
    times+=("$(echo "$end - $start" | bc -l)")
  done
  printf '%s\n' "${times[@]}" | sort -g | sed -n 3p
}

largest() { printf '%s\n' "$@" | sort -g | tail -n 1; }

printf '%-10s %8s %8s %10s %8s %8s %8s\n' generation calls "size MB" "make s" "xlsx s" \
  "load s" "layout s"
sizes=() makes=() xlsxs=() loads=() layouts=()
for generation in 2.23 3.00; do
  folder="$work/$generation"
  (cd "$folder" && "$build/vestibar" </dev/null >/dev/null)
  page="$folder/calls.html"
  make=$(median_seconds "$build/vestibar-view" --html -o "$page" "$folder/VESTIBAR.DOC")
  xlsx=$(median_seconds "$build/vestibar-view" --xlsx -o "$folder/calls.xlsx" "$folder/VESTIBAR.DOC")
  size=$(echo "scale=2; $(stat -c %s "$page") / 1048576" | bc -l)
  read -r load layout _ rows < <("$python" bench/view_page_load.py "$page" 5 | tr '=' ' ' |
    awk '{print $2, $4, $6, $8}')
  printf '%-10s %8s %8s %10.2f %8.2f %8s %8s\n' "$generation" "$rows" "$size" "$make" "$xlsx" \
    "$load" "$layout"
  sizes+=("$size") makes+=("$make") xlsxs+=("$xlsx") loads+=("$load") layouts+=("$layout")
done
printf 'view-page size=%sMB make=%.2f xlsx=%.2f load=%s layout=%s\n' "$(largest "${sizes[@]}")" \
  "$(largest "${makes[@]}")" "$(largest "${xlsxs[@]}")" "$(largest "${loads[@]}")" \
  "$(largest "${layouts[@]}")"
