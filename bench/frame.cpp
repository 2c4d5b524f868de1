// Drawing one frame (scene, draw list, planes, shade bands; no blit) for the attract world and a full field.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/scenes.h"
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

}  // namespace

BENCHMARK_MAIN();
