#!/usr/bin/env bash
# Runs VESTIBAR.EXE under Wine in an 80x25 terminal (tmux) and looks at the screen as a user
# would: the banner on row 1, the progress on row 3 blinking, the pause after a missing log that
# a key ends, "Ready." in the quiet colours, and Ctrl+C between two steps, which ends the run with
# exit status 130 and a report in the terminal's own colours; and the other two programs started
# as Explorer starts them: vestibar-view beside a VESTIBAR.DOC and with a document dropped onto
# it, page by page, and without one, and vestibar-sample-logs, which writes its sample folders.
# Wine draws the console itself, so the screens are compared, not the bytes.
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
# named, with the arguments after it, as a document dropped onto it is one). With "batch" the
# Command Prompt runs the folder's commands.bat instead, with the programs' folder on the PATH.
start() {  # FOLDER [own [PROGRAM [ARGUMENT...]]|batch]
  [ -n "$socket" ] && tmux -L "$socket" kill-server 2>/dev/null
  socket="vestibar-console-$$-${#sockets[@]}"
  sockets+=("$socket")
  local program="'$wine' cmd /c '$(windows_path "$build")\\VESTIBAR.EXE'" argument
  [ "${2:-}" = own ] && program="'$wine' '$build/${3:-VESTIBAR.EXE}'"
  for argument in "${@:4}"; do program+=" '$argument'"; done
  [ "${2:-}" = batch ] && program="'$wine' cmd /c '$(windows_path "$1")\\commands.bat'"
  tmux -L "$socket" new-session -d -s console -x 80 -y 25 \
    "cd '$1' && $program; echo \"status \$?\"; sleep 600" ||
    echo "tmux did not start a terminal" >&2
}

# Waits until the screen is no longer the one given.
wait_for_change() {  # SCREEN [SECONDS]
  local tries=$((${2:-30} * 20))
  until [ "$(screen)" != "$1" ]; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    sleep 0.05
  done
  sleep 0.2  # the rest of the page
}

# Waits until the row no longer begins with the text.
wait_for_change_of_row() {  # ROW TEXT [SECONDS]
  local tries=$((${3:-30} * 20))
  while starts_with "$(row "$1")" "$2"; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    sleep 0.05
  done
}

# Presses a key for each next page, until the window asks for the key that closes it.
page_to_the_end() {
  local page before
  for page in $(seq 1 20); do
    screen | grep -qF "Press any key to close this window." && return 0
    before=$(screen)
    tmux -L "$socket" send-keys -t console x
    wait_for_change "$before" >/dev/null
  done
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

echo "=== vestibar-view double-clicked: the document page by page, as more shows it"
mkdir -p "$work/view-own"
"$wine" "$build/vestibar-sample-logs.exe" --generation 2.23 --voice 30 --fax 30 "$work/view-own" \
  </dev/null >/dev/null
(cd "$work/view-own" && "$wine" "$build/VESTIBAR.EXE" </dev/null >/dev/null)
# The text as vestibar-view writes it into a file, without its CR.
shown_text=$(cd "$work/view-own" && "$wine" "$build/vestibar-view.exe" --utf8 VESTIBAR.DOC \
  </dev/null | tr -d '\r')
# Every line that the window showed, its history too, a line that Wine broke as one, without the
# blanks at its end, up to the prompt that closes the window.
window_history() {
  tmux -L "$socket" capture-pane -p -J -S - -t console | sed -e 's/ *$//' -e '/^Press any key/,$d'
}
start "$work/view-own" own vestibar-view.exe
check "the first page shows the document's header" wait_for "Faxnumber/Fax-ID:"
check "the header stands on the first row" starts_with "$(row 1)" "Date:"
check "the page waits below its last line" wait_for "-- More --"
# A line as wide as the window takes two rows of a console that moves on after its last column,
# one in Wine's: the page is full in either.
check "the prompt stands below the page's lines, in the window" \
  test "$(row_of "-- More --")" -ge 18
check "the page waits for a key" not wait_for "Press any key" 1
first_page=$(screen)
tmux -L "$socket" send-keys -t console x
check "a key shows the next page" wait_for_change "$first_page"
check "the next page has no header" not starts_with "$(row 1)" "Date:"
page_to_the_end
check "the last page asks for the key that closes the window" \
  wait_for "Press any key to close this window."
check "every line of the document stood in the window, in order, and no prompt is left" \
  test "$(window_history)" = "$shown_text"
tmux -L "$socket" send-keys -t console x
check "the key ends vestibar-view" wait_for "status 0"

mkdir -p "$work/view-drop"
cp "$work/view-own/VESTIBAR.DOC" "$work/view-drop/DROPPED.DOC"
start "$work/view-drop" own vestibar-view.exe "$(windows_path "$work/view-drop")\\DROPPED.DOC"
check "a document dropped onto vestibar-view shows" wait_for "Faxnumber/Fax-ID:"
check "its first page waits for a key" wait_for "-- More --"
tmux -L "$socket" send-keys -t console q
check "the dropped document's second page shows" wait_for_change_of_row 1 "Date:"
page_to_the_end
tmux -L "$socket" send-keys -t console x
check "the key ends vestibar-view with the dropped document shown" wait_for "status 0"

# Without a document, and vestibar-sample-logs without a word, say what to do and wait too.
mkdir -p "$work/own-window-tools"
start "$work/own-window-tools" own vestibar-view.exe
check "vestibar-view without a document says so" wait_for "this folder holds none:"
check "vestibar-view says how to show one" wait_for_joined "Drop a document onto vestibar-view.exe"
check "vestibar-view asks for a key after it" wait_for "Press any key to close this window."
check "what it says fits the window" test "$(row_of "Press any key")" -le 10
tmux -L "$socket" send-keys -t console x
check "the key ends vestibar-view with the status of no document" wait_for "status 2"
start "$work/own-window-tools" own vestibar-sample-logs.exe
check "vestibar-sample-logs writes the sample folders" wait_for_joined "into $(windows_path "$work/own-window-tools")\\sample-3.00"
check "vestibar-sample-logs asks for a key after it" wait_for "Press any key to close this window."
check "the 2.23 logs stand beside it" test -s "$work/own-window-tools/sample-2.23/KESTAL.LOG"
check "the 3.00 logs stand beside it" test -s "$work/own-window-tools/sample-3.00/VORNOUT.LOG"
tmux -L "$socket" send-keys -t console x
check "the key ends vestibar-sample-logs" wait_for "status 0"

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
