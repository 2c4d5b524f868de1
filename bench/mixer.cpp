// Cost of filling one 1280-byte wave buffer: four busy channels mixed, and the title-screen copy.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "sim/modes.h"
#include "core/world.h"
#include "sound/mixer.h"

namespace {

// Both benchmarks give the channels the same noise and differ only in the game mode they set
// before timing fillWaveBuffer on buffer 0. The channels keep pointers into benchSample, so it has
// to be static.
constexpr int32_t BENCH_SAMPLE_BYTES = 65521;  // not a multiple of the buffer: loops land mid-buffer
uint8_t benchSample[BENCH_SAMPLE_BYTES];

void loopAllChannels() {
    uint32_t x = 12345;
    for (uint8_t& b : benchSample) {
        // A fixed seed gives the same noise in each run. The top byte is taken because the low
        // bits of such a generator repeat quickly.
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 24);
    }
    buildVolumeTable();
    for (int32_t c = 0; c < SOUND_CHANNELS; c++) {
        // Channel 2, for example, starts at byte 2000 with 29 as its last value.
        soundChannels[c] = {benchSample + c * 1000, benchSample + BENCH_SAMPLE_BYTES, benchSample, 31 - c};
    }
}

void fourBusyChannels(benchmark::State& state) {
    loopAllChannels();
    world.gameMode = MODE_PLAYING;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fillWaveBuffer(0));
        benchmark::DoNotOptimize(waveBufferBytes(0)[0]);
    }
    state.SetBytesProcessed(state.iterations() * WAVE_BUFFER_BYTES);
}
BENCHMARK(fourBusyChannels);

void titleScreenCopy(benchmark::State& state) {
    loopAllChannels();
    world.gameMode = MODE_TITLE;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fillWaveBuffer(0));
        benchmark::DoNotOptimize(waveBufferBytes(0)[0]);
    }
    state.SetBytesProcessed(state.iterations() * WAVE_BUFFER_BYTES);
}
BENCHMARK(titleScreenCopy);

}  // namespace

BENCHMARK_MAIN();
