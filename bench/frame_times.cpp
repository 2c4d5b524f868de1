// Milliseconds per frame of the attract world, flown from its start, at the
// two page sizes: the same program natively and under Node.js (plain and
// SIMD builds), so that tools/web-frame-ratio.sh can put them side by side.
// Only the drawing is timed, in the processor time of the process (a core
// shared with other work does not lengthen it as the wall clock does); each
// size is flown REPEATS times over the same frames and the median printed,
// and the best (other work on the machine only ever adds time).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "bench/scenes.h"

using namespace benchscenes;

namespace {
#ifdef __EMSCRIPTEN__
// Node's own count of the process's processor time, in microseconds.
EM_JS(double, processMicroseconds, (), {
    const t = process.cpuUsage();
    return t.user + t.system;
});
double processMs() { return processMicroseconds() / 1000.0; }
#else
double processMs() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}
#endif
}  // namespace

int main() {
    constexpr int32_t FRAMES = 300;
    constexpr int32_t REPEATS = 5;
    const int32_t sizes[][2] = {{512, 384}, {1024, 768}};
    for (const auto& size : sizes) {
        // One flight untimed first: under Node.js the functions this size
        // runs most are compiled again, optimised, while it flies.
        setUpScene(0);
        useView(size[0], size[1]);
        for (int32_t f = 0; f < FRAMES; f++) {
            flyOneTick();
            drawFrame();
        }
        double totals[REPEATS];
        for (double& total : totals) {
            setUpScene(0);
            useView(size[0], size[1]);
            double drawing = 0;
            for (int32_t f = 0; f < FRAMES; f++) {
                flyOneTick();
                const double start = processMs();
                drawFrame();
                drawing += processMs() - start;
            }
            total = drawing / FRAMES;
        }
        std::sort(totals, totals + REPEATS);
        std::printf("attract %dx%d %.4f ms median, %.4f best\n", static_cast<int>(size[0]), static_cast<int>(size[1]),
                    totals[REPEATS / 2], totals[0]);
    }
    return 0;
}
