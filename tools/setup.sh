#!/usr/bin/env bash
# Installs what the game needs on Debian or Ubuntu, builds it, and then either
# builds just the game and starts it (play, the default) or builds and runs
# every test (test).
# Usage: tools/setup.sh [play|test] [extra arguments for the game]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
mode=${1:-play}
[ $# -gt 0 ] && shift

packages="cmake ninja-build g++ pkg-config libsdl2-dev libpng-dev"
options="-DZOR_TESTS=OFF -DZOR_BENCH=OFF"
target="--target zor"
if [ "$mode" = test ]; then
  # The window tests run the game on a private X display.
  packages="$packages libgtest-dev libbenchmark-dev xvfb openbox xdotool x11-utils imagemagick"
  options="-DZOR_TESTS=ON -DZOR_BENCH=ON"
  target=""
fi
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing:$missing"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq $missing
fi

build="$here/build"
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release $options >/dev/null
cmake --build "$build" -j "$jobs" $target

case "$mode" in
  play) exec "$build/zor" "$@" ;;
  test) ctest --test-dir "$build" --output-on-failure -j "$jobs" ;;
  *) echo "usage: tools/setup.sh [play|test]" >&2; exit 2 ;;
esac
