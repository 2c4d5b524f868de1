#!/usr/bin/env bash
# Builds the web page with Emscripten: first the build-time tools natively,
# then zor.html with the game in two builds (zor.js and zor.wasm plain,
# zor-simd.js and zor-simd.wasm with WebAssembly SIMD), copied into a folder
# that any static web server can serve. Installs Debian's emscripten when emcc
# is missing.
# Usage: tools/build-web.sh [OUT_DIR]          the page (default build-web/page)
#        tools/build-web.sh --harness BUILD_DIR  only the Node.js harness,
#                                                BUILD_DIR/platform/web/zor-headless.js
#                                                and zor-headless-simd.js, with
#                                                the bench worlds' frame hashes
#                                                (zor-frame-hashes[-simd].js) and the
#                                                attract frame times (zor-frame-times[-simd].js)
# ZOR_ASSET_COMPILER may name a natively built zor-assetc to use.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)

harness=0
if [ "${1:-}" = "--harness" ]; then
  harness=1
  [ $# -eq 2 ] || { echo "usage: tools/build-web.sh --harness BUILD_DIR" >&2; exit 2; }
  build=$(realpath -m "$2")
else
  [ $# -le 1 ] || { echo "usage: tools/build-web.sh [OUT_DIR]" >&2; exit 2; }
  out=$(realpath -m "${1:-$here/build-web/page}")
  build="$here/build-web"
fi

if ! command -v emcc >/dev/null 2>&1; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq emscripten
fi
# emcc's JavaScript passes need Debian's node modules (acorn); a node from
# elsewhere does not look there by itself.
if ! node -e 'require("acorn")' >/dev/null 2>&1; then
  acorn=$(dpkg -L node-acorn 2>/dev/null | grep '/acorn/package.json$' | head -n 1 || true)
  if [ -n "$acorn" ]; then export NODE_PATH="$(dirname "$(dirname "$acorn")")${NODE_PATH:+:$NODE_PATH}"; fi
fi
assetc=${ZOR_ASSET_COMPILER:-}
if [ -z "$assetc" ]; then
  native="$build/native-tools"
  [ -f "$native/CMakeCache.txt" ] ||
    cmake -S "$here" -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZOR_TESTS=OFF -DZOR_BENCH=OFF -DZOR_SDL=OFF >/dev/null
  cmake --build "$native" -j "$jobs" --target zor-assetc >/dev/null
  assetc="$native/tools/zor-assetc"
fi

# Configured once; later builds re-run the configuration when a CMake file changes.
if ! grep -qs "^ZOR_ASSET_COMPILER:FILEPATH=$assetc\$" "$build/CMakeCache.txt"; then
  emcmake cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZOR_TESTS=OFF -DZOR_BENCH=OFF \
    -DZOR_SDL=OFF -DZOR_ASSET_COMPILER="$assetc" >/dev/null
fi
if [ "$harness" -eq 1 ]; then
  cmake --build "$build" -j "$jobs" --target zor-headless zor-headless-simd zor-frame-hashes zor-frame-hashes-simd \
    zor-frame-times zor-frame-times-simd zor-plane-lanes-simd
  echo "built $build/platform/web/zor-headless.js, zor-headless-simd.js and the frame hashes"
  exit 0
fi
cmake --build "$build" -j "$jobs" --target zor zor-simd

mkdir -p "$out"
files="zor.html zor.js zor.wasm zor-simd.js zor-simd.wasm"
for f in $files; do cp "$build/platform/web/$f" "$out/$f"; done
echo "wrote $files to $out"
