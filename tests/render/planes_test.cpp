// Sky and ground planes: the texel mapping of the first rows, the row
// ranges, the scroll with clock and travel, respect for drawn pixels, and
// the rows they list.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "content/assets.h"
#include "content/plane_inputs.h"
#include "render/planes.h"
#include "render/spans.h"
#include "render_fixture.h"
#include "shell/clock.h"
#include "core/world.h"

namespace {
class PlaneTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        resetWorld();
        savedTicks = ticksDue;
        ticksDue = 0;
        savedTextures.save();
        setObjectTransform(viewerTransform, 0);
    }
    void TearDown() override {
        savedTextures.restore();
        ticksDue = savedTicks;
        resetWorld();
        RenderTest::TearDown();
    }
    // Both plane textures show texel row (byRow) or column of each texel.
    void coordinateTextures(bool byRow) {
        for (int32_t i = 0; i < 65536; i++) {
            uint8_t value = static_cast<uint8_t>(byRow ? i >> 8 : i);
            textureImages[TEXTURE_GROUND][i] = value;
            textureImages[TEXTURE_SKY][i] = value;
        }
    }
    void planes() {
        resetCoverageMask();
        placePlanes();
        drawSky();
        drawGround();
    }
    void randomTextures() {
        uint32_t seed = 12345;
        for (int32_t i = 0; i < 65536; i++) {
            seed = seed * 1664525u + 1013904223u;
            textureImages[TEXTURE_GROUND][i] = static_cast<uint8_t>(seed >> 24);
            textureImages[TEXTURE_SKY][i] = static_cast<uint8_t>(seed >> 16);
        }
    }
    // The rows the planes list, drawn into listed one by one from their
    // textures (over 7); returns how many are solid.
    int32_t drawListedRows(int32_t width, int32_t height) {
        const int32_t count = listPlaneRows(rows, 800);
        std::memset(listed, 7, sizeof listed);
        int32_t solid = 0;
        for (int32_t r = 0; r < count; r++) {
            const PlaneRow& row = rows[r];
            EXPECT_GE(row.y, 0);
            EXPECT_LT(row.y, height);
            if (row.y < 0 || row.y >= height) continue;
            uint8_t* dst = listed + row.y * width;
            if (row.texture == nullptr) {
                fillBytes(dst, width, 0x60606060);
                solid++;
                continue;
            }
            fillSpanTexturedFrom(row.texture, dst, width, row.u, row.v, row.du, row.dv);
            addToBytes(dst, width, row.shade);
        }
        return solid;
    }
    Tick savedTicks = 0;
    SavedPlaneTextures savedTextures;
    static inline uint8_t listed[1024 * 768];
    static inline PlaneRow rows[800];
};

TEST_F(PlaneTest, firstRowsStartAtTheTextureCentreAtHalfATexelPerPixel) {
    coordinateTextures(false);
    planes();
    for (int32_t x = 0; x < 512; x++) {
        uint8_t column = static_cast<uint8_t>(128 + x / 2);
        ASSERT_EQ(pixelAt(x, 383), column) << x;
        ASSERT_EQ(pixelAt(x, 0), column) << x;
    }
    coordinateTextures(true);
    planes();
    for (int32_t x = 0; x < 512; x++) {
        ASSERT_EQ(pixelAt(x, 383), 128) << x;
        ASSERT_EQ(pixelAt(x, 0), 128) << x;
    }
}

TEST_F(PlaneTest, emptyFrameIsAllSkyGroundOrDarkest) {
    std::memset(textureImages[TEXTURE_GROUND], 110, 65536);
    std::memset(textureImages[TEXTURE_SKY], 150, 65536);
    for (int32_t height : {384, 385, 300, 768}) {
        int32_t width = height == 768 ? 1024 : 512;
        useTestFrame(width, height, 7);
        planes();
        const int32_t hh = height / 2;
        for (int32_t y = 0; y < height; y++) {
            for (int32_t x = 0; x < width; x++) {
                uint8_t p = pixelAt(x, y);
                if (y < hh - hh / 4) {
                    ASSERT_EQ(p, 150) << x << "," << y << " height " << height;
                } else if (y < hh - hh / 8) {
                    ASSERT_LE(p, 150) << x << "," << y;
                    ASSERT_GE(p, 150 - 31) << x << "," << y;
                } else if (y < hh || y > height - 1 - hh + hh / 128) {
                    ASSERT_EQ(p, y < hh ? 96 : 110) << x << "," << y << " height " << height;
                } else {
                    ASSERT_EQ(p, 96) << x << "," << y << " height " << height;
                }
            }
        }
    }
}

TEST_F(PlaneTest, skyFadesByUpToThirtyStepsTowardsTheHorizon) {
    std::memset(textureImages[TEXTURE_SKY], 150, 65536);
    planes();
    // hh = 192: plain rows to 143, fading rows 144 to 167 (b = 0 .. 30).
    EXPECT_EQ(pixelAt(5, 143), 150);
    EXPECT_EQ(pixelAt(5, 144), 150);
    EXPECT_EQ(pixelAt(5, 145), 149);
    EXPECT_EQ(pixelAt(5, 167), 120);
    EXPECT_EQ(pixelAt(5, 168), 96);
    EXPECT_EQ(pixelAt(5, 191), 96);
    EXPECT_EQ(pixelAt(5, 192), 96);
}

TEST_F(PlaneTest, clockDriftsGroundAndSkyAlongZ) {
    // 40 ticks: the ground by 1 world unit (4 texels), the sky by 40 units (5 texels).
    coordinateTextures(true);
    planes();
    uint8_t ground0 = pixelAt(100, 383), sky0 = pixelAt(100, 0);
    ticksDue = 40;
    planes();
    EXPECT_EQ(static_cast<uint8_t>(pixelAt(100, 383) - ground0), 4);
    EXPECT_EQ(static_cast<uint8_t>(pixelAt(100, 0) - sky0), 5);
}

TEST_F(PlaneTest, travelScrollsBothPlanes) {
    coordinateTextures(false);
    planes();
    uint8_t ground0 = pixelAt(0, 383), sky0 = pixelAt(0, 0);
    world.shipTravelX = 16.0f;  // 64 ground texels, 2 sky texels
    planes();
    EXPECT_EQ(static_cast<uint8_t>(pixelAt(0, 383) - ground0), 64);
    EXPECT_EQ(static_cast<uint8_t>(pixelAt(0, 0) - sky0), 2);
}

TEST_F(PlaneTest, drawnPixelsAreLeftAlone) {
    std::memset(textureImages[TEXTURE_GROUND], 110, 65536);
    std::memset(textureImages[TEXTURE_SKY], 150, 65536);
    testPixels[383 * 512 + 40] = 7;
    clearRange(maskRow(383), 40, 41);
    testPixels[10 * 512 + 31] = 8;
    clearRange(maskRow(10), 31, 33);
    placePlanes();
    drawSky();
    drawGround();
    EXPECT_EQ(pixelAt(40, 383), 7);
    EXPECT_EQ(pixelAt(39, 383), 110);
    EXPECT_EQ(pixelAt(41, 383), 110);
    EXPECT_EQ(pixelAt(31, 10), 8);
    EXPECT_EQ(pixelAt(32, 10), 0);
    EXPECT_EQ(pixelAt(33, 10), 150);
    EXPECT_FALSE(pixelFree(40, 383));
    EXPECT_TRUE(pixelFree(39, 383));
}

TEST_F(PlaneTest, listedRowsDrawnOneByOneAreThePlanes) {
    // Random texels, a turned view and some travel, at two sizes, one of odd
    // height.
    randomTextures();
    setObjectTransform(viewerTransform, 300);
    world.shipTravelX = 123.5f;
    world.shipTravelZ = -77.25f;
    ticksDue = 999;
    for (auto [width, height] : {std::pair{512, 384}, std::pair{992, 767}}) {
        useTestFrame(width, height, 7);
        planes();
        EXPECT_GT(drawListedRows(width, height), 0);
        EXPECT_EQ(std::memcmp(listed, testPixels, static_cast<size_t>(width * height)), 0) << width << "x" << height;
        EXPECT_EQ(listPlaneRows(rows, 3), 3);
    }
}

TEST_F(PlaneTest, texelsChangedInPlaceAreDrawnTheNextFrame) {
    // The same textures with one texel row changed at a time, first, middle
    // and last: the planes show the change as the texels read one by one do.
    randomTextures();
    setObjectTransform(viewerTransform, 300);
    useTestFrame(992, 767, 7);
    planes();
    static uint8_t before[992 * 767];
    for (int32_t texelRow : {0, 128, 255}) {
        std::memcpy(before, testPixels, sizeof before);
        for (uint8_t* texture : {textureImages[TEXTURE_GROUND], textureImages[TEXTURE_SKY]}) {
            for (int32_t c = 0; c < 256; c++) texture[texelRow * 256 + c] ^= 0x55;
        }
        planes();
        drawListedRows(992, 767);
        EXPECT_NE(std::memcmp(listed, before, sizeof before), 0) << "texel row " << texelRow << " is not on screen";
        EXPECT_EQ(std::memcmp(listed, testPixels, sizeof before), 0) << "texel row " << texelRow;
    }
}

// Without a bitmap a frame's drawing steps do nothing: no pixel is written,
// no mask bit is taken, no plane row is listed, and the queued items are
// left for a frame that has one.
TEST_F(PlaneTest, noBitmapNoDrawing) {
    std::memset(textureImages[TEXTURE_GROUND], 110, 65536);
    std::memset(textureImages[TEXTURE_SKY], 150, 65536);
    static uint8_t texture[65536];
    std::memset(texture, 200, sizeof texture);
    currentTexture = texture;
    addTriangle(addVertex(10, 10), addVertex(100, 10), addVertex(10, 100));
    placePlanes();
    PlaneRow rows[2 * MAX_VIEW_HEIGHT];
    ASSERT_GT(listPlaneRows(rows, 2 * MAX_VIEW_HEIGHT), 0);

    frameBuffer.pixels = nullptr;
    drawSky();
    drawGround();
    renderDrawList();
    applyShadeBands();
    EXPECT_EQ(listPlaneRows(rows, 2 * MAX_VIEW_HEIGHT), 0);
    for (int32_t y = 0; y < 384; y++) {
        for (int32_t x = 0; x < 512; x++) ASSERT_TRUE(pixelFree(x, y)) << x << " " << y;
    }
    for (uint8_t p : testPixels) ASSERT_EQ(p, 0);

    // The same steps with the bitmap back draw the triangle and both planes.
    frameBuffer.pixels = testPixels;
    renderDrawList();
    drawSky();
    drawGround();
    EXPECT_EQ(pixelAt(20, 20), 200);
    EXPECT_EQ(pixelAt(400, 0), 150);
    EXPECT_EQ(pixelAt(400, 383), 110);
}
}  // namespace
