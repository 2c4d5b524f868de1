#!/usr/bin/env bash
# The attract frame's drawing time under Node.js in units of the native one,
# at 512 x 384 and 1024 x 768, for the SIMD and the plain web builds: rounds
# of the three programs one after the other on one core, each printing the
# median and the best of its own repetitions (bench/frame_times.cpp); the
# ratios of each round, then the medians of the rounds' ratios.
# Usage: tools/web-frame-ratio.sh NATIVE SIMD_JS PLAIN_JS [ROUNDS [CORE]]
#   NATIVE    the native zor_bench_frame_times
#   SIMD_JS   zor-frame-times-simd.js, PLAIN_JS zor-frame-times.js
#   ROUNDS    default 5; CORE the core to pin to (default the last one)
set -euo pipefail
[ $# -ge 3 ] || { sed -n '7,10s/^# //p' "$0" >&2; exit 2; }
native=$1 simd=$2 plain=$3 rounds=${4:-5}
core=${5:-$(($(nproc) - 1))}
# "median512 best512 median1024 best1024" of one program.
times() { taskset -c "$core" "$@" | awk '{ printf "%s %s ", $3, $6 }'; }
ratios=""
for r in $(seq "$rounds"); do
  n=$(times "$native") s=$(times node "$simd") p=$(times node "$plain")
  line=$(awk -v n="$n" -v s="$s" -v p="$p" 'BEGIN {
    split(n, a); split(s, b); split(p, c)
    for (i = 1; i <= 4; i++) printf "%.3f %.3f ", b[i] / a[i], c[i] / a[i] }')
  echo "round $r  ms (median best 512x384, median best 1024x768)  native $n simd $s plain $p"
  ratios+="$line"$'\n'
done
# Columns of a line: simd and plain for median 512, best 512, median 1024, best 1024.
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
col() { printf '%s' "$ratios" | awk -v c="$1" 'NF { print $c }' | median; }
echo "wasm / native, median of $rounds rounds:"
echo "  simd   512x384 $(col 1) (best $(col 3))  1024x768 $(col 5) (best $(col 7))"
echo "  plain  512x384 $(col 2) (best $(col 4))  1024x768 $(col 6) (best $(col 8))"
