#!/usr/bin/env bash
# Byte-for-byte checks for changes that must keep every picture, sound and
# figure: long scripted harness runs (per-frame figures, sound captures,
# frames at odd sizes, a resize and a minimise) and a hash of every frame of
# the bench worlds, as one list of digests.
# Usage: tools/exactness.sh record DIR    the digests of this build into DIR
#        tools/exactness.sh compare DIR   this build's digests against DIR's
# BUILD names the build directory (default build); it needs the benchmarks
# (-DZOR_BENCH=ON, as tools/setup.sh test builds them).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD:-$here/build}
mode=${1:-}
dir=${2:-}
if [ "$mode" != record ] && [ "$mode" != compare ] || [ -z "$dir" ]; then
  sed -n '6,7s/^# //p' "$0" >&2
  exit 2
fi
cmake --build "$build" --target zor-headless zor_bench_frame_hashes >/dev/null
h="$build/zor-headless"
temp=$(mktemp -d)
trap 'rm -rf "$temp"' EXIT
work="$temp/runs"
mkdir "$work"

play="300-310:P,400-2000:O,500-900:Q,1200-1500:W,600-5000:P,2100-2110:SPACE,3000-6000:O+W,6500-9000:O+Q,7000-11000:P,9500-9510:SPACE"
"$h" --frames 12000 --stats --keys "$play" >"$work/stats_play.txt" &
"$h" --frames 12000 --stats --client 1023x767 --keys "$play" >"$work/stats_play_1023.txt" &
"$h" --frames 12000 --stats >"$work/stats_attract.txt" &
"$h" --frames 3000 --keys "$play" --wav "$work/play.wav" >/dev/null &
"$h" --frames 3000 --wav "$work/attract.wav" >/dev/null &
"$h" --frames 2400 --client 333x277 --keys "$play" --shot 700:"$work/shot_333_700.png" \
  --shot 2300:"$work/shot_333_2300.png" >/dev/null &
"$h" --frames 2400 --client 1023x767 --keys "$play" --shot 900:"$work/shot_1023_900.png" \
  --shot 1800:"$work/shot_1023_1800.png" >/dev/null &
"$h" --frames 1500 --client 301x300 --shot 1400:"$work/shot_301_1400.png" >/dev/null &
"$h" --frames 2000 --stats --keys "$play" --resize 300:800x600 --resize 900:512x384 --minimise 1200:500 \
  --shot 1900:"$work/shot_resized_1900.png" >"$work/stats_resize.txt" &
"$build/bench/zor_bench_frame_hashes" >"$work/frame_hashes.txt" &
# A run that fails leaves its digest wrong, and wait reports it.
status=0
for job in $(jobs -p); do wait "$job" || status=1; done
[ "$status" = 0 ] || { echo "exactness: a run failed" >&2; exit 1; }

(cd "$work" && sha256sum -- *) >"$temp/digests.txt"
case "$mode" in
  record)
    mkdir -p "$dir"
    cp "$temp/digests.txt" "$dir/digests.txt"
    echo "recorded $(wc -l <"$dir/digests.txt") digests in $dir/digests.txt"
    ;;
  compare)
    if diff "$dir/digests.txt" "$temp/digests.txt"; then
      echo "exact: all $(wc -l <"$temp/digests.txt") digests as recorded"
    else
      echo "exactness: the lines above differ from $dir/digests.txt" >&2
      exit 1
    fi
    ;;
esac
