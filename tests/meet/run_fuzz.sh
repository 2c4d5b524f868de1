#!/usr/bin/env bash
# Builds the meeting server's fuzz targets (its datagram path and a page's
# stream) with clang, libFuzzer and the sanitizers in BUILD_DIR, the same
# configuration as tests/net/run_fuzz.sh, and runs each for SECONDS.
set -euo pipefail
if [ $# -lt 1 ]; then
  echo "usage: $0 BUILD_DIR [SECONDS]" >&2
  exit 2
fi
build=$1
seconds=${2:-20}
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)
if [ "$jobs" -gt 4 ]; then jobs=4; fi
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g"

export ASAN_OPTIONS=detect_leaks=0
cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DZOR_FUZZ=ON -DZOR_SDL=OFF -DZOR_BENCH=OFF >/dev/null
cmake --build "$build" --target zor_fuzz_meet_datagram zor_fuzz_meet_page -j "$jobs"
unset ASAN_OPTIONS
for target in datagram page; do
  corpus="$build/fuzz-corpus-meet-$target"
  mkdir -p "$corpus"
  "$build/tests/zor_fuzz_meet_$target" -max_total_time="$seconds" -max_len=8192 -timeout=1 -rss_limit_mb=2048 \
    -print_final_stats=1 "$corpus" "$source_dir/tests/meet/corpus/$target"
done
