// Drawing one frame (scene, draw list, planes, shade bands; no blit) for the attract world and a full field.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/scenes.h"
#include "bench/side_by_side.h"
#include "content/rockmesh.h"
#include "render/drawlist.h"

namespace {
using namespace benchscenes;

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

// The frame with the hidden rocks passed over against the same frame with
// every rock meshed and queued, in one loop: without_in_with is the second's
// time in units of the first's.
void framePassingHiddenRocks(benchmark::State& state) {
    setUpScene(static_cast<int32_t>(state.range(0)));
    useView(static_cast<int32_t>(state.range(1)), static_cast<int32_t>(state.range(2)));
    timeSideBySide(
        state, "without_in_with", [] { drawFrame(); },
        [] {
            passHiddenRocks = false;
            drawFrame();
            passHiddenRocks = true;
        });
    drawFrame();
    state.counters["rocks_passed"] = hiddenRocksPassed;
    state.counters["items"] = itemCount - 1;
}

BENCHMARK(framePassingHiddenRocks)
    ->ArgNames({"scene", "width", "height"})
    ->ArgsProduct({{0, 1, 2}, {512}, {384}})
    ->Args({0, 1024, 768})
    ->Args({1, 1024, 768})
    ->Args({2, 1024, 768})
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
