#!/usr/bin/env bash
# The Windows harness under Wine and the native harness simulate the same game
# bit for bit: their per-frame figures over long scripted runs (a game played
# for 12000 frames; a run that resizes and minimises the window) are identical.
# Usage: stats_match.sh NATIVE_HARNESS WINDOWS_HARNESS_EXE OUT_DIR
set -u
native=$1; exe=$2; out=$3
mkdir -p "$out"
. "$(dirname "${BASH_SOURCE[0]}")/../../tools/wine-env.sh"
zor_wine_begin

play="300-310:P,400-2000:O,500-900:Q,1200-1500:W,600-5000:P,2100-2110:SPACE,3000-6000:O+W,6500-9000:O+Q,7000-11000:P,9500-9510:SPACE"
failed=0
run() {
  local name=$1; shift
  "$native" "$@" >"$out/$name-linux.txt" 2>"$out/$name-linux.err"
  local native_status=$?
  wine "$exe" "$@" >"$out/$name-windows.txt" 2>"$out/$name-windows.err"
  local windows_status=$?
  local frames; frames=$(wc -l <"$out/$name-linux.txt")
  if [ "$native_status" -ne 0 ] || [ "$windows_status" -ne 0 ]; then
    echo "FAIL: $name: exit status $native_status (Linux), $windows_status (Windows)"
    failed=1
  elif ! cmp -s "$out/$name-linux.txt" "$out/$name-windows.txt"; then
    echo "FAIL: $name: the figures differ; first difference:"
    diff "$out/$name-linux.txt" "$out/$name-windows.txt" | head -n 4
    failed=1
  elif [ "$frames" -lt 100 ]; then
    echo "FAIL: $name: only $frames frames"
    failed=1
  else
    echo "$name: $frames frames, identical ($(sha256sum <"$out/$name-linux.txt" | cut -c1-16))"
  fi
}
run play --frames 12000 --stats --keys "$play"
run resize --frames 2000 --client 640x480 --resize 500:800x600 --resize 1200:512x384 --minimise 900:3000 \
  --stats --keys "$play"
exit "$failed"
