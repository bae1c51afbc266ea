#!/usr/bin/env bash
# Checks the Debian package that scripts/package.sh made (or the one named): lintian on the
# archive; its version against what the programs' --version prints; its dependencies against the
# libraries the programs load; then the programs, unpacked with dpkg-deb -x into a temporary
# folder, run on sample logs there. None of this changes the machine. Only with CI=true, on a machine that is
# thrown away, the package is also installed with dpkg -i, its programs and `man vestibar` run,
# and removed with dpkg -r, after which none of its files may be left.
# Each failure is one line starting with "package check:"; the exit status is then 1.
set -euo pipefail
cd "$(dirname "$0")/.."

fail() {
  echo "package check: $1" >&2
  exit 1
}

if [ $# -gt 0 ]; then
  package=$1
else
  shopt -s nullglob
  packages=(build/package/vestibar_*.deb)
  shopt -u nullglob
  [ ${#packages[@]} -eq 1 ] ||
    fail "expected one build/package/vestibar_*.deb, found ${#packages[@]}"
  package=${packages[0]}
fi
[ -f "$package" ] || fail "$package: no such package"
package=$(realpath "$package")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "--- lintian $package"
lintian --fail-on error,warning "$package" || fail "lintian reports errors or warnings on $package"

dpkg-deb -x "$package" "$work/root"
bin=$work/root/usr/bin
for program in vestibar vestibar-view vestibar-sample-logs; do
  [ -x "$bin/$program" ] || fail "$package holds no /usr/bin/$program"
  [ -s "$work/root/usr/share/man/man1/$program.1.gz" ] ||
    fail "$package holds no manual page /usr/share/man/man1/$program.1.gz"
done
for document in README.md copyright changelog.gz; do
  [ -s "$work/root/usr/share/doc/vestibar/$document" ] ||
    fail "$package holds no /usr/share/doc/vestibar/$document"
done

# The installed README speaks of the installed programs, not of a clone's folders.
if grep -nE '(scripts|sample|build|src|tests)/' "$work/root/usr/share/doc/vestibar/README.md"; then
  fail "the installed README speaks of the folders of the source tree"
fi

version=$(dpkg-deb -f "$package" Version)
for program in vestibar vestibar-view vestibar-sample-logs; do
  shown=$("$bin/$program" --version)
  expected="$program $version"
  [ "$program" = vestibar ] && expected="VESTIBAR $version"
  [ "$shown" = "$expected" ] ||
    fail "the package's version is $version, but its $program --version prints '$shown'"
done

# The Debian package that holds a file the loader found, under either of the names that a merged
# /usr gives it.
owner_of() {
  local path=$1 other
  case "$path" in
    /usr/*) other=${path#/usr} ;;
    *) other=/usr$path ;;
  esac
  { dpkg-query -S "$path" 2>/dev/null || dpkg-query -S "$other" 2>/dev/null; } |
    sed -n '1s/^\([^:,]*\).*/\1/p'
}

# Every library that a program asks for by name must come from a package that Depends names.
depends=" $(dpkg-deb -f "$package" Depends | sed 's/([^)]*)//g; s/[,|]/ /g') "
for program in "$bin"/*; do
  for library in $(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    path=$(ldd "$program" | awk -v library="$library" '
      $1 == library && $2 == "=>" { print $3; exit }
      { n = split($1, parts, "/") } n > 1 && parts[n] == library { print $1; exit }')
    [ -n "$path" ] || fail "$(basename "$program") needs $library, which the loader does not find"
    owner=$(owner_of "$path")
    [ -n "$owner" ] || fail "no installed package holds $path, which $(basename "$program") loads"
    case "$depends" in
      *" $owner "*) ;;
      *) fail "$(basename "$program") loads $library from $owner; Depends names only$depends" ;;
    esac
  done
done

# run_programs FOLDER BIN: makes sample logs of both generations in FOLDER with the programs in
# BIN, converts them and reads each document back, checking the first call of each.
run_programs() {
  local folder=$1 bin=$2 generation first csv
  for generation in 2.23 3.00; do
    case $generation in
      2.23) first="1996-03-11,08:52:00,42.0,,V-OK,C:\\VORN\\VOICE\\V0000041.VOC,no" ;;
      3.00) first="1998-06-02,08:15:00,35.0,,V-OK,C:\\VORN\\VM\\M0000101.VOC,no" ;;
    esac
    "$bin/vestibar-sample-logs" --generation "$generation" "$folder/$generation" >/dev/null ||
      fail "$bin/vestibar-sample-logs could not write the $generation logs"
    (cd "$folder/$generation" && "$bin/vestibar" </dev/null >/dev/null) ||
      fail "$bin/vestibar failed on the $generation sample logs"
    csv=$("$bin/vestibar-view" --csv "$folder/$generation/VESTIBAR.DOC") ||
      fail "$bin/vestibar-view failed on the document of the $generation sample logs"
    [ "$(printf '%s\n' "$csv" | sed -n '2{s/\r$//;p}')" = "$first" ] ||
      fail "the document of the $generation sample logs does not begin with the call $first"
  done
}

echo "--- the unpacked programs, in $work"
run_programs "$work" "$bin"
page=$work/root/usr/share/man/man1/vestibar.1.gz
MANPAGER="cat" man -l "$page" 2>/dev/null | grep VESTIBAR >/dev/null ||
  fail "the unpacked manual page of vestibar does not show"

if [ "${CI:-}" = true ]; then
  echo "--- installed with dpkg -i (CI)"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  if dpkg-query -W -f='${Status}' vestibar 2>/dev/null | grep -q ' installed$'; then
    fail "vestibar is installed already; the check would remove it"
  fi
  $sudo dpkg -i "$package" || fail "dpkg -i $package failed"
  files=$(dpkg-query -L vestibar)
  [ "$(command -v vestibar)" = /usr/bin/vestibar ] || fail "vestibar is not /usr/bin/vestibar"
  mkdir "$work/installed"
  run_programs "$work/installed" /usr/bin
  MANPAGER="cat" man vestibar 2>/dev/null | grep VESTIBAR >/dev/null ||
    fail "man vestibar shows no page"
  $sudo dpkg -r vestibar || fail "dpkg -r vestibar failed"
  if dpkg-query -W -f='${Status}' vestibar 2>/dev/null | grep -qv 'not-installed$'; then
    fail "dpkg still knows vestibar after dpkg -r: $(dpkg-query -W -f='${Status}' vestibar)"
  fi
  while IFS= read -r path; do
    # Folders such as /usr/bin belong to other packages too and stay; the package's own go.
    if [ -e "$path" ] && { [ ! -d "$path" ] || [ "$path" = /usr/share/doc/vestibar ]; }; then
      fail "dpkg -r vestibar left $path"
    fi
  done <<<"$files"
fi
echo "--- the package $(basename "$package") passed its checks"
