#!/usr/bin/env bash
# Makes the Debian package of VESTIBAR, build/package/vestibar_VERSION_ARCH.deb, from a Release
# build of the programs alone, and then the Windows zip through scripts/package_windows.sh once
# that script is there. With --deb-only it makes the Debian package alone.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
output=build/package

deb_only=false
case "${1:-}" in
  "") ;;
  --deb-only) deb_only=true ;;
  *)
    echo "usage: scripts/package.sh [--deb-only]" >&2
    exit 2
    ;;
esac

scripts/install-deps.sh --package
cmake -S . -B build/deb -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build/deb -j "$(nproc)"
mkdir -p "$output"
rm -f "$output"/vestibar_*.deb
# cpack's working folder stays in the build folder, so that the output folder holds packages only.
(cd build/deb && cpack -G DEB -B "$root/build/deb/cpack" >/dev/null)
mv build/deb/cpack/vestibar_*.deb "$output/"
echo "made $(ls "$output"/vestibar_*.deb)"

if [ "$deb_only" = false ]; then
  if [ -x scripts/package_windows.sh ]; then
    scripts/package_windows.sh
  else
    echo "no Windows zip: scripts/package_windows.sh is not there yet"
  fi
fi
