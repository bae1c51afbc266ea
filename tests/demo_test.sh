#!/usr/bin/env bash
# Runs scripts/demo.sh as a new user would, in a clean clone of the source's last commit, on a
# terminal (script(1) gives it one), and checks what it shows: it ends with status 0, wipes
# nothing it showed (no control sequence clears the screen), shows both documents, names the
# programs' folder and the command that puts them on the PATH, after which the programs answer by
# their names; and it asks install-deps.sh for nothing beyond the demo's own packages. The demo's
# install is a dry run here, and apt-get and sudo are stand-ins that fail, so the test installs
# nothing: it runs where the packages are installed already.
#
#   tests/demo_test.sh SOURCE_FOLDER OUTPUT_FOLDER
#
# Exit status 0 when all holds, 1 when not, 77 (skipped) where SOURCE_FOLDER is no git work tree
# or VESTIBAR_DEMO_TEST=OFF leaves the demo to another build.
set -uo pipefail
source=${1:?needs the source folder}
out=${2:?needs the folder for what the demo shows}
demo_packages=(cmake g++ make libxlsxwriter-dev zlib1g-dev)

if [ "${VESTIBAR_DEMO_TEST:-ON}" = OFF ]; then
  echo "SKIPPED: this build leaves the demo to another (VESTIBAR_DEMO_TEST=OFF)"
  exit 77
fi

if ! git -C "$source" rev-parse --verify -q HEAD >/dev/null 2>&1; then
  echo "SKIPPED: $source is no git work tree with a commit to clone"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
clone="$work/clone"
if ! git clone -q "$source" "$clone" ||
  ! git -C "$clone" checkout -q --detach "$(git -C "$source" rev-parse HEAD)"; then
  echo "FAILED: cannot clone $source"
  exit 1
fi

mkdir "$work/bin"
for tool in apt-get sudo; do
  printf '#!/bin/sh\necho "the demo ran %s $*" >&2\nexit 1\n' "$tool" >"$work/bin/$tool"
  chmod +x "$work/bin/$tool"
done

transcript="$out/demo.out"
(
  cd "$clone" &&
    PATH="$work/bin:$PATH" VESTIBAR_INSTALL_DRY_RUN=1 VESTIBAR_JOBS=4 \
      script -qec scripts/demo.sh /dev/null </dev/null
) >"$transcript" 2>&1
status=$?
# What the terminal showed, line by line.
shown=$(tr -d '\r' <"$transcript")

failures=0
check() {  # check WHAT COMMAND...: the command must succeed
  local what=$1
  shift
  if ! "$@"; then
    echo "FAILED: $what"
    failures=$((failures + 1))
  fi
}
shows() { grep -qF -- "$1" <<<"$shown"; }
only_demo_packages() {  # only_demo_packages LINE_START
  local line word
  line=$(grep -m1 "^$1" <<<"$shown") || return 1
  for word in ${line#"$1"}; do
    [ "$word" = nothing ] || [[ " ${demo_packages[*]} " == *" $word "* ]] || return 1
  done
}

programs="$clone/build/demo"
check "the demo ended with status $status" test "$status" -eq 0
check "the demo cleared the screen or wrote other control sequences" \
  test "$(grep -c $'\e' <<<"$shown")" -eq 0
for generation in 2.23 3.00; do
  check "the demo did not show sample/$generation/VESTIBAR.DOC" \
    shows "=== sample/$generation/VESTIBAR.DOC"
done
check "the demo did not show the documents' header" \
  shows "Date:      Start:   Time:  Faxnumber/Fax-ID:"
check "the demo did not name the programs' folder" shows "The programs are in $programs:"
check "the demo did not name the command that puts them on the PATH" \
  shows "export PATH=\"$programs:\$PATH\""
check "the demo asked install-deps.sh for more than ${demo_packages[*]}" \
  only_demo_packages "install-deps: asked for "
check "the demo would install more than ${demo_packages[*]}" \
  only_demo_packages "install-deps: would install "
if export_line=$(grep -m1 -o 'export PATH=.*' <<<"$shown"); then
  for program in vestibar vestibar-view vestibar-sample-logs; do
    check "$program does not answer by its name after the demo's export" \
      bash -c "$export_line && cd '$work' && $program --version >/dev/null"
  done
fi

if [ "$failures" -gt 0 ]; then
  echo "--- what the demo showed ($transcript):"
  cat "$transcript"
  exit 1
fi
echo "the demo passed its checks; what it showed is in $transcript"
