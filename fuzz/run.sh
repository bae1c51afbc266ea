#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (address and undefined-behaviour sanitizers), replays
# every kept regression input, then fuzzes each target for its share of the time.
#   fuzz/run.sh [SECONDS_TOTAL]     default 60, shared evenly by the targets
# A finding (crash, sanitizer report, leak, timeout, out of memory) is saved under
# fuzz/regressions/<target>/ so that it is replayed from then on, and the script fails.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
total=${1:-60}
targets=(read_layout_a_fuzz read_layout_b_fuzz conversion_run_fuzz view_document_fuzz)

scripts/install-deps.sh --fuzz >&2

build="$root/build/fuzz"
mkdir -p "$build/objects" "$build/plain"
cxx=${CXX_FUZZ:-clang++}
common=(-std=c++20 -g -O1 -fno-omit-frame-pointer -I"$root/src" -I"$root")
instrumented=("${common[@]}" -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all)
jobs=$(nproc)

# The program's library: every source but the two mains and the tests, compiled once per flavour.
# vestibar-view's spreadsheet writers are left out: the view is fuzzed without one. The host
# facilities of Windows are left out too: the fuzzing runs on this system.
mapfile -t sources < <(find src -name '*.cpp' ! -name '*_test.cpp' ! -name '*_windows.cpp' \
  ! -path src/main.cpp ! -path src/view_main.cpp ! -path 'src/view/workbook_*' | sort)
compile() { # compile FLAVOUR_DIR FLAGS...
  local out=$1
  shift
  printf '%s\n' "${sources[@]}" |
    xargs -P "$jobs" -I{} sh -c 'o="$1/$(echo "$2" | tr / _).o"; shift 2; exec "$@" -c "$0" -o "$o"' \
      {} "$out" {} "$cxx" "$@"
}
echo "Building the fuzz targets in $build" >&2
rm -f "$build"/objects/*.o "$build"/plain/*.o
compile "$build/objects" "${instrumented[@]}"
compile "$build/plain" "${common[@]}" -O2
for target in "${targets[@]}"; do
  "$cxx" "${instrumented[@]}" -fsanitize=fuzzer "fuzz/$target.cpp" "$build"/objects/*.o \
    -o "$build/$target"
done
"$cxx" "${common[@]}" -O2 tools/make_sample_logs.cpp "$build"/plain/*.o -o "$build/make_sample_logs"
"$cxx" "${common[@]}" -O2 src/main.cpp "$build"/plain/*.o -o "$build/vestibar"

# Seeds: sample logs of both generations, the hand-picked sets and small generated ones.
seeds="$build/seeds"
rm -rf "$seeds"
mkdir -p "$seeds"/{read_layout_a_fuzz,read_layout_b_fuzz,conversion_run_fuzz,view_document_fuzz} \
  "$seeds/samples"
samples="$seeds/samples"
"$build/make_sample_logs" --generation 2.23 "$samples/223"
"$build/make_sample_logs" --generation 3.00 "$samples/300"
"$build/make_sample_logs" --generation 2.23 --voice 6 --fax 6 --seed 3 "$samples/223s"
"$build/make_sample_logs" --generation 3.00 --voice 4 --fax-in 4 --fax-out 3 --seed 4 "$samples/300s"
for set in 223 223s; do
  cp "$samples/$set/KESTAL.LOG" "$seeds/read_layout_a_fuzz/KESTAL-$set"
  cp "$samples/$set/VORN.LOG" "$seeds/read_layout_b_fuzz/VORN-$set"
done
for set in 300 300s; do
  for log in VORNVM VORNIN VORNOUT; do
    cp "$samples/$set/$log.LOG" "$seeds/read_layout_b_fuzz/$log-$set"
  done
done
separator=$'\n@@FILE@@\n'
seed() { # seed NAME FLAGS FILE...
  local name=$1 flags=$2
  shift 2
  {
    printf "\\x$flags"
    local first=1
    for file in "$@"; do
      [ "$first" -eq 1 ] || printf '%s' "$separator"
      first=0
      cat "$file"
    done
  } >"$seeds/conversion_run_fuzz/$name"
}
seed 223 00 "$samples/223s/KESTAL.LOG" "$samples/223s/VORN.LOG"
seed 300 01 "$samples/300s/VORNVM.LOG" "$samples/300s/VORNIN.LOG" "$samples/300s/VORNOUT.LOG"
seed 223-previous 04 "$samples/223s/KESTAL.LOG" "$samples/223s/VORN.LOG" "$samples/223/VORN.LOG"
seed 300-mixed 03 "$samples/300s/VORNVM.LOG" "$samples/300s/VORNIN.LOG" "$samples/300s/VORNOUT.LOG" \
  /dev/null /dev/null
seed 223-break 18 /dev/null "$samples/223s/VORN.LOG"
# The documents that converting the small sets gives.
for set in 223s 300s; do
  cp -r "$samples/$set" "$samples/$set-converted"
  (cd "$samples/$set-converted" && "$build/vestibar" </dev/null >/dev/null)
  cp "$samples/$set-converted/VESTIBAR.DOC" "$seeds/view_document_fuzz/DOC-$set"
done

# The run's working folders go to memory where there is such a folder.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
options=(-timeout=10 -rss_limit_mb=2048 -detect_leaks=1)

status=0
echo "Replaying the kept regression inputs" >&2
for target in "${targets[@]}"; do
  kept="fuzz/regressions/$target"
  [ -d "$kept" ] || continue
  mapfile -t inputs < <(find "$kept" -type f | sort)
  [ ${#inputs[@]} -gt 0 ] || continue
  if ! "$build/$target" "${options[@]}" "${inputs[@]}" >"$build/$target.replay.log" 2>&1; then
    echo "FINDING: $target fails on a kept regression input; see $build/$target.replay.log" >&2
    tail -n 40 "$build/$target.replay.log" >&2
    status=1
  else
    echo "  $target: ${#inputs[@]} inputs replayed cleanly" >&2
  fi
done
[ "$status" -eq 0 ] || exit 1

share=$((total / ${#targets[@]}))
[ "$share" -ge 1 ] || share=1
summary=()
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  artifacts="fuzz/regressions/$target/"
  mkdir -p "$corpus" "$artifacts"
  extra=()
  [ "$target" = conversion_run_fuzz ] && extra=(-dict=fuzz/conversion_run.dict -max_len=20000)
  [ "$target" != conversion_run_fuzz ] && extra=(-max_len=8192)
  echo "Fuzzing $target for ${share}s" >&2
  before=$(find "$artifacts" -type f | wc -l)
  set +e
  "$build/$target" "${options[@]}" "${extra[@]}" -max_total_time="$share" -print_final_stats=1 \
    -artifact_prefix="$artifacts" "$corpus" "$seeds/$target" >"$build/$target.log" 2>&1
  code=$?
  set -e
  after=$(find "$artifacts" -type f | wc -l)
  executions=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/$target.log" |
    grep -o '[0-9]*$' | tail -n 1)
  if [ "$code" -ne 0 ] || [ "$after" -gt "$before" ]; then
    summary+=("$target: FINDING after ${executions:-?} executions (exit $code); input kept in $artifacts")
    echo "FINDING in $target; log: $build/$target.log" >&2
    grep -E -A 30 'ERROR|broken promise|runtime error|deadly signal|timeout' "$build/$target.log" |
      head -n 60 >&2 || true
    status=1
  else
    summary+=("$target: ${executions:-?} executions, no finding")
  fi
done

printf '%s\n' "${summary[@]}"
exit "$status"
