// Renderer core speed: the sky and ground planes over a frame nothing covers,
// beside a plain memset of the same frame buffer, at two sizes; overlapping
// triangle grids through the draw list.
#include <benchmark/benchmark.h>

#include <cstring>

#include "content/assets.h"
#include "content/plane_inputs.h"
#include "render/camera.h"
#include "render/coverage.h"
#include "render/drawlist.h"
#include "render/framebuffer.h"
#include "render/planes.h"
#include "render/spans.h"
#include "shell/clock.h"
#include "core/world.h"
#include "tests/support/test_frame.h"

namespace {
// The planes, memset and triangle benchmarks share this buffer, sized for the largest view; width
// times height passed to setUpFrame must not exceed it.
uint8_t benchPixels[MAX_VIEW_WIDTH * MAX_VIEW_HEIGHT];

// Runs before the timed loop, so its texture filling is not measured.
void setUpFrame(int32_t width, int32_t height) {
    pointFrameAt(benchPixels, width, height);
    resetCoverageMask();
    for (int32_t i = 0; i < TEXTURE_BYTES; i++) {
        // Bytes stay within 96..159. Since 256 * 7 is a multiple of 64, the second term is what
        // makes each 256-byte run differ: i = 0 gives 96, i = 256 gives 109.
        textureImages[TEXTURE_GROUND][i] = static_cast<uint8_t>(96 + (i * 7 + (i >> 8) * 13) % 64);
        textureImages[TEXTURE_SKY][i] = static_cast<uint8_t>(96 + (i * 5 + (i >> 8) * 3) % 64);
    }
    // Fixed inputs, stored before placePlanes and left alone by the timed loops, so runs stay
    // comparable.
    setObjectTransform(viewerTransform, 0x1234);
    world.shipTravelX = 1234.5f;
    world.shipTravelZ = -678.25f;
    ticksDue = 4321;
    placePlanes();
}

// The mask is reset only in setUpFrame: nothing here submits triangles, so both planes meet an
// uncovered frame in each iteration.
void planes(benchmark::State& state) {
    setUpFrame(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)));
    for (auto _ : state) {
        drawSky();
        drawGround();
        benchmark::DoNotOptimize(benchPixels);
        benchmark::ClobberMemory();
    }
    // One byte per pixel, the same measure as frameMemset, so the two rates compare directly.
    state.SetBytesProcessed(state.iterations() * state.range(0) * state.range(1));
}
BENCHMARK(planes)->Args({512, 384})->Args({1024, 768})->Unit(benchmark::kMicrosecond);

void frameMemset(benchmark::State& state) {
    setUpFrame(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)));
    const size_t bytes = static_cast<size_t>(state.range(0) * state.range(1));
    uint8_t value = 0;
    for (auto _ : state) {
        // The fill value changes with each pass and wraps from 255 to 0.
        std::memset(frameBuffer.pixels, value++, bytes);
        benchmark::DoNotOptimize(benchPixels);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}
BENCHMARK(frameMemset)->Args({512, 384})->Args({1024, 768})->Unit(benchmark::kMicrosecond);

// Overlapping textured grids, nearest first: most rows of the farther ones
// meet drawn pixels, which is what the coverage mask makes cheap.
void triangles(benchmark::State& state) {
    setUpFrame(512, 384);
    const int32_t grids = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        // Coverage left by the previous iteration would hide this one's triangles, so the reset is
        // part of the timed work.
        resetCoverageMask();
        clearDrawList();
        resetShadeBands();
        currentTexture = textureImages[TEXTURE_GROUND];
        currentShade = 0;
        for (int32_t g = 0; g < grids; g++) {
            // Triangle indices below run 0..288 within a grid; the base ties them to this grid's
            // own vertices.
            batchBase = vertexCount;
            // Eight grids to a row: g = 9 starts at (63, 47). With 16 grids the furthest right
            // edge is 201 + 288 = 489, inside the 512 view.
            const float x0 = 40.0f + 23.0f * static_cast<float>(g % 8), y0 = 30.0f + 17.0f * static_cast<float>(g / 8);
            for (int32_t r = 0; r < 17; r++) {
                for (int32_t c = 0; c < 17; c++) {
                    ProjectedVertex& v = vertexPool[vertexCount++];
                    v.sx = x0 + 17.0f * static_cast<float>(c) + static_cast<float>(r);
                    v.sy = y0 + 13.0f * static_cast<float>(r);
                    v.depth = static_cast<int16_t>(100 + 10 * g);
                    v.u = static_cast<int16_t>(128 * c);
                    v.v = static_cast<int16_t>(128 * r);
                }
            }
            for (int32_t r = 0; r < 16; r++) {
                for (int32_t c = 0; c < 16; c++) {
                    // Top left corner of a cell; k + 17 lies one row below. For r = 1, c = 2 the
                    // triangles are 19, 20, 36 and 20, 37, 36, wound the same way.
                    uint16_t k = static_cast<uint16_t>(17 * r + c);
                    const uint16_t t1[3] = {k, static_cast<uint16_t>(k + 1), static_cast<uint16_t>(k + 17)};
                    const uint16_t t2[3] = {static_cast<uint16_t>(k + 1), static_cast<uint16_t>(k + 18),
                                            static_cast<uint16_t>(k + 17)};
                    submitTriangle(t1);
                    submitTriangle(t2);
                }
            }
        }
        renderDrawList();
        benchmark::DoNotOptimize(benchPixels);
        benchmark::ClobberMemory();
    }
    // Each iteration rebuilds the same list, so the count left by the last one stands for all.
    state.SetItemsProcessed(state.iterations() * (itemCount - 1));
}
BENCHMARK(triangles)->Arg(1)->Arg(16)->Unit(benchmark::kMicrosecond);

// Times alone the reset that triangles pays for in each iteration.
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
