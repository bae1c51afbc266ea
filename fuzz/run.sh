#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (address and undefined-behaviour sanitizers), replays
# every kept regression input, then fuzzes each target for its share of the time.
#   fuzz/run.sh [--workers N] [SECONDS_TOTAL] [TARGET...]
# SECONDS_TOTAL (default 60) is shared evenly by the targets named (default: all). With
# --workers N above 1, each target is fuzzed by N processes at once (libFuzzer's -fork=N), which
# share the corpus; for long rounds, e.g. fuzz/run.sh --workers 6 3600 gives each target
# 15 minutes. A finding (crash, sanitizer report, leak, timeout, out of memory) is saved under
# fuzz/regressions/<target>/ so that it is replayed from then on, and the script fails.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
all_targets=(read_layout_a_fuzz read_layout_b_fuzz conversion_run_fuzz view_document_fuzz)
workers=1
while [ $# -gt 0 ]; do
  case $1 in
  --workers)
    workers=${2:?--workers needs a number}
    shift 2
    ;;
  --workers=*)
    workers=${1#--workers=}
    shift
    ;;
  *) break ;;
  esac
done
if ! [[ $workers =~ ^[1-9][0-9]*$ ]]; then
  echo "fuzz/run.sh: --workers needs a whole number from 1 on, not '$workers'" >&2
  exit 2
fi
total=${1:-60}
[ $# -eq 0 ] || shift
if ! [[ $total =~ ^[0-9]+$ ]]; then
  echo "fuzz/run.sh: SECONDS_TOTAL must be a whole number, not '$total'" >&2
  exit 2
fi
if [ $# -gt 0 ]; then targets=("$@"); else targets=("${all_targets[@]}"); fi
for target in "${targets[@]}"; do
  if [ ! -f "fuzz/$target.cpp" ]; then
    echo "fuzz/run.sh: no fuzz target '$target' (they are: ${all_targets[*]})" >&2
    exit 2
  fi
done

scripts/install-deps.sh --fuzz >&2

build="$root/build/fuzz"
mkdir -p "$build/objects" "$build/plain"
cxx=${CXX_FUZZ:-clang++}
# The page's stylesheet and script as the build embeds them (CMakeLists.txt), as embedded/NAME.h.
mkdir -p "$build/embedded"
for file in src/view/*.css src/view/*.js; do
  name=$(basename "$file")
  cmake -DINPUT="$file" -DOUTPUT="$build/embedded/${name//./_}.h" -P cmake/embed_text.cmake
done
common=(-std=c++20 -g -O1 -fno-omit-frame-pointer -I"$root/src" -I"$root" -I"$build")
instrumented=("${common[@]}" -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all)
jobs=$(nproc); [ "$jobs" -le 8 ] || jobs=8

# The program's library: every source but the two mains, the tests, the Windows port's own files
# and the model disk of the power-loss tests, compiled once per flavour. vestibar-view's
# spreadsheet writers are left out: the view is fuzzed without one.
mapfile -t sources < <(find src -name '*.cpp' ! -name '*_test.cpp' ! -name '*_windows.cpp' \
  ! -name '*_model.cpp' ! -path 'src/main/*' \
  ! -path 'src/view/workbook_*' | sort)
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
for target in "${all_targets[@]}"; do
  "$cxx" "${instrumented[@]}" -fsanitize=fuzzer "fuzz/$target.cpp" "$build"/objects/*.o -lz \
    -o "$build/$target"
done
"$cxx" "${common[@]}" -O2 tools/vestibar_sample_logs.cpp tools/sample_calls.cpp \
  tools/hand_picked_calls.cpp tools/call_generator.cpp "$build"/plain/*.o -lz -o "$build/vestibar-sample-logs"
"$cxx" "${common[@]}" -O2 src/main/vestibar.cpp "$build"/plain/*.o -lz -o "$build/vestibar"

# Seeds: sample logs of both generations, the hand-picked sets and small generated ones.
seeds="$build/seeds"
rm -rf "$seeds"
mkdir -p "$seeds"/{read_layout_a_fuzz,read_layout_b_fuzz,conversion_run_fuzz,view_document_fuzz} \
  "$seeds/samples"
samples="$seeds/samples"
"$build/vestibar-sample-logs" --generation 2.23 "$samples/223"
"$build/vestibar-sample-logs" --generation 3.00 "$samples/300"
"$build/vestibar-sample-logs" --generation 2.23 --voice 6 --fax 6 --seed 3 "$samples/223s"
"$build/vestibar-sample-logs" --generation 3.00 --voice 4 --fax-in 4 --fax-out 3 --seed 4 "$samples/300s"
for set in 223 223s; do
  cp "$samples/$set/KESTAL.LOG" "$seeds/read_layout_a_fuzz/KESTAL-$set"
  cp "$samples/$set/VORN.LOG" "$seeds/read_layout_b_fuzz/VORN-$set"
done
for set in 300 300s; do
  for log in VORNVM VORNIN VORNOUT; do
    cp "$samples/$set/$log.LOG" "$seeds/read_layout_b_fuzz/$log-$set"
  done
done
# The documents that converting the small sets gives.
for set in 223s 300s; do
  cp -r "$samples/$set" "$samples/$set-converted"
  (cd "$samples/$set-converted" && "$build/vestibar" </dev/null >/dev/null)
  cp "$samples/$set-converted/VESTIBAR.DOC" "$seeds/view_document_fuzz/DOC-$set"
done

# Inputs of the whole-run target: a header of flag and option bytes (in hex), then the files.
separator=$'\n@@FILE@@\n'
seed() { # seed NAME "HEX BYTES" FILE...
  local name=$1 header=$2
  shift 2
  {
    local byte
    for byte in $header; do printf "\\x$byte"; done
    local first=1
    for file in "$@"; do
      [ "$first" -eq 1 ] || printf '%s' "$separator"
      first=0
      cat "$file"
    done
  } >"$seeds/conversion_run_fuzz/$name"
}
parts="$seeds/parts"
mkdir -p "$parts"
a=("$samples/223s/KESTAL.LOG" "$samples/223s/VORN.LOG")
b=("$samples/300s/VORNVM.LOG" "$samples/300s/VORNIN.LOG" "$samples/300s/VORNOUT.LOG")
finished="$samples/223s-converted/VESTIBAR.DOC"
head -c 900 "$finished" >"$parts/half-written"
head -c 1000 "$samples/223s/VORN.LOG" >"$parts/cut-VORN.LOG"
first_line='VESTIBAR.RUN: a vestibar run began to change these files and did not finish\r\n'
printf "$first_line"'VESTIBAR.DOC @ID:VESTIBAR.DOC@\r\n' >"$parts/mark-document"
printf "$first_line"'VESTIBAR.SIK @ID:VESTIBAR.DOC@\r\nVESTIBAR.DOC 0.0:1\r\n' >"$parts/mark-kept-backup"
printf "$first_line"'KESTAL.LOG @ID:KESTAL.LOG@\r\nKESTAL.LOG @ID:KESTAL.LOG@ complete @CH:KESTAL.LOG@\r\nVORN.LOG @ID:VORN.LOG@\r\nVESTIBAR.DOC @ID:VESTIBAR.DOC@\r\n' \
  >"$parts/mark-copies"
seed 223 00 "${a[@]}"
seed 300 01 "${b[@]}"
seed 223-previous 04 "${a[@]}" "$samples/223/VORN.LOG"
seed 300-mixed 03 "${b[@]}" /dev/null /dev/null
seed 223-break 18 /dev/null "$samples/223s/VORN.LOG"
# A document an unfinished run left, with the backup it kept; the backup moved back by hand.
seed 223-leftover-document "e4 00 00 00 00 00" "${a[@]}" "$parts/half-written" "$finished" \
  "$parts/mark-document"
seed 223-backup-moved-back "e4 00 00 00 00 00" "${a[@]}" "$finished" "$parts/half-written" \
  "$parts/mark-kept-backup"
# Working copies and a document of an unfinished version-3 run, and a leftover VESTIBAR.TMP.
seed 300-leftover-copies "e7 04 00 00 00 00" "${b[@]}" "${b[0]}" "$samples/300s/VORNIN.LOG" \
  "$parts/half-written" "$finished" "$samples/300s/VORNOUT.LOG" "$parts/mark-copies"
# A break, then the damaged fax log repaired; the logs taken away after a broken version-3 run.
seed 223-break-repair "84 01 04 00 00 00" "${a[0]}" "$parts/cut-VORN.LOG" "$finished" "${a[@]}"
seed 300-logs-taken-away "85 01 05 00 00 00" "${b[@]}" "$finished" /dev/null /dev/null /dev/null
seed 300-fax-logs-taken-away "85 01 05 00 00 00" /dev/null "${b[1]}" "${b[2]}" "$finished" /dev/null \
  /dev/null /dev/null
# Version 2.23 logs copied over the working copies of a broken version-3 run.
seed 300-logs-copied-over-copies "87 01 05 00 00 00" "${b[@]}" /dev/null /dev/null "$finished" \
  "${b[@]}" "${a[@]}"
# Files of at most 1800 bytes, then two runs; two broken runs in a row.
seed 300-file-size-limit "85 00 00 08 07 00" "${b[@]}" "$finished"
seed 223-two-breaks "a4 00 03 00 00 05" "${a[@]}" "$finished" "$parts/half-written"
# VESTIBAR.DOC and VESTIBAR.SIK one file, as a de-duplicating tool leaves them.
seed 223-one-file "a4 02 00 00 00 00" "${a[@]}" "$finished" "$finished"
# A change of the first run that fails (the 10th), or that the process does not live to make.
seed 223-change-fails "84 80 00 00 00 00 0a" "${a[@]}" "$finished"
seed 300-killed-at-change "85 80 00 00 00 00 94" "${b[@]}" "$finished"
seed 300-killed-near-the-end "85 80 00 00 00 00 a4" "${b[@]}" "$finished"
# After a broken run the user puts the backup back by a rename or a link, or copies the folder.
seed 223-backup-put-back "84 10 03 00 00 00" "${a[@]}" "$finished"
seed 300-backup-linked-back "85 30 04 00 00 00" "${b[@]}" "$finished"
seed 300-folder-copied "85 40 04 00 00 00" "${b[@]}" "$finished"

# The runs' working folders go to memory where there is such a folder, in a folder of this round
# that goes with it (a crash leaves the folder of its input behind).
scratch_base=/tmp
if [ -d /dev/shm ] && [ -w /dev/shm ]; then scratch_base=/dev/shm; fi
TMPDIR=$(mktemp -d "$scratch_base/vestibar-fuzz-round.XXXXXX")
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
options=(-timeout=10 -rss_limit_mb=2048 -detect_leaks=1)

status=0
echo "Replaying the kept regression inputs" >&2
for target in "${all_targets[@]}"; do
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
  parallel=()
  [ "$workers" -gt 1 ] && parallel=(-fork="$workers")
  echo "Fuzzing $target for ${share}s with $workers worker(s)" >&2
  before=$(find "$artifacts" -type f | wc -l)
  set +e
  "$build/$target" "${options[@]}" "${extra[@]}" "${parallel[@]}" -max_total_time="$share" \
    -print_final_stats=1 -artifact_prefix="$artifacts" "$corpus" "$seeds/$target" \
    >"$build/$target.log" 2>&1
  code=$?
  set -e
  after=$(find "$artifacts" -type f | wc -l)
  if [ "$workers" -gt 1 ]; then
    # The forking fuzzer adds up its workers' executions in its status lines, "#N: cov: ...".
    executions=$(grep -oE '^#[0-9]+:' "$build/$target.log" | tr -d '#:' | sort -n | tail -n 1)
  else
    executions=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/$target.log" |
      grep -o '[0-9]*$' | tail -n 1)
  fi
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
