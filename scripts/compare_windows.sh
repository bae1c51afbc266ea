#!/usr/bin/env bash
# Converts the same folders with the Linux programs and with the Windows programs under Wine and
# compares everything they leave, byte for byte: every file of the folder, the transcript on
# standard output, the reports on standard error and the exit status, run after run.
#
#   scripts/compare_windows.sh LINUX_BUILD WINDOWS_BUILD
#
# The folders: the two sample sets; generated logs of both generations and many sizes, some of
# them empty; damaged logs (cut short, a byte set out of range, a record count that is too large)
# and the run after the damaged log is mended; reruns over the previous document and its backup;
# runs that stop before any change (both generations in one folder, a folder under a name the run
# writes); the requests for help and for the version, an invalid option, an unknown one and the
# folder named on the command line. The sample logs that
# vestibar-sample-logs makes are compared too, and so is what vestibar-view makes of every
# document: its text (in UTF-8, and in the console's code page), its CSV, its Word document (made
# at the time SOURCE_DATE_EPOCH gives, byte for byte) and its workbook, cell for cell
# (tests/compare_workbooks.py). VESTIBAR.RUN, which an unfinished run leaves, names files
# by their identity on the disk, which no two folders share: it is compared with the identities
# masked.
# Runs under the caller's Wine session (scripts/wine_session.sh) or in one of its own. Its last
# line sums up; the exit status is 1 when anything differs.
set -uo pipefail
cd "$(dirname "$0")/.."
# Wine takes the console's code page from the locale: the OEM code page 437 in this one.
export LC_ALL=C.UTF-8
# vestibar-view makes its Word documents at this time on both systems.
export SOURCE_DATE_EPOCH=1700000000
root=$(pwd)
linux_build=$(cd "${1:?the Linux build folder}" && pwd)
windows_build=$(cd "${2:?the Windows build folder}" && pwd)
jobs=${VESTIBAR_JOBS:-$(nproc)}

if [ -z "${WINEPREFIX:-}" ]; then
  # shellcheck source=scripts/wine_session.sh
  source scripts/wine_session.sh
  trap wine_stop EXIT
  wine_start || exit 1
fi
export VESTIBAR_WINE=${VESTIBAR_WINE:-/usr/lib/wine/wine64}

work=$(mktemp -d "${TMPDIR:-/tmp}/vestibar-compare.XXXXXX")
keep=false
# The folders are kept for a look where they differ.
trap '$keep || rm -rf "$work"; [ -n "${wine_server_pid:-}" ] && wine_stop' EXIT
cases="$work/cases"
mkdir -p "$cases"

# ------------------------------------------------------------------------------------------------
# The folders. Each case is a folder of its own under $cases: before/ holds the folder as the
# first run finds it, runs the number of runs, args the command tail, and mend/ (where it stands)
# the files put into the folder before the second run.

generate() {  # FOLDER ARGUMENTS...: sample logs from the Linux tool
  local folder=$1
  shift
  "$linux_build/vestibar-sample-logs" "$@" "$folder" >/dev/null
}

new_case() {  # NAME [RUNS]
  mkdir -p "$cases/$1/before"
  echo "${2:-1}" >"$cases/$1/runs"
  : >"$cases/$1/args"
}

set_byte() {  # FILE OFFSET VALUE
  printf "\\x$(printf %02x "$3")" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}

# layout_constant LAYOUT NAME: a constant of a log layout as src/logs/layout_LAYOUT.h states it.
layout_constant() {
  sed -n "s/^inline constexpr std::size_t $2 = \([0-9]*\);$/\1/p" "src/logs/layout_$1.h"
}

# Damages one log of a generated set in one of three ways, chosen by the seed: cut short, a byte
# of a record set out of range, or the high byte of the record count set to 128, too large.
damage() {  # FOLDER LOG SEED
  local log="$1/$2" seed=$3 size layout=b header record count
  size=$(stat -c %s "$log")
  [ "$2" = KESTAL.LOG ] && [ -f "$1/VORN.LOG" ] && layout=a
  header=$(layout_constant $layout kHeaderSize)
  record=$(layout_constant $layout kRecordSize)
  count=$(layout_constant $layout kCountOffset)
  RANDOM=$seed
  case $((seed % 3)) in
    0) truncate -s $((header + RANDOM % (size > header ? size - header : 1))) "$log" ;;
    1) set_byte "$log" $((header + (RANDOM % ((size - header) / record)) * record + RANDOM % record)) 255 ;;
    2) set_byte "$log" $((count + 1)) 128 ;;
  esac
}

make_cases() {
  local generation seed name
  for generation in 2.23 3.00; do
    new_case "sample-$generation"
    generate "$cases/sample-$generation/before" --generation "$generation"
  done
  for seed in $(seq 1 70); do
    name="generated-2.23-$seed"
    new_case "$name"
    generate "$cases/$name/before" --generation 2.23 --voice $((seed * 37 % 400)) \
      --fax $((seed * 53 % 500)) --seed "$seed"
    name="generated-3.00-$seed"
    new_case "$name"
    generate "$cases/$name/before" --generation 3.00 --voice $((seed * 41 % 300)) \
      --fax-in $((seed * 29 % 300)) --fax-out $((seed * 31 % 300)) --seed "$seed"
  done
  # Damaged logs, then the run after the log is mended: it recovers from what the first left.
  for seed in $(seq 1 60); do
    for generation in 2.23 3.00; do
      name="damaged-$generation-$seed"
      new_case "$name" 2
      mkdir -p "$cases/$name/mend"
      if [ "$generation" = 2.23 ]; then
        generate "$cases/$name/before" --generation 2.23 --voice $((seed * 13 % 200 + 1)) \
          --fax $((seed * 17 % 200 + 1)) --seed "$seed"
        local logs=(KESTAL.LOG VORN.LOG)
      else
        generate "$cases/$name/before" --generation 3.00 --voice $((seed * 13 % 200 + 1)) \
          --fax-in $((seed * 7 % 100 + 1)) --fax-out $((seed * 11 % 100 + 1)) --seed "$seed"
        local logs=(VORNVM.LOG VORNIN.LOG VORNOUT.LOG)
      fi
      local log=${logs[seed % ${#logs[@]}]}
      cp "$cases/$name/before/$log" "$cases/$name/mend/$log"
      [ $((seed % 2)) = 0 ] && printf 'MY OLD DOCUMENT\r\n' >"$cases/$name/before/VESTIBAR.DOC"
      damage "$cases/$name/before" "$log" "$seed"
    done
  done
  # Reruns: the previous document becomes the backup, over an older one.
  for seed in $(seq 1 30); do
    generation=$([ $((seed % 2)) = 0 ] && echo 2.23 || echo 3.00)
    name="rerun-$generation-$seed"
    new_case "$name" 2
    generate "$cases/$name/before" --generation "$generation" --voice $((seed * 19 % 150)) \
      --seed "$seed"
    [ $((seed % 3)) = 0 ] && printf 'AN OLDER BACKUP\r\n' >"$cases/$name/before/VESTIBAR.SIK"
  done
  # Runs that stop before any change.
  new_case refused-mixed-generations
  generate "$cases/refused-mixed-generations/before" --generation 3.00
  generate "$cases/refused-mixed-generations/before" --generation 2.23
  for name in VESTIBAR.DOC VESTIBAR.SIK VESTIBAR.TMP VESTIBAR.RUN; do
    for generation in 2.23 3.00; do
      new_case "refused-folder-$name-$generation"
      generate "$cases/refused-folder-$name-$generation/before" --generation "$generation"
      mkdir "$cases/refused-folder-$name-$generation/before/$name"
    done
  done
  new_case missing-logs-none
  new_case missing-logs-empty
  : >"$cases/missing-logs-empty/before/KESTAL.LOG"
  : >"$cases/missing-logs-empty/before/VORNVM.LOG"
  # The requests of the command line.
  local tails=("/?" "/h" "--help" "--version" "somefolder" "--hlep" "-h" ".") i
  for i in "${!tails[@]}"; do
    new_case "request-$i"
    echo "${tails[i]}" >"$cases/request-$i/args"
    generate "$cases/request-$i/before" --generation 2.23
  done
}

# ------------------------------------------------------------------------------------------------
# Running a case on one system: the folder is copied, and each run's standard output, standard
# error and exit status are kept beside it. Standard input holds key presses, which end the pause
# after a missing log at once.

# Takes the CR off each line of a text that the Windows vestibar-view wrote, where every line
# has one, as Windows text files have; otherwise it says so in the text, which then differs.
without_crlf() {  # FILE
  if grep -q $'[^\r]$' "$1" || grep -q '^$' "$1"; then
    echo "a line without CR LF" >>"$1"
  else
    sed -i 's/\r$//' "$1"
  fi
}

run_case() {  # NAME linux|windows
  local -
  set -f  # a command tail such as /? is no pattern of file names
  local name=$1 system=$2 here="$cases/$1/$2"
  mkdir -p "$here"
  cp -a "$cases/$name/before" "$here/folder"
  printf 'kkkkkkkk' >"$here/keys"
  local runs tail run
  runs=$(cat "$cases/$name/runs")
  tail=$(cat "$cases/$name/args")
  for run in $(seq 1 "$runs"); do
    if [ "$run" -gt 1 ] && [ -d "$cases/$name/mend" ]; then
      cp -a "$cases/$name/mend/." "$here/folder/"
    fi
    (
      cd "$here/folder" || exit 1
      if [ "$system" = linux ]; then
        # shellcheck disable=SC2086
        "$linux_build/vestibar" $tail
      else
        # shellcheck disable=SC2086
        "$VESTIBAR_WINE" "$windows_build/VESTIBAR.EXE" $tail
      fi <"$here/keys" >"$here/run$run.out" 2>"$here/run$run.err"
      echo $? >"$here/run$run.status"
    )
  done
  # Today's help speaks of the system's own manuals and screen; the rest is the same.
  if [ "$system" = windows ] && { [ "$tail" = --help ] || [ "$tail" = -h ]; }; then
    sed -i -e 's/^See README\.txt; vestibar-view VESTIBAR\.DOC | more shows the document as text\.$/See man vestibar; vestibar-view VESTIBAR.DOC shows the document as UTF-8 text./' \
      -e 's/ At a console the screen / At a terminal the screen /' "$here/run1.out"
  fi
  # What vestibar-view makes of the document, as text and as CSV, and the Word document beside
  # the folder.
  if [ -f "$here/folder/VESTIBAR.DOC" ]; then
    local option
    for option in "" --csv --docx; do
      (
        cd "$here/folder" || exit 1
        local arguments=()
        [ -n "$option" ] && arguments=("$option")
        [ "$option" = --docx ] && arguments+=(-o ../view.docx)
        # The Windows text goes into a file in the console's code page, or in UTF-8 as asked,
        # and its lines, and those of the reports, end with CR LF, as Windows text files do.
        if [ "$system" = linux ]; then
          "$linux_build/vestibar-view" "${arguments[@]}" VESTIBAR.DOC
        else
          "$VESTIBAR_WINE" "$windows_build/vestibar-view.exe" --utf8 "${arguments[@]}" VESTIBAR.DOC
        fi >"$here/view$option.out" 2>"$here/view$option.err" </dev/null
        echo $? >"$here/view$option.status"
        if [ "$system" = windows ]; then
          without_crlf "$here/view$option.err"
          [ -n "$option" ] || without_crlf "$here/view.out"
        fi
      )
    done
  fi
  # The identities of the files a mark names differ from disk to disk.
  if [ -f "$here/folder/VESTIBAR.RUN" ]; then
    sed -E -i 's/^([A-Z]+\.[A-Z]+) [^ \r]+/\1 IDENTITY/; s/ complete [^ \r]+/ complete TIME/' \
      "$here/folder/VESTIBAR.RUN"
  fi
  # A report that names the folder writes its path as the system does (Wine's drive Z: is /):
  # the same word on both.
  local shown="$here/folder" pattern
  [ "$system" = linux ] || shown="Z:${shown//\//\\}"
  pattern=$(printf '%s' "$shown" | sed 's/[][\\/.*^$]/\\&/g')
  for run in $(seq 1 "$runs"); do
    sed -i "s/$pattern/FOLDER/g" "$here/run$run.err" "$here/run$run.out"
  done
}

# The sample logs that the Windows tool makes must be the Linux tool's, byte for byte.
compare_sample_tools() {
  local arguments=(
    "--generation 2.23" "--generation 3.00" "--generation 2.23 --voice 500 --fax 700 --seed 9"
    "--generation 3.00 --voice 300 --fax-in 200 --fax-out 250 --seed 4" "--help" "/?"
    "--generation 9"
  )
  local -
  set -f  # /? is no pattern of file names
  local i status=0
  for i in "${!arguments[@]}"; do
    mkdir -p "$work/tools/$i"
    (
      cd "$work/tools/$i" || exit 1
      # shellcheck disable=SC2086
      "$linux_build/vestibar-sample-logs" ${arguments[i]} linux >linux.out 2>linux.err
      echo $? >linux.status
      # shellcheck disable=SC2086
      "$VESTIBAR_WINE" "$windows_build/vestibar-sample-logs.exe" ${arguments[i]} windows \
        >windows.out 2>windows.err </dev/null
      echo $? >windows.status
      # The line of what it wrote names the folder.
      sed -i -e 's/ into windows$/ into linux/' windows.out windows.err
      for part in out err status; do
        cmp -s "linux.$part" "windows.$part" || { echo "sample tool ${arguments[i]}: $part differs"; exit 1; }
      done
      if [ -d linux ] || [ -d windows ]; then
        diff -r linux windows >/dev/null || { echo "sample tool ${arguments[i]}: logs differ"; exit 1; }
      fi
    ) || status=1
  done
  return $status
}

# What vestibar-view writes for a person into a file is the Linux text in the console's code page,
# which Wine takes from the locale (437 here), with CR LF.
compare_code_page_text() {
  local generation status=0 option
  for generation in 2.23 3.00; do
    local folder="$cases/sample-$generation/linux/folder"
    for option in "" --summary; do
      # shellcheck disable=SC2086
      "$linux_build/vestibar-view" $option "$folder/VESTIBAR.DOC" | iconv -f UTF-8 -t CP437 |
        sed 's/$/\r/' >"$work/code-page-linux.out"
      # shellcheck disable=SC2086
      "$VESTIBAR_WINE" "$windows_build/vestibar-view.exe" $option "$folder/VESTIBAR.DOC" \
        </dev/null >"$work/code-page-windows.out" 2>/dev/null
      sed -i 's/^Summary of .*\r$/Summary of\r/' "$work/code-page-linux.out" \
        "$work/code-page-windows.out"
      if ! cmp -s "$work/code-page-linux.out" "$work/code-page-windows.out"; then
        echo "vestibar-view $option of sample-$generation: the text in code page 437 differs"
        status=1
      fi
    done
  done
  return $status
}

# vestibar-view /? is its --help on both systems, and the two help texts differ only in the word
# for the text it writes: UTF-8 on Linux, the console's code page on Windows.
compare_view_help() {
  local -
  set -f  # /? is no pattern of file names
  local system request status=0
  for system in linux windows; do
    for request in --help /?; do
      local name=help
      [ "$request" = /? ] && name=slash
      if [ "$system" = linux ]; then
        "$linux_build/vestibar-view" "$request"
      else
        "$VESTIBAR_WINE" "$windows_build/vestibar-view.exe" "$request" </dev/null
      fi >"$work/view-help-$system-$name.out" 2>&1
    done
    cmp -s "$work/view-help-$system-help.out" "$work/view-help-$system-slash.out" ||
      { echo "vestibar-view /? on $system: not its --help"; status=1; }
  done
  # The Windows help ends its lines with CR LF, as Windows text files do.
  if grep -q $'[^\r]$' "$work/view-help-windows-help.out"; then
    echo "vestibar-view --help on windows: a line without CR LF"
    status=1
  fi
  sed -i -e 's/\r$//' -e 's/ as text: each$/ as UTF-8 text: each/' "$work/view-help-windows-help.out"
  cmp -s "$work/view-help-linux-help.out" "$work/view-help-windows-help.out" ||
    { echo "vestibar-view --help: the Windows text differs from the Linux one"; status=1; }
  return $status
}

# The workbook of vestibar-view --xlsx, which the Windows build writes with a writer of its own,
# against the Linux build's, cell for cell, for the documents of the spreadsheet test.
compare_workbooks() {
  /usr/bin/python3 tests/compare_workbooks.py --view "$linux_build/vestibar-view" \
    --vestibar "$linux_build/vestibar" --sample-logs "$linux_build/vestibar-sample-logs" \
    --windows-view "$windows_build/vestibar-view.exe" --wine "$VESTIBAR_WINE" \
    --out "$work/workbooks" >"$work/workbooks.log" 2>&1
  local status=$?
  tail -n 1 "$work/workbooks.log"
  [ $status -eq 0 ] || grep '^FAILED' "$work/workbooks.log" | head -20
  return $status
}

# The Word documents of vestibar-view --docx, which both systems write with the same writer, byte
# for byte: of the documents of the spreadsheet test (tests/view_documents.py, made by
# compare_workbooks), each alone and all in one.
compare_word_documents() {
  local documents=("$work"/workbooks/documents/*.DOC "$work"/workbooks/documents/*/VESTIBAR.DOC)
  local status=0 i=0 document
  mkdir -p "$work/word"
  for document in "${documents[@]}" ALL; do
    local files=("$document")
    [ "$document" = ALL ] && files=("${documents[@]}")
    "$linux_build/vestibar-view" --docx -o "$work/word/$i-linux.docx" "${files[@]}" 2>/dev/null
    "$VESTIBAR_WINE" "$windows_build/vestibar-view.exe" --docx -o "$work/word/$i-windows.docx" \
      "${files[@]}" </dev/null 2>/dev/null
    if [ ! -s "$work/word/$i-linux.docx" ] ||
      ! cmp -s "$work/word/$i-linux.docx" "$work/word/$i-windows.docx"; then
      echo "vestibar-view --docx of $document: the Windows Word document differs"
      status=1
    fi
    i=$((i + 1))
  done
  [ $status -ne 0 ] || echo "$i Word documents alike, byte for byte"
  return $status
}

export -f run_case without_crlf
export linux_build windows_build cases

make_cases
names=$(ls "$cases")
count=$(echo "$names" | wc -l)
echo "$names" | xargs -P "$jobs" -I{} bash -c 'run_case {} linux && run_case {} windows'

# A folder that differs is converted once more on both systems, so that a hiccup of Wine itself
# does not count as a difference: under a heavy load its loader sometimes fails as a program
# ends ("Inconsistency detected by ld.so: dl-fini.c"), with exit status 127 and no output. What
# differed the first time is shown, and the summary tells how many folders needed a second try.
compare_case() {  # NAME
  diff -r "$cases/$1/linux" "$cases/$1/windows" >"$cases/$1/diff" 2>&1
}
differing=0
again=0
for name in $names; do
  compare_case "$name" && continue
  cp "$cases/$name/diff" "$cases/$name/first-diff"
  rm -rf "$cases/$name/linux" "$cases/$name/windows"
  run_case "$name" linux && run_case "$name" windows
  if compare_case "$name"; then
    again=$((again + 1))
    echo "--- $name differed once and not a second time:"
    head -40 "$cases/$name/first-diff"
    continue
  fi
  differing=$((differing + 1))
  echo "--- $name: the Windows build left other bytes"
  head -20 "$cases/$name/diff"
done
tools_status=0
compare_sample_tools || tools_status=1
compare_code_page_text || tools_status=1
compare_view_help || tools_status=1
compare_workbooks || tools_status=1
compare_word_documents || tools_status=1

kinds=$(echo "$names" | sed 's/-.*//' | sort | uniq -c | awk '{printf "%s%s %s", sep, $1, $2; sep=", "}')
failed_runs=$(cat "$cases"/*/linux/run1.status | grep -cv '^0$')
if [ "$differing" -eq 0 ] && [ "$tools_status" -eq 0 ]; then
  echo "the Windows build left the Linux build's bytes in all $count folders ($kinds;" \
    "$failed_runs first runs ended with a failure; $again converted a second time)"
else
  keep=true
  echo "FAILED: $differing of $count folders differ between the Linux and the Windows build;" \
    "they are kept in $cases"
  exit 1
fi
