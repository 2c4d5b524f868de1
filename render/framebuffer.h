// The 8-bit frame buffer, its grey palette, fades and presentation.
#pragma once
#include <cstdint>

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

// Where the pixels live. By default in the frame buffer's own storage for the
// largest bitmap. A backend whose bitmap memory can be drawn into directly
// (the Windows DIB section) hands that memory out instead; it then gets every
// palette change and the release at shut-down.
struct FrameStorage {
    // A new bitmap of width x height bytes (rows width apart, top row first)
    // whose colour table starts as colours; null when none could be made.
    uint8_t* (*resize)(int32_t width, int32_t height, const uint8_t colours[256][4]);
    void (*setColours)(const uint8_t colours[256][4]);
    void (*release)();
};
// Start-up, before the window exists; null goes back to the own storage.
void useFrameStorage(const FrameStorage* storage);

void openFrameBuffer();
void closeFrameBuffer();
void resizeFrameBuffer();
void updateHalfSize();
void buildPalette(int32_t brightness);
void fadeTo(int32_t target, int32_t step, int32_t start);
void presentFrame();
