// Golden frames: fixed scenes built with the renderer's own calls, compared
// byte for byte with PNG files under tests/render/golden (palette PNGs of the
// game's grey palette, so a person can open them). ZOR_UPDATE_GOLDEN=1
// rewrites the files; a mismatch writes <name>.actual.png beside the test.
#include <gtest/gtest.h>

#include <string>

#include "content/assets.h"
#include "content/objects.h"
#include "content/plane_inputs.h"
#include "render/lines.h"
#include "render/planes.h"
#include "render_fixture.h"
#include "shell/clock.h"
#include "core/world.h"
#include "tests/support/golden_png.h"

namespace {
void expectGolden(const std::string& name) {
    golden::expectMatchesGolden(std::string(ZOR_SOURCE_DIR) + "/tests/render/golden/" + name + ".png",
                                name + ".actual.png", testPixels, frameBuffer.width, frameBuffer.height);
}

// Synthetic textures with values on the grey ramp.
struct SceneTextures {
    uint8_t object[65536], other[65536];
    void make() {
        for (int32_t r = 0; r < 256; r++) {
            for (int32_t c = 0; c < 256; c++) {
                int32_t i = r * 256 + c;
                bool check = ((r >> 4) ^ (c >> 4)) & 1;
                textureImages[TEXTURE_GROUND][i] = static_cast<uint8_t>(check ? 104 : 116 + ((r + c) & 7));
                textureImages[TEXTURE_SKY][i] = static_cast<uint8_t>(124 + ((r >> 3) & 15) + (((c >> 5) & 1) << 4));
                object[i] = static_cast<uint8_t>(100 + ((r * 3 + c) & 63) / 2 + (((r >> 5) + (c >> 5)) & 1) * 24);
                other[i] = static_cast<uint8_t>(((r >> 6) == (c >> 6)) ? 150 : 98 + (r & 31));
            }
        }
    }
};

class GoldenTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        resetWorld();
        savedTicks = ticksDue;
        savedTextures.save();
        textures.make();
    }
    void TearDown() override {
        savedTextures.restore();
        ticksDue = savedTicks;
        resetWorld();
        RenderTest::TearDown();
    }
    // The frame loop's camera on ship 0 and an empty frame.
    void beginFrame(int32_t width, int32_t height) {
        useTestFrame(width, height, 0);
        placeShipTransform(0, viewerTransform, 0);
        viewerTransform.t[1] += static_cast<float>(CAMERA_HEIGHT);
        setCamera(viewerTransform);
        clearDrawList();
        resetShadeBands();
    }
    void endFrame() {
        renderDrawList();
        placePlanes();
        drawSky();
        drawGround();
        applyShadeBands();
    }
    // A vertical rectangle of half width s and height h standing on the ground
    // at (x, z), turned by angle, textured from u0, v0 over span texels.
    void wall(float x, float z, uint16_t angle, int16_t s, int16_t h, int16_t u0, int16_t v0, int16_t span,
              const uint8_t* texture, int32_t shade) {
        const ModelVertex v[4] = {{static_cast<int16_t>(-s), h, 0, u0, v0},
                                  {s, h, 0, static_cast<int16_t>(u0 + span), v0},
                                  {static_cast<int16_t>(-s), 0, 0, u0, static_cast<int16_t>(v0 + span)},
                                  {s, 0, 0, static_cast<int16_t>(u0 + span), static_cast<int16_t>(v0 + span)}};
        const uint16_t tris[2][3] = {{0, 1, 2}, {1, 3, 2}};
        place(x, z, angle, v, 4, texture, shade, tris, 2);
    }
    // A flat square on the ground (a shadow, seen from above).
    void floorPatch(float x, float z, int16_t s, int32_t shade) {
        const ModelVertex v[4] = {{static_cast<int16_t>(-s), 0, s, 0, 0},
                                  {s, 0, s, 0, 0},
                                  {static_cast<int16_t>(-s), 0, static_cast<int16_t>(-s), 0, 0},
                                  {s, 0, static_cast<int16_t>(-s), 0, 0}};
        const uint16_t tris[2][3] = {{0, 1, 2}, {1, 3, 2}};
        place(x, z, 0, v, 4, nullptr, shade, tris, 2);
    }
    void place(float x, float z, uint16_t angle, const ModelVertex* v, int32_t n, const uint8_t* texture,
               int32_t shade, const uint16_t (*tris)[3], int32_t triCount) {
        ViewTransform t{};
        t.t[0] = x;
        t.t[2] = z;
        setObjectTransform(t, angle);
        composeTransform(t, t, cameraTransform);
        projectVertices(v, n, t);
        currentTexture = texture;
        currentShade = shade;
        for (int32_t i = 0; i < triCount; i++) submitTriangle(tris[i]);
        currentTexture = nullptr;
        currentShade = 0;
    }
    // A world point as a pool vertex, projected with the full camera.
    int32_t worldPoint(float x, float y, float z) {
        const ViewTransform& c = cameraTransform;
        float vx = c.m[0] * x + c.m[1] * y + c.m[2] * z + c.t[0];
        float vy = c.m[3] * x + c.m[4] * y + c.m[5] * z + c.t[1];
        float vz = c.m[6] * x + c.m[7] * y + c.m[8] * z + c.t[2];
        vertexPool[vertexCount] = projectPoint(vx, vy, vz);
        return vertexCount++;
    }
    Tick savedTicks = 0;
    SavedPlaneTextures savedTextures;
    SceneTextures textures;
};

TEST_F(GoldenTest, wallsShadowGlowShotAndDebrisOverThePlanes) {
    ticksDue = 0;
    beginFrame(512, 384);
    wall(0, 600, 0x1000, 200, 400, 0, 0, 256, textures.object, 0);
    wall(-120, 300, 0xF000, 60, 120, 200, 30, 128, textures.other, static_cast<int32_t>(0xF6F6F6F7u));
    wall(90, 260, 0x0800, 40, 80, 0, 0, 64, nullptr, 0x14141414);
    floorPatch(-40, 150, 40, SHADOW_SHADE);
    addLine(worldPoint(20, 20, 100), worldPoint(60, 20, 180), 191);
    for (int32_t i = 0; i < 12; i++) addPoint(worldPoint(-60.0f + i * 9.0f, 5.0f + i * 3.0f, 140.0f), 96 + 5 * i);
    endFrame();
    expectGolden("walls_512x384");
}

TEST_F(GoldenTest, turnedViewWithTravelClockAndClippedNearWall) {
    ticksDue = 777;
    world.ships[0].x = 1000.0f;
    world.ships[0].z = -500.0f;
    world.ships[0].heading = 0x3000;
    world.shipTravelX = 1234.5f;
    world.shipTravelZ = -987.25f;
    beginFrame(640, 480);
    ViewTransform heading{};
    setObjectTransform(heading, 0x3000);
    for (int32_t i = 0; i < 6; i++) {
        // Walls along the view direction at growing distances, to both sides.
        float ahead = 150.0f + 260.0f * i, side = (i & 1) ? 140.0f : -170.0f;
        float x = 1000.0f + heading.m[2] * ahead + heading.m[0] * side;
        float z = -500.0f + heading.m[8] * ahead + heading.m[6] * side;
        wall(x, z, static_cast<uint16_t>(0x3000 + 0x1800 * i), static_cast<int16_t>(50 + 20 * i),
             static_cast<int16_t>(100 + 40 * i), 130, 250, 384,
             (i & 1) ? textures.other : textures.object, i == 5 ? static_cast<int32_t>(0xE0E0E0E0u) : 0);
    }
    // A tall post right in front of the eye reaches far above the screen.
    float x = 1000.0f + heading.m[2] * 25.0f + heading.m[0] * 12.0f;
    float z = -500.0f + heading.m[8] * 25.0f + heading.m[6] * 12.0f;
    wall(x, z, 0x3400, 6, 300, 0, 0, 200, textures.object, 0);
    endFrame();
    expectGolden("turned_640x480");
}
}  // namespace
