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
. "$source_dir/tests/support/fuzz_build.sh"
fuzz_build "$build" zor_fuzz_receive

corpus="$build/fuzz-corpus"
mkdir -p "$corpus"
# New inputs go to the build's corpus; the checked-in seeds stay as they are.
"$build/tests/zor_fuzz_receive" -max_total_time="$seconds" -max_len=4096 -timeout=1 -rss_limit_mb=2048 \
  -print_final_stats=1 "$corpus" "$source_dir/tests/net/corpus"
