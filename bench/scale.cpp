// Cost of the fullscreen presentation in software: a 1024 x 576 frame scaled
// to a 1920 x 1080 and a 3840 x 2160 screen, against the same frame mapped
// one to one (what a window of the frame's size costs).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "platform/scale.h"

namespace {

constexpr int32_t FRAME_WIDTH = 1024;
constexpr int32_t FRAME_HEIGHT = 576;
constexpr int32_t LARGEST_SCREEN_WIDTH = 3840;
constexpr int32_t LARGEST_SCREEN_HEIGHT = 2160;

uint8_t frame[FRAME_WIDTH * FRAME_HEIGHT];
uint32_t screen[LARGEST_SCREEN_WIDTH * LARGEST_SCREEN_HEIGHT];
uint32_t lookup[256];

void fillFrame() {
    uint32_t x = 12345;
    for (uint8_t& b : frame) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 24);
    }
    for (int32_t i = 0; i < 256; i++) lookup[i] = 0x010101u * static_cast<uint32_t>(i);
}

void scaleTo(benchmark::State& state) {
    fillFrame();
    int32_t width = static_cast<int32_t>(state.range(0));
    int32_t height = static_cast<int32_t>(state.range(1));
    ScaledRect rect = letterbox(FRAME_WIDTH, FRAME_HEIGHT, width, height);
    for (auto _ : state) {
        scaleFrame32(frame, FRAME_WIDTH, FRAME_HEIGHT, FRAME_WIDTH, lookup, 0, screen, width, height, width * 4, rect);
        benchmark::DoNotOptimize(screen);
    }
    state.SetItemsProcessed(state.iterations() * width * height);
}
BENCHMARK(scaleTo)->Args({FRAME_WIDTH, FRAME_HEIGHT})->Args({1920, 1080})->Args({3840, 2160});

}  // namespace

BENCHMARK_MAIN();
