#!/usr/bin/env bash
# Installs what building and testing VESTIBAR needs, when it is missing: cmake, g++, GoogleTest,
# the MinGW-w64 cross compiler with zlib, Wine and tmux for the Windows build and its tests, and
# for vestibar-view libxlsxwriter, chromium, openpyxl and LibreOffice; with --fuzz clang with its
# libFuzzer runtime; with --package what makes and checks the Debian package (dpkg-shlibdeps and
# the file command that CPack asks it through, lintian, man) and the Windows zip (zip, groff).
set -euo pipefail

packages=()
command -v cmake >/dev/null || packages+=(cmake)
command -v g++ >/dev/null || packages+=(g++)
command -v make >/dev/null || packages+=(make)
[ -f /usr/include/gtest/gtest.h ] || packages+=(libgtest-dev)
[ -f /usr/src/googletest/CMakeLists.txt ] || packages+=(googletest)
command -v x86_64-w64-mingw32-g++-posix >/dev/null || packages+=(g++-mingw-w64-x86-64-posix)
[ -x /usr/lib/wine/wine64 ] || packages+=(wine64)
# zlib for the Windows build's spreadsheet writer.
[ -f /usr/x86_64-w64-mingw32/lib/libz.a ] || packages+=(libz-mingw-w64-dev)
command -v tmux >/dev/null || packages+=(tmux)
# vestibar-view: libxlsxwriter for --xlsx; chromium and openpyxl for the tests of its page and
# its spreadsheet.
[ -f /usr/include/xlsxwriter.h ] || packages+=(libxlsxwriter-dev)
command -v chromium >/dev/null || packages+=(chromium)
/usr/bin/python3 -c 'import openpyxl' 2>/dev/null || packages+=(python3-openpyxl)
# LibreOffice reads the Windows and the Linux workbooks as a second reader; without what it
# recommends it installs in under a minute.
lean_packages=()
command -v soffice >/dev/null || lean_packages+=(libreoffice-calc-nogui)
for option in "$@"; do
  case "$option" in
    --fuzz)
      command -v clang++ >/dev/null || packages+=(clang)
      ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 ||
        packages+=(libclang-rt-14-dev)
      ;;
    --package)
      command -v dpkg-shlibdeps >/dev/null || packages+=(dpkg-dev)
      command -v file >/dev/null || packages+=(file)
      command -v lintian >/dev/null || packages+=(lintian)
      command -v man >/dev/null || packages+=(man-db)
      command -v zip >/dev/null || packages+=(zip)
      command -v groff >/dev/null || packages+=(groff-base)
      ;;
    *)
      echo "usage: scripts/install-deps.sh [--fuzz] [--package]" >&2
      exit 2
      ;;
  esac
done

if [ ${#packages[@]} -gt 0 ] || [ ${#lean_packages[@]} -gt 0 ]; then
  echo "Installing: ${packages[*]} ${lean_packages[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -q
  if [ ${#packages[@]} -gt 0 ]; then
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${packages[@]}"
  fi
  if [ ${#lean_packages[@]} -gt 0 ]; then
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends \
      "${lean_packages[@]}"
  fi
fi
