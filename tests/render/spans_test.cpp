// Texel fetch and 8.24 wrapping, byte arithmetic on pixels, and shade bands
// queued by see-through triangles and added after the planes.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "content/assets.h"
#include "content/plane_inputs.h"
#include "render/fixedpoint.h"
#include "render/planes.h"
#include "render_fixture.h"

namespace {
using SpanTest = RenderTest;

// A texture whose texel (row r, column c) is unique: r in one table, c in another.
struct CoordTextures {
    uint8_t rows[65536];
    uint8_t columns[65536];
    CoordTextures() {
        for (int32_t i = 0; i < 65536; i++) {
            rows[i] = static_cast<uint8_t>(i >> 8);
            columns[i] = static_cast<uint8_t>(i);
        }
    }
};
const CoordTextures coords;

TEST_F(SpanTest, texelIsTopByteOfVThenTopByteOfU) {
    uint8_t out[3];
    currentTexture = coords.rows;
    fillSpanTextured(out, 1, 0x12345678, static_cast<int32_t>(0x9ABCDEF0u), 0, 0);
    EXPECT_EQ(out[0], 154);
    currentTexture = coords.columns;
    fillSpanTextured(out, 1, 0x12345678, static_cast<int32_t>(0x9ABCDEF0u), 0, 0);
    EXPECT_EQ(out[0], 18);
    // Steps wrap in 32 bits: column 255 is followed by column 0.
    fillSpanTextured(out, 3, static_cast<int32_t>(0xFF000000u), 0, 0x01000000, 0);
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], 1);
}

// Spans of every length up to 40 with steps of both signs, across the 32-bit
// wrap: pixel i shows the texel of u + i du, v + i dv taken one at a time.
TEST_F(SpanTest, everyPixelOfALongSpanSteppedFromTheStart) {
    struct Case { uint32_t u, v, du, dv; } cases[] = {
        {0x12345678u, 0x9ABCDEF0u, 0x00834567u, 0x00123457u},
        {0xFF800000u, 0x00000000u, 0x01000000u, 0xFFF00001u},
        {0x00000000u, 0x7FFFFFFFu, 0xFE000001u, 0x02345678u},
        {0x80000000u, 0x80000000u, 0x00000000u, 0x00000000u},
        {0xDEADBEEFu, 0x01234567u, 0x7FFFFFFFu, 0x80000001u}};
    for (const Case& c : cases) {
        for (int32_t count = 1; count <= 40; count++) {
            uint8_t rows[48], columns[48];
            std::memset(rows, 0xEE, sizeof rows);
            std::memset(columns, 0xEE, sizeof columns);
            currentTexture = coords.rows;
            fillSpanTextured(rows, count, static_cast<int32_t>(c.u), static_cast<int32_t>(c.v),
                             static_cast<int32_t>(c.du), static_cast<int32_t>(c.dv));
            currentTexture = coords.columns;
            fillSpanTextured(columns, count, static_cast<int32_t>(c.u), static_cast<int32_t>(c.v),
                             static_cast<int32_t>(c.du), static_cast<int32_t>(c.dv));
            for (int32_t i = 0; i < count; i++) {
                uint32_t u = c.u + static_cast<uint32_t>(i) * c.du, v = c.v + static_cast<uint32_t>(i) * c.dv;
                ASSERT_EQ(rows[i], v >> 24) << "count " << count << " pixel " << i;
                ASSERT_EQ(columns[i], u >> 24) << "count " << count << " pixel " << i;
            }
            ASSERT_EQ(rows[count], 0xEE) << count;
            ASSERT_EQ(columns[count], 0xEE) << count;
        }
    }
}

// Plane rows pick texels from pieces of texture rows where the steps allow;
// every pixel must still be the texel of its own u and v. The steps sit on
// both sides of each limit (one texel along, 1/15, 3/15 and 3/7 of a texel
// across), with both signs, blocks that run past column 255 and row 255,
// steps larger along v, which read the transposed layout, nearly diagonal
// steps, which read a sheared one (limits 2/15 and 2/7 of a texel off the
// diagonal), and pieces of six rows (1/3 and 5/7 across).
TEST_F(SpanTest, planeSpansShowTheTexelOfEveryPixel) {
    constexpr uint32_t TEXEL = 0x01000000u;
    struct Case { uint32_t u, v, du, dv; } cases[] = {
        {0x12345678u, 0x9ABCDEF0u, 0x00834567u, 0x00012345u},
        {0xE8F00000u, 0x40000000u, TEXEL - 1, TEXEL / 15 - 1},
        {0x10000000u, 0xFFFFFFF0u, TEXEL - 1, TEXEL / 15 + 1},
        {0x20000000u, 0xFE800000u, 0x00C00000u, 3 * TEXEL / 15 - 1},
        {0x30000000u, 0x00FFFFFFu, 0x00C00000u, 3 * TEXEL / 15 + 1},
        {0x00000000u, 0x00000000u, TEXEL, 0x00001000u},
        {0xF7000000u, 0x55555555u, 0u - 0x00700000u, 0u - 0x00100000u},
        {0x0C000000u, 0x01000000u, 0u - (TEXEL - 1), 0u - (3 * TEXEL / 15 - 1)},
        {0x76543210u, 0xFF000000u, 0x00050000u, 0u - 0x00E00000u},
        {0x01234567u, 0x89ABCDEFu, 0u - 0x00020000u, 0x00FFFFFFu},
        {0x80000000u, 0x80000000u, 0u, 0u},
        {0xF9000000u, 0xFD000000u, 0x00F00000u, 3 * TEXEL / 7 - 1},
        {0x05000000u, 0x02000000u, 0u - 0x00F00000u, 0u - (3 * TEXEL / 7 - 1)},
        {0x05000000u, 0x02000000u, 0x00F00000u, 3 * TEXEL / 7 + 1},
        {0x05000000u, 0x00FFFFFFu, 0x00F00000u, 4 * TEXEL / 7 - 1},
        {0xF1FFFFFFu, 0x40000000u, TEXEL - 1, 0u},
        {0x0EFFFFFFu, 0x40000000u, 0u - (TEXEL - 1), 0u},
        // Wide pieces: u steps by one texel to two.
        {0xFFFFFFFFu, 0xFEFFFFFFu, 2 * TEXEL - 1, TEXEL / 15 - 1},
        {0x01000000u, 0x7FFFFFFFu, 0u - (2 * TEXEL - 1), TEXEL / 15 + 1},
        {0xFFFFFFFFu, 0x00FFFFFFu, TEXEL, 3 * TEXEL / 15 - 1},
        {0x33333333u, 0xFD000000u, 0u - TEXEL, 0u - (3 * TEXEL / 15 - 1)},
        {0x00FFFFFFu, 0x00000000u, 2 * TEXEL, 0x00010000u},
        {0x00FFFFFFu, 0x00000000u, 2 * TEXEL + TEXEL / 8, 0x00010000u},
        {0x00000000u, 0xEEFFFFFFu, 3 * TEXEL / 15 - 1, 0u - (2 * TEXEL - 1)},
        // Sheared: v - u or v + u steps little.
        {0xFFFFFFFFu, 0xFEFFFFFFu, 0x00F00000u, 0x00F00000u + 2 * TEXEL / 15 - 1},
        {0x00000001u, 0x00FFFFFFu, 0x00F00000u, 0x00F00000u + 2 * TEXEL / 15 + 1},
        {0x7F000000u, 0x80FFFFFFu, 0x00F00000u, 0x00F00000u - (2 * TEXEL / 7 - 1)},
        {0x12345678u, 0x87654321u, 0x00F00000u, 0x00F00000u - (2 * TEXEL / 7 + 1)},
        {0x00FFFFFFu, 0x00000000u, 0u - 0x00C00000u, 0u - 0x00C00000u - (2 * TEXEL / 15 - 1)},
        {0xF0000000u, 0x0FFFFFFFu, 0x00C00000u, 0u - 0x00C00000u + (2 * TEXEL / 15 - 1)},
        {0xF0000000u, 0x10000000u, 0x00C00000u, 0u - 0x00C00000u},
        {0x01000000u, 0x00000000u, 0u - 0x00D00000u, 0x00D00000u - (2 * TEXEL / 7 - 1)},
        {0x00FFFFFFu, 0xFFFFFFFFu, 0x01800000u, 0x01800000u + 2 * TEXEL / 15 - 1},
        {0xFFFFFFFFu, 0x00000000u, 0u - 0x01800000u, 0x01800000u - (2 * TEXEL / 15 - 1)},
        {0x00000000u, 0x00000000u, 0x00F00000u, 0x00F00000u},
        // Just past each sheared limit, the first pixel on the lowest row a
        // piece of 16 (8) pixels can touch and its last on the fifth.
        {0x05000000u, 0x06FD0000u, 0x00A66666u, 0x00A66666u + 0x0028F5C2u},
        {0x05000000u, 0x06FD0000u, 0x00A8F5C3u, 0x00A8F5C3u + 0x0059999Au},
        // Six rows: one piece or a wide one up to 1/3 of a texel across,
        // two pieces up to 5/7.
        {0x70FFFFFFu, 0xFFFFFFFFu, 0x00900000u, TEXEL / 3 - 1},
        {0x70FFFFFFu, 0xFFFFFFFFu, 0x00900000u, TEXEL / 3 + 1},
        {0x00FFFFFFu, 0xFFFFFFFFu, 0x01400000u, TEXEL / 3 - 1},
        {0x00FFFFFFu, 0xFFFFFFFFu, 0x01400000u, TEXEL / 3 + 1},
        {0x00FFFFFFu, 0x00000000u, 0u - 0x01400000u, 0u - (TEXEL / 3 - 1)},
        {0x8FFFFFFFu, 0xFFFFFFFFu, TEXEL - 1, 5 * TEXEL / 7 - 1},
        {0x8FFFFFFFu, 0x00FFFFFFu, TEXEL - 1, 5 * TEXEL / 7 + 1},
        {0x00000000u, 0xFFFFFFFFu, 0u - 0x00E80000u, 0x00900000u}};
    // Each texture in every layout, in some of them, or in none.
    static uint8_t rows[PLANE_LAYOUTS][PLANE_PADDED_BYTES], columns[PLANE_LAYOUTS][PLANE_PADDED_BYTES];
    for (int32_t l = 0; l < PLANE_LAYOUTS; l++) {
        padPlaneTexture(rows[l], coords.rows, static_cast<PlaneLayout>(l));
        padPlaneTexture(columns[l], coords.columns, static_cast<PlaneLayout>(l));
    }
    struct Layouts { const uint8_t* texture; const uint8_t* padded[PLANE_LAYOUTS]; bool none; } layouts[] = {
        {coords.rows, {rows[0], rows[1], rows[2], rows[3]}, false},
        {coords.columns, {columns[0], columns[1], columns[2], columns[3]}, false},
        {coords.rows, {rows[0], nullptr, rows[2], rows[3]}, false},
        {coords.columns, {columns[0], nullptr, nullptr, nullptr}, false},
        {coords.rows, {rows[0], nullptr, nullptr, nullptr}, false},
        {coords.rows, {}, true}};
    for (const Case& c : cases) {
        for (const Layouts& l : layouts) {
            for (int32_t count : {1, 15, 16, 17, 31, 32, 33, 40, 100, 1024}) {
                uint8_t out[1032];
                std::memset(out, 0xEE, sizeof out);
                fillPlaneSpan(l.texture, l.none ? nullptr : l.padded, out, count, static_cast<int32_t>(c.u),
                              static_cast<int32_t>(c.v), static_cast<int32_t>(c.du), static_cast<int32_t>(c.dv));
                for (int32_t i = 0; i < count; i++) {
                    const uint32_t u = c.u + static_cast<uint32_t>(i) * c.du, v = c.v + static_cast<uint32_t>(i) * c.dv;
                    const uint32_t want = l.texture == coords.rows ? v >> 24 : u >> 24;
                    ASSERT_EQ(out[i], want) << "u " << c.u << " du " << c.du << " dv " << c.dv << " count " << count
                                            << " pixel " << i;
                }
                ASSERT_EQ(out[count], 0xEE) << count;
            }
        }
    }
}

TEST_F(SpanTest, textureCoordinateOf128OrMoreWrapsLikeTheUnwrappedValue) {
    // A triangle with u = 200 at every vertex fetches column 200 everywhere,
    // though 200 << 24 is negative as a 32-bit value.
    int32_t a = addVertex(10, 10, 10, 200, 7), b = addVertex(60, 10, 10, 200, 7), c = addVertex(10, 60, 10, 200, 7);
    currentTexture = coords.columns;
    setCurrentTriangle(vertexPool[a], vertexPool[b], vertexPool[c]);
    setupGradients();
    EXPECT_EQ(gradients.uBase, -939524096.0f);
    fillTriangle(vertexPool[a], vertexPool[b], vertexPool[c]);
    EXPECT_EQ(pixelAt(11, 11), 200);
    EXPECT_EQ(pixelAt(30, 20), 200);
    useTestFrame(512, 384);
    a = addVertex(10, 10, 10, 200, 7), b = addVertex(60, 10, 10, 200, 7), c = addVertex(10, 60, 10, 200, 7);
    currentTexture = coords.rows;
    setCurrentTriangle(vertexPool[a], vertexPool[b], vertexPool[c]);
    fillTriangle(vertexPool[a], vertexPool[b], vertexPool[c]);
    EXPECT_EQ(pixelAt(30, 20), 7);
}

TEST_F(SpanTest, textureMapsLinearlyAcrossTheTriangle) {
    // u runs 0..64 over 64 pixels, v 0..32 over 64 rows: half a texel per row.
    int32_t a = addVertex(0, 0, 10, 0, 0), b = addVertex(64, 0, 10, 64, 0), c = addVertex(0, 64, 10, 0, 32);
    currentTexture = coords.columns;
    setCurrentTriangle(vertexPool[a], vertexPool[b], vertexPool[c]);
    fillTriangle(vertexPool[a], vertexPool[b], vertexPool[c]);
    EXPECT_EQ(gradients.dudxStep, 1 << 24);
    EXPECT_EQ(gradients.dvdxStep, 0);
    for (int32_t x = 0; x < 40; x++) EXPECT_EQ(pixelAt(x, 20), x) << x;
    useTestFrame(512, 384);
    a = addVertex(0, 0, 10, 0, 0), b = addVertex(64, 0, 10, 64, 0), c = addVertex(0, 64, 10, 0, 32);
    currentTexture = coords.rows;
    setCurrentTriangle(vertexPool[a], vertexPool[b], vertexPool[c]);
    fillTriangle(vertexPool[a], vertexPool[b], vertexPool[c]);
    for (int32_t y = 0; y < 60; y++) EXPECT_EQ(pixelAt(0, y), y / 2) << y;
}

TEST_F(SpanTest, byteArithmeticUsesLeadingBytesThenWords) {
    struct Case {
        int32_t count;
        uint32_t value;
        bool store;
        uint8_t before, after;
    } cases[] = {
        {7, 0x05050505u, false, 100, 105}, {7, 0xFCFCFCFDu, false, 100, 97}, {5, 0x60606060u, true, 0, 96},
        {1, 0x05050505u, false, 100, 105}, {8, 0xF7F7F7F8u, false, 120, 112}, {4, 0x60606060u, true, 7, 96},
    };
    for (const Case& c : cases) {
        uint8_t bytes[16];
        std::memset(bytes, c.before, sizeof bytes);
        if (c.store) {
            fillBytes(bytes + 1, c.count, static_cast<int32_t>(c.value));
        } else {
            addToBytes(bytes + 1, c.count, static_cast<int32_t>(c.value));
        }
        EXPECT_EQ(bytes[0], c.before);
        for (int32_t i = 1; i <= c.count; i++) EXPECT_EQ(bytes[i], c.after) << c.count << " byte " << i;
        EXPECT_EQ(bytes[c.count + 1], c.before) << c.count;
    }
    // A word add carries into the next byte: only the trailing words are words.
    uint8_t carry[5] = {0xFF, 0xFF, 0x00, 0x00, 0x00};
    addToBytes(carry, 5, 0x01010101);
    EXPECT_EQ(carry[0], 0x00);  // leading byte: no carry
    EXPECT_EQ(carry[1], 0x00);
    EXPECT_EQ(carry[2], 0x02);  // carried from the byte on its left
    addToBytes(carry, 0, 0x01010101);
    addToBytes(carry, -3, 0x01010101);
    EXPECT_EQ(carry[0], 0x00);
    // Rows of every length up to a few vector widths, from every byte of a
    // word, over bytes that carry: the same as one word at a time.
    for (uint32_t value : {0xF7F7F7F8u, 0x01010101u, 0x60606060u}) {
        for (int32_t start = 0; start < 4; start++) {
            for (int32_t count = 0; count <= 70; count++) {
                uint8_t bytes[80], expected[80];
                for (int32_t i = 0; i < 80; i++) bytes[i] = static_cast<uint8_t>(i * 37 % 5 == 0 ? 0xFF : i * 11);
                std::memcpy(expected, bytes, sizeof bytes);
                const int32_t lead = count & 3;
                for (int32_t i = 0; i < count; i++) {
                    if (i < lead) {
                        expected[start + i] = static_cast<uint8_t>(expected[start + i] + value);
                    } else if ((i - lead) % 4 == 0) {
                        uint32_t w = 0;
                        for (int32_t b = 3; b >= 0; b--) w = w << 8 | expected[start + i + b];
                        w += value;
                        for (int32_t b = 0; b < 4; b++) expected[start + i + b] = static_cast<uint8_t>(w >> (8 * b));
                    }
                }
                addToBytes(bytes + start, count, static_cast<int32_t>(value));
                ASSERT_EQ(std::memcmp(bytes, expected, sizeof bytes), 0) << std::hex << value << std::dec << " from "
                                                                         << start << " count " << count;
                fillBytes(bytes + start, count, static_cast<int32_t>(value));
                for (int32_t i = 0; i < count; i++) {
                    expected[start + i] = static_cast<uint8_t>(i < lead ? value : value >> (8 * ((i - lead) & 3)));
                }
                ASSERT_EQ(std::memcmp(bytes, expected, sizeof bytes), 0) << "fill from " << start << " count " << count;
            }
        }
    }
}

// Short shaded spans are textured and shaded in one pass: the same bytes as
// the texels followed by the byte arithmetic, carries between bytes included.
TEST_F(SpanTest, shortShadedSpansAreTheirTexelsWithTheShadeAdded) {
    static uint8_t texture[65536];
    for (int32_t i = 0; i < 65536; i++) texture[i] = static_cast<uint8_t>(i % 7 == 0 ? 0 : i % 5 == 0 ? 0xFF : i * 13);
    uint32_t seed = 12345;
    auto next = [&seed]() { return seed = seed * 1664525u + 1013904223u; };
    for (uint32_t shade : {0xF7F7F7F8u, 0xC0C0C0C1u, 0x01010101u, 0u}) {
        for (int32_t count = 0; count < 16; count++) {
            for (int32_t trial = 0; trial < 20; trial++) {
                const uint32_t u = next(), v = next(), du = next() >> 6, dv = next() >> 6;
                uint8_t fused[20], apart[20];
                std::memset(fused, 0x55, sizeof fused);
                std::memset(apart, 0x55, sizeof apart);
                fillShortSpanShaded(fused + 2, count, texture, u, v, du, dv, static_cast<int32_t>(shade));
                fillShortSpanTextured(apart + 2, count, texture, u, v, du, dv);
                addToBytes(apart + 2, count, static_cast<int32_t>(shade));
                ASSERT_EQ(std::memcmp(fused, apart, sizeof fused), 0) << std::hex << shade << std::dec << " count "
                                                                      << count << " trial " << trial;
            }
        }
    }
}

class ShadeBandTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        std::memset(ground, 110, sizeof ground);
        std::memset(sky, 130, sizeof sky);
        savedTextures.save();
        std::memcpy(textureImages[TEXTURE_GROUND], ground, 65536);
        std::memcpy(textureImages[TEXTURE_SKY], sky, 65536);
        std::memset(near, 150, sizeof near);
    }
    void TearDown() override {
        savedTextures.restore();
        RenderTest::TearDown();
    }
    // A see-through triangle with the given shade over the lower left.
    void band(int32_t shade, int16_t depth) {
        batchBase = vertexCount;
        addVertex(0, 200, depth);
        addVertex(300, 200, depth);
        addVertex(0, 380, depth);
        currentTexture = nullptr;
        currentShade = shade;
        const uint16_t tri[3] = {0, 1, 2};
        submitTriangle(tri);
        currentShade = 0;
    }
    void nearObject() {
        batchBase = vertexCount;
        addVertex(0, 250, 5);
        addVertex(100, 250, 5);
        addVertex(0, 300, 5);
        currentTexture = near;
        currentShade = 0;
        const uint16_t tri[3] = {0, 1, 2};
        submitTriangle(tri);
    }
    void frame() {
        renderDrawList();
        placePlanes();
        drawSky();
        drawGround();
    }
    uint8_t ground[65536], sky[65536], near[65536];
    SavedPlaneTextures savedTextures;
};

TEST_F(ShadeBandTest, seeThroughTriangleTintsOnlyWhatLiesBehindIt) {
    nearObject();
    band(0x05050505, 40);
    renderDrawList();
    // Nothing written and nothing marked by the band while the list is drawn.
    EXPECT_EQ(pixelAt(150, 220), 0);
    EXPECT_TRUE(pixelFree(150, 220));
    EXPECT_GT(shadeBandCount, 0);
    placePlanes();
    drawSky();
    drawGround();
    EXPECT_EQ(pixelAt(150, 220), 110);
    applyShadeBands();
    EXPECT_EQ(pixelAt(150, 220), 115);   // ground behind the band
    EXPECT_EQ(pixelAt(20, 260), 150);    // nearer object: not tinted
    EXPECT_EQ(pixelAt(400, 220), 110);   // beside the band
}

TEST_F(ShadeBandTest, overlappingBandsAddUp) {
    band(0x05050505, 40);
    band(static_cast<int32_t>(0xFDFDFDFEu), 30);
    frame();
    applyShadeBands();
    EXPECT_EQ(pixelAt(150, 220), 113);
}

TEST_F(ShadeBandTest, shadowDarkensTheGroundFromTheFarthestBucket) {
    band(SHADOW_SHADE, 10);
    nearObject();
    frame();
    applyShadeBands();
    EXPECT_EQ(pixelAt(150, 220), 102);
    EXPECT_EQ(pixelAt(20, 260), 150);
}

TEST_F(ShadeBandTest, fullQueueDropsFurtherBands) {
    for (int32_t i = 0; i < SHADE_BAND_CAPACITY + 5; i++) queueShadeBand(testPixels, 0, 1);
    EXPECT_EQ(shadeBandCount, SHADE_BAND_CAPACITY);
    currentShade = 1;
    applyShadeBands();
    EXPECT_EQ(testPixels[0], 0);  // bands queued with shade 0
}

TEST_F(ShadeBandTest, shadedTextureAddsItsShadeAndMarksTheMask) {
    batchBase = vertexCount;
    addVertex(0, 0, 10);
    addVertex(100, 0, 10);
    addVertex(0, 100, 10);
    currentTexture = near;
    currentShade = static_cast<int32_t>(0xFCFCFCFDu);
    const uint16_t tri[3] = {0, 1, 2};
    submitTriangle(tri);
    renderDrawList();
    EXPECT_EQ(pixelAt(10, 10), 147);
    EXPECT_FALSE(pixelFree(10, 10));
    EXPECT_EQ(shadeBandCount, 0);
}
// Span starts and plane steps keep the low 32 bits of the 64-bit truncation,
// and give 0 for NaN and for values beyond the 64-bit range.
TEST(FixedPointTest, truncLow32KeepsTheLowWordOfTheTruncation) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float f;
        int32_t expected;
    } cases[] = {
        {0.0f, 0},
        {-0.0f, 0},
        {1.9f, 1},
        {-1.9f, -1},
        {2147483648.0f, INT32_MIN},                  // 2^31
        {-2147483904.0f, 2147483392},                // -(2^31 + 256)
        {4294967296.0f, 0},                          // 2^32
        {4294967808.0f, 512},                        // 2^32 + 512
        {-4294967808.0f, -512},
        {1099511758848.0f, 131072},                  // 2^40 + 2^17
        {9223371487098961920.0f, 0},                 // the largest float below 2^63
        {-9223372036854775808.0f, 0},                // -2^63
        {9223372036854775808.0f, 0},                 // 2^63
        {1.5e19f, 0},
        {-1.5e19f, 0},
        {inf, 0},
        {-inf, 0},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(truncLow32(c.f), c.expected) << c.f;
}
}  // namespace
