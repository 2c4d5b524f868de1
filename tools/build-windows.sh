#!/usr/bin/env bash
# Cross-compiles the Windows game with mingw-w64 on Debian or Ubuntu, from a
# fresh machine: installs what the build uses (cmake, ninja, a native g++ and
# libpng for the build-time tools, mingw-w64), then configures with the
# toolchain file, which builds the native tools itself, and builds zor.exe and
# the Windows harness. Checks that zor.exe needs no DLL beyond the system's.
# Usage: tools/build-windows.sh [BUILD_DIR]   (default build-windows)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=${1:-$here/build-windows}

packages="cmake ninja-build g++ libpng-dev mingw-w64"
. "$here/tools/need-packages.sh"
need_packages $packages
jobs=$(nproc 2>/dev/null || echo 2)

cmake -S "$here" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64.cmake" >/dev/null
cmake --build "$out" -j "$jobs"

exe="$out/platform/win32/zor.exe"
# Only the system's own DLLs may be needed.
dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | awk '/DLL Name:/{print tolower($3)}' | sort -u)
for d in $dlls; do
  case "$d" in
    kernel32.dll|user32.dll|gdi32.dll|winmm.dll|ws2_32.dll|msvcrt.dll) ;;
    *) echo "zor.exe needs a DLL it should not: $d" >&2; exit 1 ;;
  esac
done
echo "built $exe ($(stat -c %s "$exe") bytes; DLLs: $(echo $dlls | tr '\n' ' '))"
