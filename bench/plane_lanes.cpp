// The SIMD web build's plane blocks in WebAssembly's own lane operations
// against the same blocks through the SSE4.1 header's, under Node.js: each
// attract frame drawn both ways one after the other (which first alternates),
// the two times summed apart; header_in_lanes is the header's time in units
// of the lanes', for the whole frame and for the planes alone. Both ways
// must draw the same pixels: the program fails on the first frame where they
// differ. Natively and in the plain build both ways are the same code.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "bench/scenes.h"
#include "render/drawlist.h"
#include "render/planes.h"
#include "render/spans.h"

using namespace benchscenes;

namespace {
using Clock = std::chrono::steady_clock;

// The frame's time and its planes' time, drawn one way.
struct Times {
    Clock::duration frame{}, planes{};
};

// The frame's steps as drawScene takes them (the audio pumps left out),
// the sky and ground timed apart.
void drawTimed(bool lanes, Times& t) {
    planeBlocksInWasmLanes = lanes;
    const Clock::time_point start = Clock::now();
    buildScene();
    renderDrawList();
    const Clock::time_point planesStart = Clock::now();
    drawSky();
    drawGround();
    const Clock::time_point planesEnd = Clock::now();
    applyShadeBands();
    resetCoverageMask();
    const Clock::time_point end = Clock::now();
    t.frame += end - start;
    t.planes += planesEnd - planesStart;
}
}  // namespace

int main() {
    constexpr int32_t FRAMES = 600;
    const int32_t sizes[][2] = {{512, 384}, {1024, 768}};
    for (const auto& size : sizes) {
        setUpScene(0);
        useView(size[0], size[1]);
        Times lanes, header;
        // Both ways flown once untimed: under Node.js each way's functions
        // are compiled again, optimised, while they run.
        for (int32_t f = 0; f < FRAMES; f++) {
            flyOneTick();
            drawTimed(true, lanes);
            drawTimed(false, header);
        }
        setUpScene(0);
        useView(size[0], size[1]);
        lanes = header = Times{};
        static uint8_t first[MAX_VIEW_WIDTH * MAX_VIEW_HEIGHT];
        const size_t bytes = static_cast<size_t>(size[0] * size[1]);
        for (int32_t f = 0; f < FRAMES; f++) {
            flyOneTick();
            const bool lanesFirst = (f & 1) == 0;
            drawTimed(lanesFirst, lanesFirst ? lanes : header);
            std::memcpy(first, frameBuffer.pixels, bytes);
            drawTimed(!lanesFirst, lanesFirst ? header : lanes);
            if (std::memcmp(first, frameBuffer.pixels, bytes) != 0) {
                std::printf("attract %dx%d frame %d: the two ways drew different pixels\n",
                            static_cast<int>(size[0]), static_cast<int>(size[1]), static_cast<int>(f));
                return 1;
            }
        }
        auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count() / FRAMES; };
        std::printf("attract %dx%d  frame ms lanes %.4f header %.4f header_in_lanes %.3f  planes ms lanes %.4f "
                    "header %.4f header_in_lanes %.3f\n",
                    static_cast<int>(size[0]), static_cast<int>(size[1]), ms(lanes.frame), ms(header.frame),
                    ms(header.frame) / ms(lanes.frame), ms(lanes.planes), ms(header.planes),
                    ms(header.planes) / ms(lanes.planes));
    }
    planeBlocksInWasmLanes = false;
    return 0;
}
