#!/usr/bin/env bash
# Benchmark (never a test): times whole runs of a release vestibar on full-size logs (65534 calls)
# against two yardsticks: the floor of its files, a program that reads, writes, syncs, renames and
# deletes the same files as the run with no work on their bytes (bench/file_floor.cpp), and
# `LC_ALL=C sort --parallel=1 FILE > OUT` of the same unsorted record lines that a run writes
# before its sort. Four cases: a first run (no previous document) and a rerun (the finished
# document of the same logs is already in the folder, so the run backs it up first), for each
# generation.
#
# Each round runs vestibar, the floor and the sort, one right after the other, so that all three
# meet the same state of the machine; a ratio of a case is the median of its per-round ratios, and
# the program's own work is the median of a run's time less the floor's in the same round, which
# is all that a speed path can win. A warm-up round comes first and is not counted. Peak memory is
# the largest resident size that /usr/bin/time reports for any counted vestibar run. The disk is
# the noise of a shared machine, so the table also gives a run's processor time (user and system)
# against the sort's. Prints a table, then as its last line
#   ratio 2.23=R1 3.00=R2 rerun-2.23=R3 rerun-3.00=R4 peak=NMiB floor 2.23=F1 3.00=F2 rerun-2.23=F3 rerun-3.00=F4
# (R against the sort, F against the floor). Targets against the sort: 2.23 <= 0.50,
# 3.00 <= 0.75, rerun-2.23 <= 0.50, rerun-3.00 <= 0.75, peak <= 16 MiB.
#   bench/run.sh            11 counted rounds per case (BENCH_ROUNDS=N for more; never fewer)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
rounds=${BENCH_ROUNDS:-11}
[ "$rounds" -ge 11 ] 2>/dev/null || rounds=11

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
  cmake --build "$build" -j "$(nproc)" --target vestibar vestibar-sample-logs bench_record_lines bench_file_floor; } \
  >"$build/build.log" 2>&1; then
  cat "$build/build.log" >&2
  exit 1
fi
vestibar="$build/vestibar"
tool="$build/vestibar-sample-logs"
lines_tool="$build/bench/bench_record_lines"
floor_tool="$build/bench/bench_file_floor"

work="$build/work"
rm -rf "$work"
mkdir -p "$work"
"$tool" --generation 2.23 --voice 32767 --fax 32767 "$work/2.23"
"$tool" --generation 3.00 --voice 32767 --fax-in 16384 --fax-out 16383 "$work/3.00"
# A 3.00 run reads the voice-mail log, then the merged fax log: incoming, then outgoing faxes.
"$lines_tool" "$work/lines-2.23.txt" "A:$work/2.23/KESTAL.LOG" "B:$work/2.23/VORN.LOG"
"$lines_tool" "$work/lines-3.00.txt" "B:$work/3.00/VORNVM.LOG" "B:$work/3.00/VORNIN.LOG" \
  "B:$work/3.00/VORNOUT.LOG"

# clear_run_state FOLDER GENERATION: the folder as it is before a first run, logs only.
clear_run_state() {
  rm -f "$1/VESTIBAR.DOC" "$1/VESTIBAR.SIK" "$1/VESTIBAR.TMP"
  # Working copies of a 3.00 run; a finished run has removed them already.
  if [ "$2" = 3.00 ]; then rm -f "$1/KESTAL.LOG" "$1/VORN.LOG"; fi
}

# prepare FOLDER GENERATION KIND: the folder as a run of KIND (first or rerun) finds it.
prepare() {
  clear_run_state "$1" "$2"
  [ "$3" = first ] || cp "$work/finished-$2.doc" "$1/VESTIBAR.DOC"
}

# run_once FOLDER: one vestibar run in FOLDER, whose state is prepared already.
run_once() {
  if ! (cd "$1" && "$vestibar" >/dev/null </dev/null); then
    echo "bench: vestibar failed in $1" >&2
    exit 1
  fi
}

# The finished document of each generation, which a rerun finds in its folder. It must hold every
# call: the header paragraph and one paragraph a line.
for generation in 2.23 3.00; do
  clear_run_state "$work/$generation" "$generation"
  run_once "$work/$generation"
  expected=$(($(wc -l <"$work/lines-$generation.txt") + 1))
  got=$(tr -cd '\n' <"$work/$generation/VESTIBAR.DOC" | wc -c)
  if [ "$got" -ne "$expected" ]; then
    echo "bench: the $generation document holds $got paragraphs, expected $expected" >&2
    exit 1
  fi
  cp "$work/$generation/VESTIBAR.DOC" "$work/finished-$generation.doc"
done

# timed OUTPUT COMMAND...: runs the command in the current folder with its standard output to
# OUTPUT, and prints its wall-clock seconds, its processor seconds (user and system, to the
# millisecond, as the shell's time takes them from the system) and its peak resident memory in KiB.
timed() {
  local output=$1 times
  shift
  local TIMEFORMAT='%3R %3U %3S'
  if ! times=$({ time /usr/bin/time -f %M -o "$work/peak" "$@" >"$output" </dev/null; } 2>&1); then
    echo "bench: $* failed in $(pwd): $times" >&2
    cat "$work/peak" >&2
    exit 1
  fi
  awk -v t="$times" -v m="$(tail -n 1 "$work/peak")" \
    'BEGIN { split(t, f, " "); printf "%.4f %.4f %d\n", f[1], f[2] + f[3], m }'
}

# measure GENERATION KIND: KIND is first or rerun. A warm-up round, then $rounds counted rounds of
# vestibar, the floor and sort in turn; prints "run-median sort-median ratio-median ratio-min
# ratio-max peakKiB cpu-ratio-median cpu-ratio-min cpu-ratio-max floor-median floor-ratio-median
# floor-ratio-min floor-ratio-max work-median work-min work-max" (the work in milliseconds).
measure() {
  local generation=$1 kind=$2 folder="$work/$1" i run floor sort
  local line_bytes document_bytes
  line_bytes=$(stat -c %s "$work/lines-$generation.txt")
  document_bytes=$(stat -c %s "$work/finished-$generation.doc")
  : >"$work/rounds"
  for ((i = 0; i <= rounds; i++)); do
    prepare "$folder" "$generation" "$kind"
    cd "$folder"
    run=$(timed /dev/null "$vestibar")
    if [ "$kind" = rerun ] && ! cmp -s "$work/finished-$generation.doc" VESTIBAR.SIK; then
      echo "bench: the $generation rerun did not keep the previous document as VESTIBAR.SIK" >&2
      exit 1
    fi
    prepare "$folder" "$generation" "$kind"
    floor=$(timed /dev/null "$floor_tool" "$generation" "$kind" "$line_bytes" "$document_bytes")
    cd "$work"
    rm -f "$work/sorted.txt"
    sort=$(LC_ALL=C timed "$work/sorted.txt" sort --parallel=1 "lines-$generation.txt")
    cd "$root"
    [ "$i" -eq 0 ] || echo "$run $sort $floor" >>"$work/rounds"
  done
  awk '
    function median(v, n,   i, j, t) {
      for (i = 2; i <= n; i++) for (j = i; j > 1 && v[j - 1] > v[j]; j--) {
        t = v[j]; v[j] = v[j - 1]; v[j - 1] = t
      }
      return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
    }
    function least(v, n,   i, m) { m = v[1]; for (i = 2; i <= n; i++) if (v[i] < m) m = v[i]; return m }
    function most(v, n,   i, m) { m = v[1]; for (i = 2; i <= n; i++) if (v[i] > m) m = v[i]; return m }
    {
      # Fields: run wall, cpu, peak; sort wall, cpu, peak; floor wall, cpu, peak.
      run[NR] = $1; sort[NR] = $4; ratio[NR] = $1 / $4
      cpu[NR] = $5 > 0 ? $2 / $5 : 0
      floor[NR] = $7; floorRatio[NR] = $7 > 0 ? $1 / $7 : 0
      work[NR] = ($1 - $7) * 1000
      if ($3 > peak) peak = $3
    }
    END {
      printf "%.4f %.4f %.4f %.4f %.4f %d", median(run, NR), median(sort, NR), median(ratio, NR),
        least(ratio, NR), most(ratio, NR), peak
      printf " %.4f %.4f %.4f", median(cpu, NR), least(cpu, NR), most(cpu, NR)
      printf " %.4f %.4f %.4f %.4f", median(floor, NR), median(floorRatio, NR), least(floorRatio, NR),
        most(floorRatio, NR)
      printf " %.1f %.1f %.1f\n", median(work, NR), least(work, NR), most(work, NR)
    }
  ' "$work/rounds"
}

results=()
for kind in first rerun; do
  for generation in 2.23 3.00; do
    results+=("$kind $generation $(measure "$generation" "$kind")")
  done
done

printf '%s\n' "${results[@]}" | awk -v rounds="$rounds" '
  BEGIN {
    target["first 2.23"] = 0.50; target["first 3.00"] = 0.75
    target["rerun 2.23"] = 0.50; target["rerun 3.00"] = 0.75
    printf "%-22s %10s %8s %6s %11s %6s %8s %5s %11s %7s %6s %11s %7s %13s\n", "case (" rounds " rounds)",
      "vestibar s", "sort s", "/sort", "min-max", "target", "peak MiB", "cpu", "min-max",
      "floor s", "/floor", "min-max", "work ms", "min-max"
  }
  {
    name = $1 " " $2
    printf "%-22s %10.3f %8.3f %6.2f %5.2f-%-5.2f %6.2f %8.2f %5.2f %5.2f-%-5.2f %7.3f %6.2f %5.2f-%-5.2f %7.1f %6.1f-%-6.1f\n",
      ($1 == "first" ? "first run, " : "rerun, ") $2, $3, $4, $5, $6, $7, target[name], $8 / 1024,
      $9, $10, $11, $12, $13, $14, $15, $16, $17, $18
    ratio[name] = $5; floor[name] = $13
    if ($8 > peak) peak = $8
  }
  END {
    printf "ratio 2.23=%.2f 3.00=%.2f rerun-2.23=%.2f rerun-3.00=%.2f peak=%dMiB", ratio["first 2.23"],
      ratio["first 3.00"], ratio["rerun 2.23"], ratio["rerun 3.00"], int((peak + 1023) / 1024)
    printf " floor 2.23=%.2f 3.00=%.2f rerun-2.23=%.2f rerun-3.00=%.2f\n", floor["first 2.23"],
      floor["first 3.00"], floor["rerun 2.23"], floor["rerun 3.00"]
  }'
