#!/usr/bin/env bash
# Builds the meeting server's fuzz targets (its datagram path and a page's
# stream) with clang, libFuzzer and the sanitizers in BUILD_DIR, the same
# configuration as the receive path's (tests/support/fuzz_build.sh), and runs
# each for SECONDS.
set -euo pipefail
if [ $# -lt 1 ]; then
  echo "usage: $0 BUILD_DIR [SECONDS]" >&2
  exit 2
fi
build=$1
seconds=${2:-20}
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
. "$source_dir/tests/support/fuzz_build.sh"
fuzz_build "$build" zor_fuzz_meet_datagram zor_fuzz_meet_page
for target in datagram page; do
  corpus="$build/fuzz-corpus-meet-$target"
  mkdir -p "$corpus"
  "$build/tests/zor_fuzz_meet_$target" -max_total_time="$seconds" -max_len=8192 -timeout=1 -rss_limit_mb=2048 \
    -print_final_stats=1 "$corpus" "$source_dir/tests/meet/corpus/$target"
done
