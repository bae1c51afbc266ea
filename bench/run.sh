#!/usr/bin/env bash
# Benchmark (never a test): times whole runs of a release vestibar on full-size logs of both
# generations, and as the yardstick `LC_ALL=C sort` from file to file on the same unsorted record
# lines that a run writes before its sort. Prints one table and, last, the line
#   ratio 2.23=R1 3.00=R2 peak=NMiB
# where R is the median run time over the median sort time and N the larger peak memory of the
# two runs. Targets: ratio <= 1.0, peak <= 32 MiB.
#   bench/run.sh            5 timed runs of each (BENCH_RUNS=N for more; at least 5 are made)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
runs=${BENCH_RUNS:-5}
[ "$runs" -ge 5 ] 2>/dev/null || runs=5

scripts/install-deps.sh >&2
if [ ! -x /usr/bin/time ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: time" >&2
  $sudo apt-get update -q >&2
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q time >&2
fi

build="$root/build/bench"
mkdir -p "$build"
if ! { cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DVESTIBAR_SANITIZE=OFF -DBUILD_TESTING=OFF &&
  cmake --build "$build" -j "$(nproc)" --target vestibar make_sample_logs bench_record_lines; } \
  >"$build/build.log" 2>&1; then
  cat "$build/build.log" >&2
  exit 1
fi
vestibar="$build/vestibar"
tool="$build/make_sample_logs"
lines_tool="$build/bench/bench_record_lines"

work="$build/work"
rm -rf "$work"
mkdir -p "$work"
"$tool" --generation 2.23 --voice 32767 --fax 32767 "$work/2.23"
"$tool" --generation 3.00 --voice 32767 --fax-in 16384 --fax-out 16383 "$work/3.00"
# A 3.00 run reads the voice-mail log, then the merged fax log: incoming, then outgoing faxes.
"$lines_tool" "$work/lines-2.23.txt" "A:$work/2.23/KESTAL.LOG" "B:$work/2.23/VORN.LOG"
"$lines_tool" "$work/lines-3.00.txt" "B:$work/3.00/VORNVM.LOG" "B:$work/3.00/VORNIN.LOG" \
  "B:$work/3.00/VORNOUT.LOG"

# once DIR COMMAND...: runs the command in DIR with stdout to /dev/null and prints its wall-clock
# seconds and peak resident memory in KiB.
once() {
  local dir=$1
  shift
  local start end
  start=$EPOCHREALTIME
  if ! (cd "$dir" && /usr/bin/time -f %M -o "$work/peak" "$@" >/dev/null </dev/null); then
    echo "bench: $* failed in $dir" >&2
    cat "$work/peak" >&2
    exit 1
  fi
  end=$EPOCHREALTIME
  awk -v a="$start" -v b="$end" -v m="$(tail -n 1 "$work/peak")" 'BEGIN { printf "%.4f %d\n", b - a, m }'
}

fresh_run_state() {
  rm -f "$1/VESTIBAR.DOC" "$1/VESTIBAR.SIK" "$1/VESTIBAR.TMP"
  # Working copies of a 3.00 run; a finished run has removed them already.
  if [ "$2" = 3.00 ]; then rm -f "$1/KESTAL.LOG" "$1/VORN.LOG"; fi
}

# measure NAME GENERATION KIND: one warm-up, then $runs timed runs; prints "median peakKiB".
measure() {
  local generation=$1 kind=$2 i result
  : >"$work/times"
  for ((i = 0; i <= runs; i++)); do
    if [ "$kind" = run ]; then
      fresh_run_state "$work/$generation" "$generation"
      result=$(once "$work/$generation" "$vestibar")
    else
      rm -f "$work/sorted-$generation.txt"
      result=$(once "$work" env LC_ALL=C sort "lines-$generation.txt" -o "sorted-$generation.txt")
    fi
    [ "$i" -eq 0 ] || echo "$result" >>"$work/times"
  done
  local median peak
  median=$(cut -d' ' -f1 "$work/times" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
  peak=$(cut -d' ' -f2 "$work/times" | sort -n | tail -n 1)
  echo "$median $peak"
}

read -r run223 peak223 < <(measure 2.23 run)
read -r sort223 sortpeak223 < <(measure 2.23 sort)
read -r run300 peak300 < <(measure 3.00 run)
read -r sort300 sortpeak300 < <(measure 3.00 sort)

# The document a run made must hold every call: the header paragraph and one paragraph a line.
for generation in 2.23 3.00; do
  fresh_run_state "$work/$generation" "$generation"
  (cd "$work/$generation" && "$vestibar" >/dev/null </dev/null)
  expected=$(($(wc -l <"$work/lines-$generation.txt") + 1))
  got=$(tr -cd '\n' <"$work/$generation/VESTIBAR.DOC" | wc -c)
  if [ "$got" -ne "$expected" ]; then
    echo "bench: the $generation document holds $got paragraphs, expected $expected" >&2
    exit 1
  fi
done

awk -v runs="$runs" \
  -v r223="$run223" -v p223="$peak223" -v s223="$sort223" -v sp223="$sortpeak223" \
  -v r300="$run300" -v p300="$peak300" -v s300="$sort300" -v sp300="$sortpeak300" 'BEGIN {
  printf "%-34s %10s %10s %8s\n", "run (median of " runs ")", "seconds", "peak MiB", "ratio"
  printf "%-34s %10.3f %10.1f %8.2f\n", "vestibar, 2.23 (65534 calls)", r223, p223 / 1024, r223 / s223
  printf "%-34s %10.3f %10.1f %8.2f\n", "LC_ALL=C sort, 2.23 record lines", s223, sp223 / 1024, 1
  printf "%-34s %10.3f %10.1f %8.2f\n", "vestibar, 3.00 (65534 calls)", r300, p300 / 1024, r300 / s300
  printf "%-34s %10.3f %10.1f %8.2f\n", "LC_ALL=C sort, 3.00 record lines", s300, sp300 / 1024, 1
  peak = p223 > p300 ? p223 : p300
  printf "ratio 2.23=%.2f 3.00=%.2f peak=%dMiB\n", r223 / s223, r300 / s300, int((peak + 1023) / 1024)
}'
