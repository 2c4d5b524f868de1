#!/usr/bin/env bash
# Cross-compiles the Windows game with mingw-w64: first the build-time tools
# natively, then zor.exe with them. Installs the cross compiler when missing.
# Usage: tools/build-windows.sh [BUILD_DIR]   (default build-windows)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=${1:-$here/build-windows}
if ! command -v x86_64-w64-mingw32-g++ >/dev/null 2>&1; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq mingw-w64
fi
jobs=$(nproc 2>/dev/null || echo 2)

native="$out/native-tools"
cmake -S "$here" -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZOR_TESTS=OFF -DZOR_BENCH=OFF -DZOR_SDL=OFF >/dev/null
tool_args=()
if cmake --build "$native" --target help | grep -q '^zor-assetc'; then
  cmake --build "$native" -j "$jobs" --target zor-assetc
  tool_args=(-DZOR_ASSET_COMPILER="$native/tools/zor-assetc")
fi

cmake -S "$here" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64.cmake" "${tool_args[@]}" >/dev/null
cmake --build "$out" -j "$jobs" --target zor

exe="$out/platform/win32/zor.exe"
# Only the system's own DLLs may be needed.
dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | awk '/DLL Name:/{print tolower($3)}' | sort -u)
for d in $dlls; do
  case "$d" in
    kernel32.dll|user32.dll|gdi32.dll|winmm.dll|wsock32.dll|msvcrt.dll|advapi32.dll|shell32.dll|ws2_32.dll) ;;
    api-ms-win-*) ;;
    *) echo "zor.exe needs a DLL that Windows does not ship: $d" >&2; exit 1 ;;
  esac
done
echo "built $exe (DLLs: $(echo $dlls | tr '\n' ' '))"
