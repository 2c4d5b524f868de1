#!/usr/bin/env bash
# The harness compiled to WebAssembly and run by Node.js must compute the same
# game as the native one: the per-frame figures of a long scripted run and the
# sound it writes are compared byte for byte.
# Usage: stats_match.sh NATIVE_HARNESS NODE_HARNESS_JS
set -euo pipefail
native=$1
web=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

play="300-310:P,400-2000:O,500-900:Q,1200-1500:W,600-5000:P,2100-2110:SPACE,3000-6000:O+W,6500-9000:O+Q,7000-11000:P,9500-9510:SPACE"
"$native" --frames 12000 --stats --keys "$play" > "$work/native.txt"
node "$web" --frames 12000 --stats --keys "$play" > "$work/web.txt"
"$native" --frames 3000 --keys "$play" --wav "$work/native.wav" > /dev/null
node "$web" --frames 3000 --keys "$play" --wav "$work/web.wav" > /dev/null

status=0
if ! cmp -s "$work/native.txt" "$work/web.txt"; then
  echo "stats differ between the native and the Node.js harness; first difference:" >&2
  diff "$work/native.txt" "$work/web.txt" | head -n 4 >&2 || true
  status=1
fi
if ! cmp -s "$work/native.wav" "$work/web.wav"; then
  echo "the sound differs between the native and the Node.js harness" >&2
  status=1
fi
[ "$(wc -l < "$work/native.txt")" -eq 12000 ] || { echo "the native run did not print 12000 frames" >&2; status=1; }
[ "$status" -eq 0 ] && echo "12000 frames of stats and 3000 frames of sound identical"
exit "$status"
