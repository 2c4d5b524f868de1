#!/usr/bin/env bash
# Installs what the game needs on Debian or Ubuntu, builds it, and then either
# builds just the game and starts it (play, the default) or builds and runs
# every test (test).
# Usage: tools/setup.sh [play|test] [extra arguments for the game]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
mode=${1:-play}
[ $# -gt 0 ] && shift

packages="cmake ninja-build g++ pkg-config libsdl2-dev libpng-dev libnatpmp-dev"
options="-DZOR_TESTS=OFF -DZOR_BENCH=OFF"
target="--target zor"
if [ "$mode" = test ]; then
  # The window tests run the game on a private X display.
  packages="$packages libgtest-dev libbenchmark-dev xvfb openbox xdotool x11-utils wmctrl imagemagick"
  options="-DZOR_TESTS=ON -DZOR_BENCH=ON"
  target=""
fi
. "$here/tools/need-packages.sh"
need_packages $packages

build="$here/build"
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release $options >/dev/null
cmake --build "$build" -j "$jobs" $target

case "$mode" in
  play) exec "$build/zor" "$@" ;;
  test) ctest --test-dir "$build" --output-on-failure -j "$jobs" ;;
  *) echo "usage: tools/setup.sh [play|test]" >&2; exit 2 ;;
esac
