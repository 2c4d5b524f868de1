// Web window: the page's canvas as the client area, page focus and visibility
// as activation and minimising, and the frame put on the canvas.
#include <cstddef>

#include "platform/web/web.h"
#include "platform/window.h"

bool webWindowExists;

namespace {

constexpr int32_t MAX_PIXELS = WINDOW_MAX_OUTER_WIDTH * WINDOW_MAX_OUTER_HEIGHT;

uint32_t rgbaPixels[MAX_PIXELS];
uint32_t rgbaLookup[256];  // colour table entries as R, G, B, A bytes in memory

void clientSize(int32_t* width, int32_t* height) {
    int32_t w = 0, h = 0;
    if (webWindowExists) zorWebCanvasSize(&w, &h);
    *width = w < 0 ? 0 : w > WINDOW_MAX_OUTER_WIDTH ? WINDOW_MAX_OUTER_WIDTH : w;
    *height = h < 0 ? 0 : h > WINDOW_MAX_OUTER_HEIGHT ? WINDOW_MAX_OUTER_HEIGHT : h;
}

}  // namespace

// The page has no frame around its canvas: the outer size limits are the
// canvas's, and the canvas follows the page rather than the size asked for.
bool windowCreate(int32_t, int32_t, const WindowIcon*) {
    if (webWindowExists) return true;
    webWindowExists = zorWebWindowCreate(WINDOW_MIN_OUTER_WIDTH, WINDOW_MIN_OUTER_HEIGHT, WINDOW_MAX_OUTER_WIDTH,
                                         WINDOW_MAX_OUTER_HEIGHT) != 0;
    return webWindowExists;
}

// The browser calls the loop back once per display frame; it never blocks.
bool windowWaitWork(int32_t, int32_t) { return false; }

// The page goes fullscreen through the browser, not through the game.
void windowSetFullscreen(bool) {}
bool windowIsFullscreen() { return false; }

// A hidden tab counts as a minimised window, showing it again as a restore.
bool windowNextEvent(WindowEvent* event) {
    int32_t kind = 0, value = 0;
    while (webWindowExists && zorWebNextEvent(&kind, &value) != 0) {
        switch (kind) {
            case WEB_EVENT_SIZE: *event = {WINDOW_EVENT_SIZE, 0}; return true;
            case WEB_EVENT_FOCUS: *event = {WINDOW_EVENT_ACTIVATE, value != 0 ? 1 : 0}; return true;
            case WEB_EVENT_HIDDEN: *event = {WINDOW_EVENT_MINIMIZE, 0}; return true;
            case WEB_EVENT_SHOWN: *event = {WINDOW_EVENT_RESTORE, 0}; return true;
            default: break;
        }
    }
    return false;
}

// The browser owns the waiting: the loop is called back per animation frame.
void windowWaitEvent(int32_t) {}

void windowClientSize(int32_t* width, int32_t* height) { clientSize(width, height); }

// Canvas column x shows frame column x - blitOffsetX; what the frame does not
// cover is black. The GPU maps the bytes through the colour table where the
// page has WebGL; the RGBA pixels made here are the fallback.
void windowPresent(const uint8_t* pixels, int32_t width, int32_t height, int32_t pitch,
                   const uint8_t colourTable[256][4], int32_t blitOffsetX) {
    if (!webWindowExists || pixels == nullptr || colourTable == nullptr) return;
    int32_t canvasWidth = 0, canvasHeight = 0;
    clientSize(&canvasWidth, &canvasHeight);
    if (canvasWidth == 0 || canvasHeight == 0) return;
    if (zorWebPresentIndexed(pixels, width, height, pitch, colourTable[0], blitOffsetX) != 0) return;
    for (int32_t i = 0; i < 256; i++)
        rgbaLookup[i] = static_cast<uint32_t>(colourTable[i][2]) | static_cast<uint32_t>(colourTable[i][1]) << 8 |
                        static_cast<uint32_t>(colourTable[i][0]) << 16 | 0xFF000000u;
    constexpr uint32_t BLACK = 0xFF000000u;
    int32_t firstColumn = blitOffsetX > 0 ? blitOffsetX : 0;
    int32_t endColumn = width + blitOffsetX < canvasWidth ? width + blitOffsetX : canvasWidth;
    if (endColumn < firstColumn) endColumn = firstColumn;
    if (firstColumn > canvasWidth) firstColumn = endColumn = canvasWidth;
    for (int32_t y = 0; y < canvasHeight; y++) {
        uint32_t* out = rgbaPixels + static_cast<size_t>(y) * canvasWidth;
        int32_t x = 0;
        if (y < height) {
            const uint8_t* row = pixels + static_cast<size_t>(y) * pitch;
            for (; x < firstColumn; x++) out[x] = BLACK;
            for (; x < endColumn; x++) out[x] = rgbaLookup[row[x - blitOffsetX]];
        }
        for (; x < canvasWidth; x++) out[x] = BLACK;
    }
    zorWebPresent(reinterpret_cast<const uint8_t*>(rgbaPixels), canvasWidth, canvasHeight);
}

void windowDestroy() {
    if (webWindowExists) zorWebWindowDestroy();
    webWindowExists = false;
}
