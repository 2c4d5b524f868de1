// Shared set-up of the renderer tests: a frame buffer of our own, an empty
// mask, draw list and band queue, and helpers to put vertices in the pool.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "core/embedded.h"
#include "render/camera.h"
#include "render/coverage.h"
#include "render/drawlist.h"
#include "render/framebuffer.h"
#include "render/spans.h"
#include "render/triangles.h"
#include "tests/support/test_frame.h"

inline uint8_t pixelAt(int32_t x, int32_t y) { return testPixels[y * frameBuffer.pitch + x]; }

inline bool pixelFree(int32_t x, int32_t y) { return (maskRow(y)[x >> 5] >> (x & 31)) & 1u; }

// Appends a vertex at screen (sx, sy) with the given depth and texture
// coordinates; returns its pool index.
inline int32_t addVertex(float sx, float sy, int16_t depth = 10, int16_t u = 0, int16_t v = 0) {
    ProjectedVertex& p = vertexPool[vertexCount];
    p = ProjectedVertex{};
    p.sx = sx;
    p.sy = sy;
    p.depth = depth;
    p.u = u;
    p.v = v;
    return vertexCount++;
}

// The sky and ground textures as a test found them: save() in its SetUp,
// restore() in its TearDown, so that textures a test paints end with it.
struct SavedPlaneTextures {
    uint8_t ground[TEXTURE_BYTES], sky[TEXTURE_BYTES];
    void save() {
        std::memcpy(ground, textureImages[TEXTURE_GROUND], TEXTURE_BYTES);
        std::memcpy(sky, textureImages[TEXTURE_SKY], TEXTURE_BYTES);
    }
    void restore() const {
        std::memcpy(textureImages[TEXTURE_GROUND], ground, TEXTURE_BYTES);
        std::memcpy(textureImages[TEXTURE_SKY], sky, TEXTURE_BYTES);
    }
};

// Fixture that saves the integrator's frame buffer record and restores it.
class RenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = frameBuffer;
        useTestFrame(512, 384);
    }
    void TearDown() override {
        frameBuffer = saved;
        currentTexture = nullptr;
        currentShade = 0;
    }
    FrameBuffer saved{};
};
