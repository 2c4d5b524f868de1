// The frame buffer: sizing from the client area, the grey palette with its
// bands, brightness fades in game time, and presentation.
#include "render/framebuffer.h"

#include "core/requests.h"
#include "core/settings.h"
#include "platform/window.h"
#include "render/coverage.h"

namespace {
// Storage for the largest bitmap the window allows; the in-use part is
// width x height at the start.
uint8_t framePixels[MAX_VIEW_WIDTH * MAX_VIEW_HEIGHT];
const FrameStorage* backendStorage;

int32_t clampByte(int32_t v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }
}  // namespace

FrameBuffer frameBuffer = {nullptr, 512, 384, 512, 0, 0.0f, 0.0f};
FadeState fadeState;
uint8_t colourTable[256][4];
uint32_t paletteBuildCount;

void updateHalfSize() {
    frameBuffer.halfWidth = static_cast<float>(frameBuffer.width) * 0.5f;
    frameBuffer.halfHeight = static_cast<float>(frameBuffer.height) * 0.5f;
}

void resizeFrameBuffer() {
    int32_t w = 0, h = 0;
    windowClientSize(&w, &h);
    // An empty client area (minimised) gives no usable bitmap: keep the old
    // one, into which nothing is drawn until the window is restored.
    if (w <= 0 || h <= 0) return;
    // A window manager that ignores the size limits must not make the frame
    // outgrow its storage; the rest of the client area stays unpainted.
    if (w > MAX_VIEW_WIDTH) w = MAX_VIEW_WIDTH;
    if (h > MAX_VIEW_HEIGHT) h = MAX_VIEW_HEIGHT;
    frameBuffer.height = h;
    if ((w & 31) == 0) {
        frameBuffer.width = w;
        frameBuffer.blitOffsetX = 0;
    } else {
        frameBuffer.width = (w & ~31) + 32;
        frameBuffer.blitOffsetX = (w - frameBuffer.width) >> 1;
    }
    frameBuffer.pitch = frameBuffer.width;
    updateHalfSize();
    uint8_t* bits = nullptr;
    if (backendStorage != nullptr) bits = backendStorage->resize(frameBuffer.width, frameBuffer.height, colourTable);
    // Without a bitmap the frame is drawn into the own storage and not shown.
    frameBuffer.pixels = bits != nullptr ? bits : framePixels;
}

void useFrameStorage(const FrameStorage* storage) { backendStorage = storage; }

void openFrameBuffer() {
    resizeFrameBuffer();
    if (frameBuffer.pixels == nullptr) frameBuffer.pixels = framePixels;
    resetCoverageMask();
}

void closeFrameBuffer() {
    if (backendStorage != nullptr) backendStorage->release();
    frameBuffer.pixels = nullptr;
}

void buildPalette(int32_t brightness) {
    int32_t s = 2 * brightness - 256;  // -256 black, 0 normal, 256 white
    for (int32_t i = 0; i < 256; i++) {
        int32_t g;
        if (i < RAMP_BASE) {
            g = clampByte(s);
        } else if (i < RAMP_TOP) {
            int32_t k = i - RAMP_BASE;
            int32_t g0 = (k << 2) | (k >> 4);
            g = s >= 0 ? g0 + (((255 - g0) * s) >> 8) : ((s + 256) * g0) >> 8;
            g = clampByte(g);
        } else {
            g = clampByte(s + 255);
        }
        uint8_t v = static_cast<uint8_t>(g);
        colourTable[i][0] = v;
        colourTable[i][1] = v;
        colourTable[i][2] = v;
        colourTable[i][3] = 0;
    }
    paletteBuildCount++;
    if (backendStorage != nullptr) backendStorage->setColours(colourTable);
}

int32_t shownBrightness(int32_t brightness) {
    if (settings.gentleFlashes == 0 || brightness <= 128) return brightness;
    return 128 + (brightness - 128) * (GENTLE_FLASH_LIMIT - 128) / 128;
}

void rebuildPalette() { buildPalette(shownBrightness(fadeState.level >> 16)); }

void fadeTo(int32_t target, int32_t step, int32_t start) {
    if (target >= 0) {
        fadeState.target = target;
        fadeState.step = step;
        if (start >= 0) fadeState.level = start;
        rebuildPalette();
        return;
    }
    if (fadeState.level == fadeState.target) return;
    if (fadeState.level < fadeState.target) {
        fadeState.level += fadeState.step;
        if (fadeState.level > fadeState.target) fadeState.level = fadeState.target;
    } else {
        fadeState.level -= fadeState.step;
        if (fadeState.level < fadeState.target) fadeState.level = fadeState.target;
    }
    rebuildPalette();
}

void applyFadeRequests() {
    for (int32_t k = 0; k < fadeRequestCount; k++) fadeTo(fadeRequests[k].target, fadeRequests[k].step, fadeRequests[k].start);
    fadeRequestCount = 0;
}

void presentFrame() {
    if (frameBuffer.pixels != nullptr) {
        windowPresent(frameBuffer.pixels, frameBuffer.width, frameBuffer.height, frameBuffer.pitch, colourTable,
                      frameBuffer.blitOffsetX);
    }
}
