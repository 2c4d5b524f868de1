#!/usr/bin/env bash
# Builds the receive-path fuzz target with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) in BUILD_DIR and runs it for SECONDS.
set -euo pipefail
if [ $# -lt 1 ]; then
  echo "usage: $0 BUILD_DIR [SECONDS]" >&2
  exit 2
fi
build=$1
seconds=${2:-60}
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)
if [ "$jobs" -gt 4 ]; then jobs=4; fi
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g"

# Build-time tools run under the sanitizers too; their exit leaks are no finding.
export ASAN_OPTIONS=detect_leaks=0
cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DZOR_FUZZ=ON -DZOR_SDL=OFF -DZOR_BENCH=OFF >/dev/null
cmake --build "$build" --target zor_fuzz_receive -j "$jobs"

corpus="$build/fuzz-corpus"
mkdir -p "$corpus"
unset ASAN_OPTIONS
# New inputs go to the build's corpus; the checked-in seeds stay as they are.
"$build/tests/zor_fuzz_receive" -max_total_time="$seconds" -max_len=4096 -timeout=1 -rss_limit_mb=2048 \
  -print_final_stats=1 "$corpus" "$source_dir/tests/net/corpus"
