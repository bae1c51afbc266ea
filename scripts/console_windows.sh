#!/usr/bin/env bash
# Runs VESTIBAR.EXE under Wine in an 80x25 terminal (tmux) and looks at the screen as a user
# would: the banner on row 1, the progress on row 3 blinking, the pause after a missing log that
# a key ends, "Ready." in the quiet colours, and Ctrl+C between two steps, which ends the run with
# exit status 130 and a report in the terminal's own colours. Wine draws the console itself, so
# the screens are compared, not the bytes.
#
#   scripts/console_windows.sh WINDOWS_BUILD
#
# Runs under the caller's Wine session (scripts/wine_session.sh) or in one of its own.
set -uo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:?the Windows build folder}" && pwd)
command -v tmux >/dev/null || { echo "tmux is not installed" >&2; exit 1; }
# The terminal shows UTF-8, and Wine gives the console the OEM code page 437 of this locale.
export LC_ALL=C.UTF-8

if [ -z "${WINEPREFIX:-}" ]; then
  # shellcheck source=scripts/wine_session.sh
  source scripts/wine_session.sh
  wine_start || exit 1
fi
wine=${VESTIBAR_WINE:-/usr/lib/wine/wine64}

work=$(mktemp -d "${TMPDIR:-/tmp}/vestibar-console.XXXXXX")
# Each terminal has a tmux server of its own, so that one that is ending cannot take the next.
sockets=()
socket=""
desktop_pid=""
cleanup() {
  local each
  for each in "${sockets[@]}"; do tmux -L "$each" kill-server 2>/dev/null; done
  if [ -n "$desktop_pid" ]; then
    kill "$desktop_pid" 2>/dev/null
    wait "$desktop_pid" 2>/dev/null
  fi
  rm -rf "$work"
  [ -n "${wine_server_pid:-}" ] && wine_stop
}
trap cleanup EXIT

# Wine reads a console's keys only while its desktop process runs (see tests/wine_desktop.cpp).
"$wine" "$build/wine_desktop.exe" "$work/desktop-up" </dev/null >/dev/null 2>&1 &
desktop_pid=$!
tries=0
until [ -e "$work/desktop-up" ]; do
  [ $((tries += 1)) -le 600 ] || { echo "Wine's desktop did not come up" >&2; exit 1; }
  sleep 0.05
done

failures=0
check() {  # DESCRIPTION COMMAND...
  local what=$1
  shift
  if "$@"; then
    echo "ok: $what"
  else
    echo "FAILED: $what"
    echo "--- the screen:"
    tmux -L "$socket" capture-pane -p -e -t console | cat -v
    failures=$((failures + 1))
  fi
}

screen() { tmux -L "$socket" capture-pane -p -t console; }
row() { screen | sed -n "$1p"; }
attributed_row() { tmux -L "$socket" capture-pane -p -e -t console | sed -n "$1p"; }
# Whether the row's text is drawn blinking (SGR 5, alone or among other attributes).
blinks() { attributed_row "$1" | grep -Eq $'\e\\[([0-9;]*;)?5(;[0-9;]*)?m'; }
# The first row that shows the text, or nothing.
row_of() { screen | grep -nF -- "$1" | head -1 | cut -d: -f1; }
# Whether the first row that shows the text blinks.
blinks_at() {
  local at
  at=$(row_of "$1")
  [ -n "$at" ] && blinks "$at"
}
not() { ! "$@"; }
starts_with() { [[ "$1" == "$2"* ]]; }

# The screen as one line without blanks: Wine's console breaks a long line where it likes.
joined_screen() { screen | tr -d '\n '; }

wait_for() {  # TEXT [SECONDS]
  local tries=$((${2:-30} * 20))
  until screen | grep -qF -- "$1"; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    sleep 0.05
  done
}

wait_for_joined() {  # TEXT [SECONDS]
  local tries=$((${2:-30} * 20))
  until joined_screen | grep -qF -- "${1// /}"; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    sleep 0.05
  done
}

# The name Wine gives a folder of this system.
windows_path() { local path=${1//\//\\}; echo "Z:$path"; }

# Starts the program in the folder, in a fresh 80x25 terminal, from a Command Prompt (wine cmd)
# that shares its console window; the shell then shows its status. With "own" it is started
# alone, as Explorer starts it: Wine gives it a console of its own (VESTIBAR.EXE, or the program
# named). With "batch" the Command Prompt runs the folder's commands.bat instead, with the
# programs' folder on the PATH.
start() {  # FOLDER [own [PROGRAM]|batch]
  [ -n "$socket" ] && tmux -L "$socket" kill-server 2>/dev/null
  socket="vestibar-console-$$-${#sockets[@]}"
  sockets+=("$socket")
  local program="'$wine' cmd /c '$(windows_path "$build")\\VESTIBAR.EXE'"
  [ "${2:-}" = own ] && program="'$wine' '$build/${3:-VESTIBAR.EXE}'"
  [ "${2:-}" = batch ] && program="'$wine' cmd /c '$(windows_path "$1")\\commands.bat'"
  tmux -L "$socket" new-session -d -s console -x 80 -y 25 \
    "cd '$1' && $program; echo \"status \$?\"; sleep 600" ||
    echo "tmux did not start a terminal" >&2
}

now() { date +%s%N; }

echo "=== a run without logs: two pauses, each ended by a key"
mkdir -p "$work/no-logs"
start "$work/no-logs"
check "the first missing log is shown" wait_for "Can't find KESTAL.LOG..."
started=$(now)
check "the banner stands on row 1" starts_with "$(row 1)" "VESTIBAR.EXE v 2.00"
check "row 2 is empty" test -z "$(row 2 | tr -d ' ')"
check "the message stands on row 3" test "$(row_of "Can't find KESTAL.LOG...")" = 3
check "the message blinks" blinks 3
tmux -L "$socket" send-keys -t console k
check "the second missing log is shown" wait_for "Can't find VORN.LOG..."
tmux -L "$socket" send-keys -t console k
check "the run ends" wait_for "status 0"
ended=$(now)
# Without the keys the two pauses take two seconds.
check "the keys ended the pauses" test $(((ended - started) / 1000000)) -lt 1600
check "\"Ready.\" stands on row 3" test "$(row_of "Ready.")" = 3
check "\"Ready.\" does not blink" not blinks_at "Ready."
check "what the shell writes after the run does not blink" not blinks_at "status 0"
check "the document was written" test -s "$work/no-logs/VESTIBAR.DOC"

echo "=== Ctrl+C in the pause after a missing log"
mkdir -p "$work/break"
printf '\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0' >"$work/break/KESTAL.LOG"
# Wine's cmd ends at the break itself, so the program is started in a window of its own, which
# then waits for a key after the report.
start "$work/break" own
check "the missing fax log is shown" wait_for "Can't find VORN.LOG..."
tmux -L "$socket" send-keys -t console C-c
check "the break is reported" wait_for "vestibar: stopped by the keyboard break"
check "the window asks for a key after the report" wait_for "Press any key to close this window."
tmux -L "$socket" send-keys -t console x
check "the run ends with exit status 130" wait_for "status 130"
check "the message blinks until the break" blinks_at "Can't find VORN.LOG..."
check "the report does not blink" not blinks_at "vestibar: stopped by the keyboard break"
check "the run is left unfinished, with its mark" test -f "$work/break/VESTIBAR.RUN"

echo "=== started as Explorer starts it: the window waits for a key after the last words"
mkdir -p "$work/own-window"
start "$work/own-window" own
check "the first missing log is shown" wait_for "Can't find KESTAL.LOG..."
tmux -L "$socket" send-keys -t console k
check "the second missing log is shown" wait_for "Can't find VORN.LOG..."
tmux -L "$socket" send-keys -t console k
check "the window asks for a key after \"Ready.\"" wait_for "Press any key to close this window."
check "the prompt stands below \"Ready.\"" test "$(row_of "Press any key")" -gt "$(row_of "Ready.")"
check "the program waits for the key" not wait_for "status 0" 1
tmux -L "$socket" send-keys -t console x
check "the key ends the program" wait_for "status 0"

mkdir -p "$work/own-window-failure/VESTIBAR.TMP"
start "$work/own-window-failure" own
check "a failure is reported" wait_for "vestibar: VESTIBAR.TMP: is a folder"
check "the window asks for a key after the report" wait_for "Press any key to close this window."
check "the prompt stands below the report" \
  test "$(row_of "Press any key")" -gt "$(row_of "VESTIBAR.TMP: is a folder")"
check "the program waits for the key" not wait_for "status 1" 1
tmux -L "$socket" send-keys -t console x
check "the key ends the program with the failure's status" wait_for "status 1"

# The other two programs, started without a word, say how to use them and wait too.
mkdir -p "$work/own-window-tools"
start "$work/own-window-tools" own vestibar-view.exe
check "vestibar-view shows its help" wait_for "--version  show the version and exit"
check "vestibar-view asks for a key after its help" wait_for "Press any key to close this window."
tmux -L "$socket" send-keys -t console x
check "the key ends vestibar-view" wait_for "status 0"
start "$work/own-window-tools" own vestibar-sample-logs.exe
check "vestibar-sample-logs says what is missing" wait_for "--generation is missing"
check "vestibar-sample-logs asks for a key after it" wait_for "Press any key to close this window."
tmux -L "$socket" send-keys -t console x
check "the key ends vestibar-sample-logs with the status of bad arguments" wait_for "status 2"

echo "=== started from a Command Prompt: no waiting"
mkdir -p "$work/command-prompt/VESTIBAR.TMP"
start "$work/command-prompt"
check "the run ends at once after the report" wait_for "status 1"
check "no key is asked for" not wait_for "Press any key" 0

# A batch file of the folder, run by start FOLDER batch.
batch() {  # FOLDER COMMAND...
  local folder=$1
  shift
  {
    echo "@echo off"
    echo "set PATH=$(windows_path "$build");%PATH%"
    printf '%s\n' "$@"
  } | sed 's/$/\r/' >"$folder/commands.bat"
}

echo "=== a report that names a folder of umlauts, at the code pages 437 and 850"
umlauts="$work/Jörg Müller Ørsted"
mkdir -p "$umlauts"
printf 'A FINISHED DOCUMENT\r\n' >"$umlauts/VESTIBAR.DOC"
report="vestibar: $(windows_path "$work")\\Jörg Müller Ørsted: no logs in this folder"
for page in 437 850; do
  batch "$umlauts" "chcp $page >nul" "VESTIBAR.EXE" "echo status %ERRORLEVEL%"
  start "$umlauts" batch
  check "the run ends at $page" wait_for "status 1"
  check "the report names the folder as it is at $page" wait_for_joined "$report"
done
# Into a file the report goes in the console's code page, which type shows as it is.
batch "$umlauts" "chcp 850 >nul" "VESTIBAR.EXE 2>report.txt" "type report.txt" \
  "echo status %ERRORLEVEL%"
start "$umlauts" batch
check "the report into a file is read back at 850" wait_for_joined "$report"

echo "=== a report longer than a row breaks between two words"
# The sample tool's, as no screen of the converter stands before it: Wine's console counts the
# control sequences that give the screen its attributes back as columns of the row that follows.
mkdir -p "$work/long-report"
batch "$work/long-report" "vestibar-sample-logs --generation 2.23 --fax-in 3 logs" \
  "echo status %ERRORLEVEL%"
start "$work/long-report" batch
check "the tool ends with the status of bad arguments" wait_for "status 2"
report_rows() { screen | sed -n '/^vestibar-sample-logs: /,/has --fax$/p'; }
check "the long report breaks between words" test "$(report_rows | paste -sd ' ')" = \
  "vestibar-sample-logs: --fax-in and --fax-out belong to generation 3.00; 2.23 has --fax"
check "the long report takes two rows within 79 columns" \
  test "$(report_rows | awk 'length($0) <= 79' | wc -l)" = 2

echo "=== vestibar-view | more at the code page 437"
mkdir -p "$work/view"
"$wine" "$build/vestibar-sample-logs.exe" --generation 2.23 "$work/view" </dev/null >/dev/null
batch "$work/view" "VESTIBAR.EXE >nul" "vestibar-view VESTIBAR.DOC | more"
start "$work/view" batch
check "the rule line shows through more" wait_for "$(printf '\u2500%.0s' {1..80})"
check "the umlauts show through more" wait_for "BÜRO SCHRÖDER KG"

if [ "$failures" -gt 0 ]; then
  echo "FAILED: $failures checks of the Windows console"
  exit 1
fi
echo "the Windows console showed every screen as it should"
