#!/usr/bin/env bash
# Makes the download for Windows users, build/package/vestibar-VERSION-win64.zip: the three
# programs of a Release cross-build (VESTIBAR.EXE, vestibar-view.exe, vestibar-sample-logs.exe),
# README.txt with Windows line ends, and the manual pages as text with Windows line ends. The zip
# unpacks into a folder of its name. Its files carry the time of the last commit and fixed modes,
# and the programs are linked without a time stamp, so that the same tree gives the same zip
# (scripts/check_windows_zip.sh checks that two builds give the same bytes).
#
#   scripts/package_windows.sh [WINDOWS_BUILD]
#
# Without a build folder it makes a Release cross-build of the programs alone in
# build/package-windows.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
output=build/package

scripts/install-deps.sh --package
version=$(sed -n 's/.*programVersion = "\([0-9.]*\)".*/\1/p' src/text/program_version.h)
name="vestibar-$version-win64"

if [ $# -gt 0 ]; then
  build=$(cd "$1" && pwd)
else
  build="$root/build/package-windows"
  cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
  cmake --build "$build" -j "${VESTIBAR_JOBS:-$(nproc)}" --target vestibar vestibar-view vestibar-sample-logs
fi

staging=$(mktemp -d "${TMPDIR:-/tmp}/vestibar-zip.XXXXXX")
trap 'rm -rf "$staging"' EXIT
folder="$staging/$name"
mkdir -p "$folder"

# Windows line ends for the texts; the programs as they were built.
crlf() { sed 's/\r*$/\r/'; }
cp "$build/VESTIBAR.EXE" "$build/vestibar-view.exe" "$build/vestibar-sample-logs.exe" "$folder/"
crlf <doc/windows-readme.txt >"$folder/README.txt"
for page in vestibar vestibar-view vestibar-sample-logs; do
  # Plain text: no bold or underline by overstriking, no control sequences.
  groff -man -rwindows=1 -Tascii -P-c -P-b -P-u -P-o "doc/$page.1" 2>/dev/null | crlf >"$folder/$page.txt"
done

# The same modes whatever the umask, and the same time for every entry.
chmod 0755 "$folder"/*.EXE "$folder"/*.exe
chmod 0644 "$folder"/*.txt
time=$(git log -1 --format=%ct 2>/dev/null || echo 315532800)
find "$folder" -exec touch -h -d "@$time" {} +
mkdir -p "$output"
rm -f "$output/$name.zip"
# In the order of their names, without the folder's own entry or the unpacking user's ids.
(cd "$staging" && find "$name" -type f | LC_ALL=C sort | TZ=UTC zip -q -X -D "$root/$output/$name.zip" -@)
echo "made $output/$name.zip"
