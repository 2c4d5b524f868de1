// The 8-bit frame buffer, its grey palette, fades and presentation.
#pragma once
#include <cstdint>

#include "platform/game.h"

constexpr int32_t MAX_VIEW_WIDTH = 1024;   // largest bitmap the storage holds
constexpr int32_t MAX_VIEW_HEIGHT = 768;
constexpr int32_t RAMP_BASE = 96;          // first index of the grey ramp
constexpr int32_t RAMP_TOP = 159;          // last index of the grey ramp

struct FrameBuffer {
    uint8_t* pixels;      // pixel (x, y) at pixels + y * pitch + x; null while there is no bitmap
    int32_t width;        // multiple of 32
    int32_t height;
    int32_t pitch;        // always equal to width
    int32_t blitOffsetX;  // zero or negative
    float halfWidth;
    float halfHeight;
};

struct FadeState {
    int32_t level;   // 16.16 brightness: 0 black, 128 normal, 256 white
    int32_t target;
    int32_t step;
};

extern FrameBuffer frameBuffer;
extern FadeState fadeState;
// The colour table: blue, green, red, reserved per entry.
extern uint8_t colourTable[256][4];
// Number of palette rebuilds handed to presentation (tests).
extern uint32_t paletteBuildCount;

// Start-up, once the window exists: the bitmap at the client size (in the
// frame buffer's own storage, or in what the backend handed out through
// useFrameStorage, platform/game.h), the mask reset. The first frame is
// presented by the caller.
void openFrameBuffer();
void closeFrameBuffer();
// On every size event: a width rounded up to a multiple of 32 (the blit
// offset centres it), clamped to the storage; an empty client area keeps the
// old bitmap.
void resizeFrameBuffer();
void updateHalfSize();
// brightness 0 black, 128 normal, 256 white: colourTable rebuilt.
void buildPalette(int32_t brightness);
// With gentle flashes on, the brightest a fade shows: the death and
// game-over flashes stop here, short of white (256).
constexpr int32_t GENTLE_FLASH_LIMIT = 176;
// The brightness the palette shows for a fade's brightness: the same, but
// with gentle flashes on everything above normal is scaled into 128 ..
// GENTLE_FLASH_LIMIT, so a flash still rises and falls over the same ticks.
int32_t shownBrightness(int32_t brightness);
// The palette for the fade's present level (after the flash setting changed).
void rebuildPalette();
// target >= 0: the fade now heads for target (16.16) at step per call, from
// start if start >= 0 (FADE_FROM_PRESENT keeps the level), and the palette is
// rebuilt. target < 0: one step towards the target (once per tick), the
// palette rebuilt unless the target was already reached.
void fadeTo(int32_t target, int32_t step, int32_t start);
// Carries out the fades the simulation asked for (core/requests.h), in order,
// and empties the table.
void applyFadeRequests();
// Hands the bitmap and colourTable to the window; nothing else.
void presentFrame();
