#!/usr/bin/env bash
# Checks the download for Windows users: the zip that scripts/package_windows.sh makes of the given
# Windows build and the zip it makes of a clean build of its own, in a temporary folder elsewhere,
# must be the same bytes; and the zip holds the three programs, README.txt and the three text
# manuals, the texts with Windows line ends, and each program its version resource and manifest
# (VESTIBAR.EXE its icon too), and the manuals of vestibar-view and vestibar-sample-logs without
# the words of POSIX systems. Its last line gives the zip's size.
#
#   scripts/check_windows_zip.sh WINDOWS_BUILD
set -uo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:?the Windows build folder}" && pwd)
version=$(sed -n 's/.*programVersion = "\([0-9.]*\)".*/\1/p' src/text/program_version.h)
zip="build/package/vestibar-$version-win64.zip"

work=$(mktemp -d "${TMPDIR:-/tmp}/vestibar-zip-check.XXXXXX")
trap 'rm -rf "$work"' EXIT

scripts/package_windows.sh "$build" >/dev/null || { echo "FAILED: no zip of $build"; exit 1; }
cp "$zip" "$work/first.zip"
cmake -S . -B "$work/clean" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >"$work/clean.log" 2>&1 &&
  cmake --build "$work/clean" -j "${VESTIBAR_JOBS:-$(nproc)}" \
    --target vestibar vestibar-view vestibar-sample-logs >>"$work/clean.log" 2>&1 ||
  { echo "FAILED: the clean build did not build; see its log:"; tail -20 "$work/clean.log"; exit 1; }
scripts/package_windows.sh "$work/clean" >/dev/null || { echo "FAILED: no zip of the clean build"; exit 1; }

status=0
if ! cmp -s "$work/first.zip" "$zip"; then
  echo "FAILED: two builds gave two zips; what differs:"
  mkdir -p "$work/one" "$work/two"
  (cd "$work/one" && unzip -q "$work/first.zip") && (cd "$work/two" && unzip -q "$OLDPWD/$zip")
  diff -r "$work/one" "$work/two" | head -10
  status=1
fi
name="vestibar-$version-win64"
expected="$name/README.txt $name/VESTIBAR.EXE $name/vestibar-sample-logs.exe $name/vestibar-sample-logs.txt $name/vestibar-view.exe $name/vestibar-view.txt $name/vestibar.txt"
listed=$(unzip -Z1 "$zip" | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')
if [ "$listed" != "$(echo "$expected" | tr ' ' '\n' | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')" ]; then
  echo "FAILED: the zip holds $listed"
  status=1
fi
# The manuals of vestibar-view and vestibar-sample-logs speak of Windows alone: no word of a
# POSIX system's (its locks, users, permission bits, temporary folder, tools).
posix_words='flock|sudo|umask|sticky|setuid|setgid|TMPDIR|/tmp|df -i|ls -b|hard link|owner and group|/srv|less -S|grep|dos2unix|iconv|SIGPIPE|terminal'
for page in vestibar-view vestibar-sample-logs; do
  unzip -p "$zip" "$name/$page.txt" >"$work/$page.txt"
  if grep -nE "$posix_words" "$work/$page.txt" >"$work/$page.posix"; then
    echo "FAILED: $page.txt speaks of POSIX systems:"
    head -5 "$work/$page.posix"
    status=1
  fi
done
unzip -p "$zip" "$name/README.txt" >"$work/README.txt"
if grep -q $'[^\r]$' "$work/README.txt"; then
  echo "FAILED: README.txt has lines without a Windows line end"
  status=1
fi
# Each program is a Windows program of the family: its version resource (16), its manifest (24)
# and, for VESTIBAR.EXE, its icon (3 and 14), as the resource directory's types list them.
objdump=${VESTIBAR_OBJDUMP:-x86_64-w64-mingw32-objdump}
for program in VESTIBAR.EXE vestibar-view.exe vestibar-sample-logs.exe; do
  unzip -p "$zip" "$name/$program" >"$work/$program"
  types=$("$objdump" -p "$work/$program" | sed -n 's/^[0-9a-f]*   Entry: ID: 0x0*\([0-9a-f]*\),.*/\1/p' |
    tr '\n' ' ')
  wanted="10 18 "
  [ "$program" = VESTIBAR.EXE ] && wanted="3 e 10 18 "
  [ "$types" = "$wanted" ] || { echo "FAILED: $program has the resources $types"; status=1; }
  # Read whole before grep looks, which may stop at its first find (pipefail would count that).
  strings "$work/$program" >"$work/$program.strings"
  strings -el "$work/$program" >"$work/$program.wide-strings"
  for text in 'level="asInvoker"' '<longPathAware' '<activeCodePage' '>UTF-8<'; do
    grep -qF "$text" "$work/$program.strings" ||
      { echo "FAILED: $program's manifest lacks $text"; status=1; }
  done
  grep -qx "$version" "$work/$program.wide-strings" ||
    { echo "FAILED: $program's version resource lacks $version"; status=1; }
done
[ $status -eq 0 ] || exit 1
echo "two builds gave the same zip, $zip: $(stat -c %s "$zip") bytes"
