#!/usr/bin/env bash
# Builds the web page and runs the browser tests on it in headless Chromium
# (keyboard and page; touch at a phone's size and a synthetic pad).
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
