// Tests and benchmarks: a frame buffer over storage of their own.
#pragma once
#include <cstdint>
#include <cstring>

#include "render/coverage.h"
#include "render/drawlist.h"
#include "render/framebuffer.h"
#include "render/spans.h"

// Points frameBuffer at pixels (at least width x height bytes) with that size,
// pitch = width and no blit offset.
inline void pointFrameAt(uint8_t* pixels, int32_t width, int32_t height) {
    frameBuffer.pixels = pixels;
    frameBuffer.width = width;
    frameBuffer.height = height;
    frameBuffer.pitch = width;
    frameBuffer.blitOffsetX = 0;
    updateHalfSize();
}

inline uint8_t testPixels[MAX_VIEW_WIDTH * MAX_VIEW_HEIGHT];

// Points frameBuffer at testPixels (every byte of it set to fill) with the
// given size, and empties the mask and the renderer's per-frame pools.
inline void useTestFrame(int32_t width, int32_t height, uint8_t fill = 0) {
    pointFrameAt(testPixels, width, height);
    std::memset(testPixels, fill, sizeof testPixels);
    resetCoverageMask();
    clearDrawList();
    resetShadeBands();
    currentTexture = nullptr;
    currentShade = 0;
}
