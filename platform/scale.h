// Fullscreen presentation shared by the desktop backends: the frame's shape
// for a screen, the letterbox it is shown in, and the software scaler.
#pragma once
#include <cstdint>

// The widest picture the software scaler draws (wider ones are cut).
constexpr int32_t MAX_SCALED_WIDTH = 8192;

struct ScaledRect {
    int32_t x, y, width, height;
};

// The frame a screen of screenWidth x screenHeight is drawn from: the
// screen's own size when it fits within maxWidth x maxHeight, else the
// largest size of the screen's shape that does (1920 x 1080 within
// 1024 x 768 gives 1024 x 576).
void fitFrameToScreen(int32_t screenWidth, int32_t screenHeight, int32_t maxWidth, int32_t maxHeight,
                      int32_t* width, int32_t* height);

// Where a width x height picture is shown on the screen: as large as it fits
// with its shape kept, centred (black bars on two sides where shapes differ).
ScaledRect letterbox(int32_t width, int32_t height, int32_t screenWidth, int32_t screenHeight);

// Fills the whole screen (32-bit pixels, screenPitch bytes per row): inside
// rect the picture (width x height bytes, rows pitch apart) scaled to the
// nearest source pixel, each byte mapped through lookup; black outside.
// Source pixel of screen column x: ((2 (x - rect.x) + 1) width) / (2 rect.width),
// exact in integers, so every build shows the same pixels.
void scaleFrame32(const uint8_t* pixels, int32_t width, int32_t height, int32_t pitch, const uint32_t lookup[256],
                  uint32_t black, uint32_t* screen, int32_t screenWidth, int32_t screenHeight, int32_t screenPitch,
                  ScaledRect rect);
