// Entry point of the web page: start-up at once, then one pass of the main
// loop per animation frame, called back by the browser.
#include <emscripten.h>

#include "platform/game.h"

namespace {

double busyMs;  // time spent inside the loop's passes
double lastMs;  // and inside the last one
uint32_t passes;

void onAnimationFrame() {
    double start = emscripten_get_now();
    bool running = mainLoopPass();
    lastMs = emscripten_get_now() - start;
    busyMs += lastMs;
    passes++;
    if (running) return;
    emscripten_cancel_main_loop();
    zorStop();
}

}  // namespace

// What the page's own test reads: the mode, the ticks run, and the passes of
// the loop with the milliseconds spent in them (running and presenting frames)
// and in the last one.
extern "C" {
EMSCRIPTEN_KEEPALIVE int32_t zorPageGameMode() {
    int32_t mode;
    uint32_t ticks;
    gameFigures(&mode, &ticks);
    return mode;
}
EMSCRIPTEN_KEEPALIVE uint32_t zorPageTickCount() {
    int32_t mode;
    uint32_t ticks;
    gameFigures(&mode, &ticks);
    return ticks;
}
EMSCRIPTEN_KEEPALIVE uint32_t zorPagePasses() { return passes; }
EMSCRIPTEN_KEEPALIVE double zorPageBusyMs() { return busyMs; }
EMSCRIPTEN_KEEPALIVE double zorPageLastMs() { return lastMs; }
}

int main() {
    int status = zorStart("");
    if (status != 0) return status;
    // 0 frames per second: the browser's animation frames set the pace.
    emscripten_set_main_loop(onAnimationFrame, 0, 0);
    return 0;
}
