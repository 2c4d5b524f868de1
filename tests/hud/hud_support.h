// Shared pieces of the display tests: a frame-buffer fixture over a static
// buffer, pixel access and a PNG writer for pictures a person can look at.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "net/peer.h"
#include "render/camera.h"
#include "render/framebuffer.h"
#include "shell/clock.h"
#include "core/world.h"
#include "tests/support/test_frame.h"

namespace hudtest {

inline uint8_t& pixel(int32_t x, int32_t y) { return testPixels[y * frameBuffer.pitch + x]; }

// The frame the glyph readers look at: the test buffer, or a presented frame
// of the frame buffer's size.
inline const uint8_t* readFrom = testPixels;
inline uint8_t readPixel(int32_t x, int32_t y) { return readFrom[y * frameBuffer.pitch + x]; }

// Number of pixels of the in-use frame that differ from value.
inline int32_t countNot(uint8_t value) {
    int32_t n = 0;
    for (int32_t y = 0; y < frameBuffer.height; y++)
        for (int32_t x = 0; x < frameBuffer.width; x++) n += pixel(x, y) != value;
    return n;
}

// True when nothing outside the in-use frame was written (the buffer was
// filled with fill before drawing).
inline bool untouchedBeyondFrame(uint8_t fill) {
    for (int32_t i = frameBuffer.pitch * frameBuffer.height; i < MAX_VIEW_WIDTH * MAX_VIEW_HEIGHT; i++)
        if (testPixels[i] != fill) return false;
    return true;
}


// Keeps the frame buffer as the game had it around each test.
class FrameFixture : public ::testing::Test {
protected:
    void SetUp() override { saved = frameBuffer; }
    void TearDown() override { frameBuffer = saved; }
    FrameBuffer saved{};
};

// Also keeps the world, the viewer, the link and the clock the display reads.
class GameStateFixture : public FrameFixture {
protected:
    void SetUp() override {
        FrameFixture::SetUp();
        savedWorld = world;
        savedViewer = viewerTransform;
        savedLink = peerLink;
        savedTicksDue = ticksDue;
    }
    void TearDown() override {
        world = savedWorld;
        viewerTransform = savedViewer;
        peerLink = savedLink;
        ticksDue = savedTicksDue;
        FrameFixture::TearDown();
    }
    WorldState savedWorld{};
    ViewTransform savedViewer{};
    PeerLink savedLink{};
    Tick savedTicksDue = 0;
};

}  // namespace hudtest

namespace hudtest {

inline uint8_t clampRamp(uint8_t v) { return v < RAMP_BASE ? RAMP_BASE : (v > RAMP_TOP ? RAMP_TOP : v); }

// Pixel of the middle part of segment k of a drawText cell, clear of the
// corners and of the crossing with the centre upright.
inline void segmentSample(float x, float y, float size, int32_t cell, int32_t k, int32_t& px, int32_t& py) {
    float xc = x + size / 2.0f, yc = y + size / 2.0f, a = 0.4f * size;
    for (int32_t i = 0; i < cell; i++) xc = xc + size;
    float w = static_cast<float>(frameBuffer.width), h = static_cast<float>(frameBuffer.height);
    float sx = 0, sy = 0;
    switch (k) {
        case 0: sx = xc + a / 2; sy = yc + a; break;
        case 1: sx = xc + a / 2; sy = yc; break;
        case 2: sx = xc + a / 2; sy = yc - a; break;
        case 3: sx = xc - a; sy = yc + a / 2; break;
        case 4: sx = xc + a; sy = yc + a / 2; break;
        case 5: sx = xc - a; sy = yc - a / 2; break;
        case 6: sx = xc + a; sy = yc - a / 2; break;
        default: sx = xc; sy = yc + a / 2; break;
    }
    px = static_cast<int32_t>(w * sx);
    py = static_cast<int32_t>(h * sy);
}

// Reads a cell of HUD-coloured (RAMP_ADD) text back from the frame: a segment
// is lit when its pixel is the clamped background plus lit, unlit at plus
// unlit. The background of each row is taken from column 0, which the
// display never draws on. Returns -1 when a segment is neither; a cell with
// nothing lit reads as GLYPH_BLANK, as it is written.
inline int32_t readRampGlyph(float x, float y, float size, int32_t cell, int32_t lit = 63, int32_t unlit = 7) {
    int32_t g = 0;
    for (int32_t k = 0; k < 8; k++) {
        int32_t px, py;
        segmentSample(x, y, size, cell, k, px, py);
        int32_t base = clampRamp(readPixel(0, py));
        int32_t v = readPixel(px, py);
        if (v == ((base + lit) & 255)) g |= 1 << k;
        else if (v != ((base + unlit) & 255)) return -1;
    }
    return g == 0 ? 0xFF : g;
}

// The same for stored colours: lit and unlit are the pixel values themselves.
inline int32_t readStoredGlyph(float x, float y, float size, int32_t cell, int32_t lit, int32_t unlit) {
    int32_t g = 0;
    for (int32_t k = 0; k < 8; k++) {
        int32_t px, py;
        segmentSample(x, y, size, cell, k, px, py);
        int32_t v = readPixel(px, py);
        if (v == lit) g |= 1 << k;
        else if (v != unlit) return -1;
    }
    return g == 0 ? 0xFF : g;
}

}  // namespace hudtest
