// Renderer core speed: the sky and ground planes over a frame nothing covers,
// beside a plain memset of the same frame buffer, at two sizes.
#include <benchmark/benchmark.h>

#include <cstring>

#include "content/assets.h"
#include "render/camera.h"
#include "render/coverage.h"
#include "render/framebuffer.h"
#include "render/planes.h"
#include "shell/clock.h"
#include "sim/world.h"

namespace {
uint8_t benchPixels[MAX_VIEW_WIDTH * MAX_VIEW_HEIGHT];

void setUpFrame(int32_t width, int32_t height) {
    frameBuffer.pixels = benchPixels;
    frameBuffer.width = width;
    frameBuffer.height = height;
    frameBuffer.pitch = width;
    updateHalfSize();
    resetCoverageMask();
    for (int32_t i = 0; i < TEXTURE_BYTES; i++) {
        textureImages[TEXTURE_GROUND][i] = static_cast<uint8_t>(96 + (i * 7 + (i >> 8) * 13) % 64);
        textureImages[TEXTURE_SKY][i] = static_cast<uint8_t>(96 + (i * 5 + (i >> 8) * 3) % 64);
    }
    setObjectTransform(viewerTransform, 0x1234);
    world.shipTravelX = 1234.5f;
    world.shipTravelZ = -678.25f;
    ticksDue = 4321;
}

void planes(benchmark::State& state) {
    setUpFrame(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)));
    for (auto _ : state) {
        drawSky();
        drawGround();
        benchmark::DoNotOptimize(benchPixels);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * state.range(0) * state.range(1));
}
BENCHMARK(planes)->Args({512, 384})->Args({1024, 768})->Unit(benchmark::kMicrosecond);

void frameMemset(benchmark::State& state) {
    setUpFrame(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)));
    const size_t bytes = static_cast<size_t>(state.range(0) * state.range(1));
    uint8_t value = 0;
    for (auto _ : state) {
        std::memset(frameBuffer.pixels, value++, bytes);
        benchmark::DoNotOptimize(benchPixels);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}
BENCHMARK(frameMemset)->Args({512, 384})->Args({1024, 768})->Unit(benchmark::kMicrosecond);

void maskReset(benchmark::State& state) {
    for (auto _ : state) {
        resetCoverageMask();
        benchmark::DoNotOptimize(coverageMask);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(maskReset)->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
