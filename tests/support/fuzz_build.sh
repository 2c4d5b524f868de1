# Sourced by the fuzz runners: fuzz_build BUILD_DIR TARGET... configures
# BUILD_DIR with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer and builds the given fuzz targets.
fuzz_build() {
  local build=$1 source_dir jobs flags
  shift
  source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
  jobs=$(nproc 2>/dev/null || echo 2)
  if [ "$jobs" -gt 4 ]; then jobs=4; fi
  flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g"
  # Build-time tools run under the sanitizers too; their exit leaks are no finding.
  ASAN_OPTIONS=detect_leaks=0 cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DZOR_FUZZ=ON -DZOR_SDL=OFF -DZOR_BENCH=OFF >/dev/null
  ASAN_OPTIONS=detect_leaks=0 cmake --build "$build" --target "$@" -j "$jobs"
}
