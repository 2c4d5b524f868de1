// Drawing one frame (scene, draw list, planes, shade bands; no blit) for the attract world and a full field.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "content/assets.h"
#include "content/objects.h"
#include "content/rockmesh.h"
#include "content/rockshapes.h"
#include "render/camera.h"
#include "render/coverage.h"
#include "render/drawlist.h"
#include "render/framebuffer.h"
#include "render/planes.h"
#include "render/spans.h"
#include "shell/clock.h"
#include "shell/frame.h"
#include "sim/modes.h"
#include "sim/pilot.h"
#include "sim/random.h"
#include "sim/rocks.h"
#include "core/world.h"

namespace {

constexpr uint32_t SETTLE_TICKS = 640;  // ten seconds of flight into the level

uint8_t benchPixels[MAX_VIEW_WIDTH * MAX_VIEW_HEIGHT];

void startUpOnce() {
    static bool done = false;
    if (done) {
        return;
    }
    decodeTextures();
    randomWarmUp();
    generateRockShapes();
    done = true;
}

void useView(int32_t width, int32_t height) {
    frameBuffer.pixels = benchPixels;
    frameBuffer.width = width;
    frameBuffer.height = height;
    frameBuffer.pitch = width;
    frameBuffer.blitOffsetX = 0;
    updateHalfSize();
    resetCoverageMask();
}

// The attract world (16 groups) or, with groups > 0, a level of that many
// groups, flown by the computer pilot for SETTLE_TICKS from the start.
void setUpWorld(uint32_t groups) {
    resetWorld();
    pilotState = {};
    resetClock();
    tickCount = 0;
    ticksDue = 0;
    startGame();
    if (groups != 0) {
        world.rockGroupCount = groups;
        world.levelStartTick = tickCount;
        startLevel(groups, tickCount);
    }
    for (uint32_t i = 0; i < SETTLE_TICKS; i++) {
        stepWorld();
        tickCount++;
        ticksDue = tickCount;
    }
}

// The field broken into 124 medium and small pieces, all moved into ship 0's
// view, nearest 600 units ahead: more rocks than the vertex pool can hold.
void crowdIntoView() {
    for (int32_t slot = 0; slot < ROCKS_PER_GROUP * MAX_ROCK_GROUPS; slot++) {
        world.rocks[slot].size = (slot & 1) == 0 ? 2 : 1;
    }
    const Ship& viewer = world.ships[0];
    float angle = angleRadians(viewer.heading);
    float aheadX = -static_cast<float>(worldSin(angle));
    float aheadZ = static_cast<float>(worldCos(angle));
    int32_t placed = 0;
    for (int32_t slot = 0; slot < MAX_ROCKS; slot++) {
        if (!rockAlive(slot, world.rocks[slot].size)) {
            continue;
        }
        float along = 600.0f + 200.0f * static_cast<float>(placed / 10);
        float across = (static_cast<float>(placed % 10) - 4.5f) * 0.18f * along;
        float x = viewer.x + aheadX * along + aheadZ * across;
        float z = viewer.z + aheadZ * along - aheadX * across;
        wrapCoord(x);
        wrapCoord(z);
        world.rocks[slot].x = static_cast<int32_t>(x);
        world.rocks[slot].z = static_cast<int32_t>(z);
        placed++;
    }
}

// Steps 5 to 8 of a frame, then the mask reset that presentation does.
void drawFrame() {
    buildScene();
    drawScene();
    resetCoverageMask();
}

// Arguments: rock groups (0 = the attract world), view width, view height.
void frameDrawing(benchmark::State& state) {
    startUpOnce();
    setUpWorld(static_cast<uint32_t>(state.range(0)));
    useView(static_cast<int32_t>(state.range(1)), static_cast<int32_t>(state.range(2)));
    for (auto _ : state) {
        drawFrame();
        benchmark::DoNotOptimize(frameBuffer.pixels[0]);
    }
    state.counters["vertices"] = vertexCount;
    state.counters["items"] = itemCount - 1;
    state.counters["rocks"] = world.liveRockCount;
}

BENCHMARK(frameDrawing)
    ->ArgNames({"groups", "width", "height"})
    ->Args({0, 512, 384})
    ->Args({0, 1024, 768})
    ->Args({MAX_ROCK_GROUPS, 512, 384})
    ->Args({MAX_ROCK_GROUPS, 1024, 768})
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

// A full field with every rock in front of the viewer.
void frameDrawingCrowded(benchmark::State& state) {
    startUpOnce();
    setUpWorld(MAX_ROCK_GROUPS);
    crowdIntoView();
    useView(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)));
    for (auto _ : state) {
        drawFrame();
        benchmark::DoNotOptimize(frameBuffer.pixels[0]);
    }
    state.counters["vertices"] = vertexCount;
    state.counters["items"] = itemCount - 1;
}

BENCHMARK(frameDrawingCrowded)
    ->ArgNames({"width", "height"})
    ->Args({512, 384})
    ->Args({1024, 768})
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
