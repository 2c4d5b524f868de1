// Entry point of the web page: start-up at once (with the network set-up of
// a page that hosts or joins, which sleeps while it waits), then one pass of
// the main loop per animation frame, called back by the browser.
#include <emscripten.h>

#include <cstring>

#include "platform/game.h"
#include "platform/web/web.h"

namespace {

constexpr size_t COMMAND_LINE_CHARS = 512;

double busyMs;  // time spent inside the loop's passes
double lastMs;  // and inside the last one
uint32_t passes;
char commandLine[COMMAND_LINE_CHARS];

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

// The page's arguments joined by blanks as a command line is; empty (single
// play) when they do not fit.
void joinArguments(int argc, char** argv) {
    size_t used = 0;
    for (int i = 1; i < argc; ++i) {
        size_t length = std::strlen(argv[i]);
        if (used + length + 2 > COMMAND_LINE_CHARS) {
            commandLine[0] = '\0';
            return;
        }
        if (used > 0) commandLine[used++] = ' ';
        std::memcpy(commandLine + used, argv[i], length);
        used += length;
        commandLine[used] = '\0';
    }
}

}  // namespace

// What the page's own test reads: the mode, the ticks run, the rock field's
// checksum, and the passes of the loop with the milliseconds spent in them
// (running and presenting frames) and in the last one.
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
EMSCRIPTEN_KEEPALIVE uint32_t zorPageRockChecksum() { return gameRockChecksum(); }
EMSCRIPTEN_KEEPALIVE uint32_t zorPagePasses() { return passes; }
EMSCRIPTEN_KEEPALIVE double zorPageBusyMs() { return busyMs; }
EMSCRIPTEN_KEEPALIVE double zorPageLastMs() { return lastMs; }
}

int main(int argc, char** argv) {
    joinArguments(argc, argv);
    webSettingUp = true;
    int status = zorStart(commandLine);
    webSettingUp = false;
    if (status != 0) return status;
    // 0 frames per second: the browser's animation frames set the pace.
    emscripten_set_main_loop(onAnimationFrame, 0, 0);
    return 0;
}
