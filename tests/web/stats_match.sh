#!/usr/bin/env bash
# The harness compiled to WebAssembly, plain and with SIMD, and run by Node.js
# must compute the same game as the native one: the per-frame figures of a
# long scripted run and the sound it writes are compared byte for byte, and
# the plain build must load where WebAssembly has no SIMD.
# Usage: stats_match.sh NATIVE_HARNESS NODE_HARNESS_JS...
set -euo pipefail
native=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

play="300-310:P,400-2000:O,500-900:Q,1200-1500:W,600-5000:P,2100-2110:SPACE,3000-6000:O+W,6500-9000:O+Q,7000-11000:P,9500-9510:SPACE"
"$native" --frames 12000 --stats --keys "$play" > "$work/native.txt" &
"$native" --frames 3000 --keys "$play" --wav "$work/native.wav" > /dev/null &
k=0
for web in "$@"; do
  node "$web" --frames 12000 --stats --keys "$play" > "$work/web$k.txt" &
  node "$web" --frames 3000 --keys "$play" --wav "$work/web$k.wav" > /dev/null &
  k=$((k + 1))
done
status=0
for job in $(jobs -p); do wait "$job" || status=1; done
[ "$status" -eq 0 ] || echo "a harness run failed" >&2

k=0
for web in "$@"; do
  if ! cmp -s "$work/native.txt" "$work/web$k.txt"; then
    echo "stats differ between the native harness and $(basename "$web"); first difference:" >&2
    diff "$work/native.txt" "$work/web$k.txt" | head -n 4 >&2 || true
    status=1
  fi
  if ! cmp -s "$work/native.wav" "$work/web$k.wav"; then
    echo "the sound differs between the native harness and $(basename "$web")" >&2
    status=1
  fi
  k=$((k + 1))
done
[ "$(wc -l < "$work/native.txt")" -eq 12000 ] || { echo "the native run did not print 12000 frames" >&2; status=1; }
# A plain build holds no SIMD instruction: it validates without the feature.
if command -v wasm-opt > /dev/null 2>&1; then
  for web in "$@"; do
    case "$web" in *-simd.js) continue ;; esac
    if ! wasm-opt --mvp-features --enable-mutable-globals --enable-sign-ext "${web%.js}.wasm" -o /dev/null 2> "$work/features.txt"; then
      echo "$(basename "${web%.js}.wasm") needs more than plain WebAssembly:" >&2
      head -n 4 "$work/features.txt" >&2
      status=1
    fi
  done
fi
[ "$status" -eq 0 ] && echo "12000 frames of stats and 3000 frames of sound identical in $# web builds"
exit "$status"
