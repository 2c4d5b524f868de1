#!/usr/bin/env bash
# Builds the web page and runs the browser tests on it in headless Chromium
# (keyboard and page; touch at a phone's size and a synthetic pad; meeting by
# a room code against the desktop harness and against another page).
# Usage: tests/web/browser-test.sh [OUT_DIR]   (screenshots; default build-web/browser-test)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
out=$(realpath -m "${1:-$here/build-web/browser-test}")
page="$out/page"
"$here/tools/build-web.sh" "$page"
# The DevTools client is Debian's python3-websocket, which only Debian's python sees.
python=""
for candidate in /usr/bin/python3 python3; do
  if "$candidate" -c 'import websocket' >/dev/null 2>&1; then python=$candidate; break; fi
done
[ -n "$python" ] || { echo "browser test: no python3 with the websocket module (python3-websocket)" >&2; exit 1; }
"$python" "$here/tests/web/browser_test.py" "$page" "$out"
"$python" "$here/tests/web/touch_pad_test.py" "$page" "$out"
# Meeting by code: the page against the desktop harness and against another
# page, through a meeting server on loopback. Both programs come from the
# native build (build/, as CI makes it), else from one of their own here.
native="$here/build"
if [ ! -x "$native/zor-meet" ] || [ ! -x "$native/zor-headless" ]; then
  native="$out/native"
  [ -f "$native/CMakeCache.txt" ] ||
    cmake -S "$here" -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZOR_TESTS=OFF -DZOR_BENCH=OFF -DZOR_SDL=OFF >/dev/null
  cmake --build "$native" -j "$(nproc 2>/dev/null || echo 2)" --target zor-meet zor-headless >/dev/null
fi
"$python" "$here/tests/web/meet_test.py" "$page" "$out" "$native/zor-meet" "$native/zor-headless"
