#!/usr/bin/env bash
# Installs with apt-get what one of these needs and this machine lacks; what is there stays as it
# is.
#   scripts/install-deps.sh --demo   what scripts/demo.sh needs to build and run the programs:
#                                    cmake, g++, make, libxlsxwriter-dev for vestibar-view's
#                                    --xlsx and zlib1g-dev for its --docx (without the packages
#                                    they only recommend)
#   scripts/install-deps.sh          what building and testing needs (scripts/test.sh): the
#                                    demo's packages, GoogleTest, the MinGW-w64 cross compiler
#                                    with zlib, Wine and tmux for the Windows build and its tests,
#                                    chromium and openpyxl for the tests of vestibar-view's page
#                                    and spreadsheet, LibreOffice's Calc and Writer (without what
#                                    they recommend) as a second reader of the spreadsheets and
#                                    the reader of the Word documents, with AbiWord,
#                                    python3-docx and poppler-utils (pdftotext) beside them,
#                                    and clang-tidy for the checks of the sources
# and, added to either:
#   --fuzz      clang with its libFuzzer runtime (fuzz/run.sh)
#   --package   what makes and checks the Debian package (dpkg-dev for dpkg-shlibdeps, file,
#               which CPack asks it through, lintian, man-db) and the Windows zip (zip,
#               groff-base)
#   --dry-run   installs nothing: names the packages asked for and those missing
# VESTIBAR_INSTALL_DRY_RUN=1 in the environment makes every run a dry run, also one that another
# script starts (scripts/demo.sh's test runs the demo so).
set -euo pipefail

usage="usage: scripts/install-deps.sh [--demo] [--fuzz] [--package] [--dry-run]"
demo=false
fuzz=false
package=false
dry_run=false
[ "${VESTIBAR_INSTALL_DRY_RUN:-}" != 1 ] || dry_run=true
for option in "$@"; do
  case "$option" in
    --demo) demo=true ;;
    --fuzz) fuzz=true ;;
    --package) package=true ;;
    --dry-run) dry_run=true ;;
    *)
      echo "$usage" >&2
      exit 2
      ;;
  esac
done

needed=()
missing=()
# Installed without the packages they recommend, which they do not need here.
lean=()
# need PACKAGE COMMAND...: the package is asked for, and missing where the command fails.
need() {
  local package=$1
  shift
  needed+=("$package")
  "$@" >/dev/null 2>&1 || missing+=("$package")
}
needLean() {
  local before=${#missing[@]}
  need "$@"
  if [ ${#missing[@]} -gt "$before" ]; then
    unset 'missing[-1]'
    lean+=("$1")
  fi
}

need cmake command -v cmake
need g++ command -v g++
need make command -v make
need libxlsxwriter-dev test -f /usr/include/xlsxwriter.h
# zlib packs vestibar-view's Word documents (and the Windows build's workbooks).
need zlib1g-dev test -f /usr/include/zlib.h
if ! $demo; then
  need libgtest-dev test -f /usr/include/gtest/gtest.h
  need googletest test -f /usr/src/googletest/CMakeLists.txt
  need g++-mingw-w64-x86-64-posix command -v x86_64-w64-mingw32-g++-posix
  need wine64 test -x /usr/lib/wine/wine64
  # zlib for the Windows build's spreadsheet writer.
  need libz-mingw-w64-dev test -f /usr/x86_64-w64-mingw32/lib/libz.a
  need tmux command -v tmux
  need chromium command -v chromium
  need python3-openpyxl /usr/bin/python3 -c 'import openpyxl'
  # LibreOffice reads the Windows and the Linux workbooks as a second reader.
  needLean libreoffice-calc-nogui test -f /usr/lib/libreoffice/program/libsclo.so
  # The Word documents of --docx: read back by python3-docx, laid out by LibreOffice's Writer and
  # by AbiWord into PDF, whose lines pdftotext gives.
  needLean libreoffice-writer-nogui test -f /usr/lib/libreoffice/program/libswlo.so
  need abiword command -v abiword
  need python3-docx /usr/bin/python3 -c 'import docx'
  need poppler-utils command -v pdftotext
  # The static checks of scripts/check_sources.sh.
  need clang-tidy command -v clang-tidy
fi
if $fuzz; then
  need clang command -v clang++
  need libclang-rt-14-dev \
    compgen -G '/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a'
fi
if $package; then
  need dpkg-dev command -v dpkg-shlibdeps
  need file command -v file
  need lintian command -v lintian
  need man-db command -v man
  need zip command -v zip
  need groff-base command -v groff
fi

if $dry_run; then
  echo "install-deps: asked for ${needed[*]}"
  wanted=("${missing[@]}" "${lean[@]}")
  echo "install-deps: would install ${wanted[*]:-nothing}"
  exit 0
fi
[ ${#missing[@]} -gt 0 ] || [ ${#lean[@]} -gt 0 ] || exit 0

echo "Installing with apt-get: ${missing[*]} ${lean[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
options=(-y -q)
if $demo && ! $fuzz && ! $package; then
  options+=(--no-install-recommends)
fi
# apt's lines of every package unpacked go into a log, shown only where the install fails.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
install() {
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install "$@"
}
if ! { $sudo apt-get update -q &&
  { [ ${#missing[@]} -eq 0 ] || install "${options[@]}" "${missing[@]}"; } &&
  { [ ${#lean[@]} -eq 0 ] || install -y -q --no-install-recommends "${lean[@]}"; }; } \
  >"$log" 2>&1; then
  tail -n 30 "$log" >&2
  echo "install-deps: apt-get could not install ${missing[*]} ${lean[*]}" >&2
  exit 1
fi
echo "Installed ${missing[*]} ${lean[*]}"
