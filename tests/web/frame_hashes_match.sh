#!/usr/bin/env bash
# Every frame of the bench worlds, at every size the hashes cover, must be
# the same pixels in the WebAssembly builds (plain and SIMD) as natively.
# Usage: frame_hashes_match.sh NATIVE_FRAME_HASHES NODE_FRAME_HASHES_JS...
set -euo pipefail
native=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$native" > "$work/native.txt" &
k=0
for web in "$@"; do
  node "$web" > "$work/web$k.txt" &
  k=$((k + 1))
done
status=0
for job in $(jobs -p); do wait "$job" || status=1; done
[ "$status" -eq 0 ] || echo "a frame hash run failed" >&2
[ -s "$work/native.txt" ] || { echo "the native run printed no hash" >&2; status=1; }
k=0
for web in "$@"; do
  if ! cmp -s "$work/native.txt" "$work/web$k.txt"; then
    echo "frame hashes differ between the native build and $(basename "$web"):" >&2
    diff "$work/native.txt" "$work/web$k.txt" | head -n 6 >&2 || true
    status=1
  fi
  k=$((k + 1))
done
[ "$status" -eq 0 ] && echo "bench-world frame hashes identical in $# web builds"
exit "$status"
