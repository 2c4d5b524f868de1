// Mask word operations across word boundaries, free-run searches, and the
// scan conversion of triangles into rows of pixels.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <utility>

#include "render_fixture.h"

namespace {
using CoverageTest = RenderTest;

TEST_F(CoverageTest, testRangeSeesClearedPixels) {
    uint32_t* row = maskRow(0);
    EXPECT_EQ(testRange(row, 0, 512), 1);
    clearRange(row, 0, 10);
    struct Case {
        int32_t x0, x1, expected;
    } cases[] = {{0, 10, -1}, {5, 20, 0}, {10, 20, 1}, {9, 10, -1}, {10, 11, 1}, {0, 512, 0}, {10, 512, 1}};
    for (const Case& c : cases) EXPECT_EQ(testRange(row, c.x0, c.x1), c.expected) << c.x0 << ".." << c.x1;
}

TEST_F(CoverageTest, rangesAcrossWordBoundariesTouchOnlyTheirBits) {
    uint32_t* row = maskRow(3);
    clearRange(row, 31, 33);
    EXPECT_EQ(row[0], 0x7FFFFFFFu);
    EXPECT_EQ(row[1], 0xFFFFFFFEu);
    EXPECT_EQ(row[2], 0xFFFFFFFFu);
    EXPECT_EQ(testRange(row, 31, 33), -1);
    EXPECT_EQ(testRange(row, 30, 33), 0);
    EXPECT_EQ(testRange(row, 33, 64), 1);

    uint32_t* next = maskRow(4);
    clearRange(next, 32, 64);
    EXPECT_EQ(next[0], 0xFFFFFFFFu);
    EXPECT_EQ(next[1], 0u);
    EXPECT_EQ(next[2], 0xFFFFFFFFu);
    EXPECT_EQ(testRange(next, 32, 64), -1);
    EXPECT_EQ(testRange(next, 31, 64), 0);
    EXPECT_EQ(testRange(next, 32, 65), 0);
    EXPECT_EQ(testRange(next, 0, 32), 1);
}

TEST_F(CoverageTest, fullRowOfTheLastRowNeverReadsPastTheMask) {
    // 1024 x 768 uses the whole mask: a range ending at the row's end must not
    // read the word after it (that word would lie past the storage).
    useTestFrame(1024, 768);
    uint32_t* last = maskRow(767);
    EXPECT_EQ(testRange(last, 0, 1024), 1);
    clearRange(last, 992, 1024);
    EXPECT_EQ(testRange(last, 992, 1024), -1);
    EXPECT_EQ(last[31], 0u);
}

TEST_F(CoverageTest, findRunFindsTheFirstFreeRun) {
    uint32_t* row = maskRow(0);
    clearRange(row, 5, 10);
    struct Case {
        int32_t start, end, runStart, runEnd;
    } cases[] = {{0, 20, 0, 5}, {5, 20, 10, 20}, {7, 8, 8, 8}, {12, 12, 12, 12}, {15, 10, 10, 10}, {0, 3, 0, 3}};
    for (const Case& c : cases) {
        int32_t start = c.start, runEnd = -1;
        findRun(row, start, c.end, runEnd);
        EXPECT_EQ(start, c.runStart) << "from " << c.start << " to " << c.end;
        EXPECT_EQ(runEnd, c.runEnd) << "from " << c.start << " to " << c.end;
    }
    uint32_t* drawn = maskRow(1);
    clearRange(drawn, 0, 20);
    int32_t start = 0, runEnd = -1;
    findRun(drawn, start, 20, runEnd);
    EXPECT_EQ(start, 20);
    EXPECT_EQ(runEnd, 20);
    // A run crossing words ends at the first drawn pixel of a later word.
    clearRange(drawn, 70, 71);
    start = 3;
    findRun(drawn, start, 100, runEnd);
    EXPECT_EQ(start, 20);
    EXPECT_EQ(runEnd, 70);
}

TEST_F(CoverageTest, findPlaneRunHandsOutWholeWords) {
    auto runs = [](const uint32_t* row, int32_t* out) {
        int32_t n = 0, pos = 0, end = 0;
        for (findPlaneRun(row, pos, end); pos < frameBuffer.width; findPlaneRun(row, pos, end)) {
            if (end > pos) {
                out[n++] = pos;
                out[n++] = end;
            }
            pos = end;
        }
        return n / 2;
    };
    int32_t found[32];
    ASSERT_EQ(runs(maskRow(0), found), 1);
    EXPECT_EQ(found[0], 0);
    EXPECT_EQ(found[1], 512);

    clearRange(maskRow(1), 40, 41);
    ASSERT_EQ(runs(maskRow(1), found), 4);
    const int32_t expected[] = {0, 32, 32, 40, 41, 64, 64, 512};
    for (int32_t i = 0; i < 8; i++) EXPECT_EQ(found[i], expected[i]) << i;

    // Drawn words are skipped, a row drawn to the end ends the search.
    clearRange(maskRow(2), 0, 100);
    clearRange(maskRow(2), 480, 512);
    ASSERT_EQ(runs(maskRow(2), found), 2);
    EXPECT_EQ(found[0], 100);
    EXPECT_EQ(found[1], 128);
    EXPECT_EQ(found[2], 128);
    EXPECT_EQ(found[3], 480);

    // A free run of whole words ends at the first word with a drawn pixel,
    // wherever it falls among the words searched together.
    for (int32_t drawnAt : {33, 100, 200, 230, 400, 511}) {
        uint32_t* row = maskRow(3 + drawnAt % 7);
        clearRange(row, drawnAt, drawnAt + 1);
        ASSERT_GE(runs(row, found), 1) << drawnAt;
        EXPECT_EQ(found[0], 0) << drawnAt;
        EXPECT_EQ(found[1], drawnAt & ~31) << drawnAt;
    }
}

// A small generator of our own, so that the cases are the same everywhere.
uint32_t nextRandom(uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

TEST_F(CoverageTest, boxFullyDrawnAgreesWithEveryPixelOfTheBox) {
    // Masks from nearly all drawn to half free, and boxes of every shape: in
    // one word or several, up to 20 rows (the short direct read and the tiles
    // on both sides of its limit), ending on word edges and the last row.
    uint32_t seed = 12345u;
    for (int32_t freeOneIn : {4000, 300, 40, 2}) {
        useTestFrame(512, 384);
        for (int32_t y = 0; y < 384; y++) {
            clearRange(maskRow(y), 0, 512);
            for (int32_t x = 0; x < 512; x++) {
                if (nextRandom(seed) % freeOneIn == 0) maskRow(y)[x >> 5] |= 1u << (x & 31);
            }
        }
        for (int32_t i = 0; i < 4000; i++) {
            const int32_t wide = nextRandom(seed) % 4 == 0 ? 200 : 40;
            int32_t x0 = static_cast<int32_t>(nextRandom(seed) % 512);
            int32_t x1 = x0 + 1 + static_cast<int32_t>(nextRandom(seed) % wide);
            if (i % 5 == 0) x1 = (x1 + 31) & ~31;
            int32_t y0 = static_cast<int32_t>(nextRandom(seed) % 384);
            int32_t y1 = y0 + 1 + static_cast<int32_t>(nextRandom(seed) % 20);
            x1 = x1 > 512 ? 512 : x1;
            y1 = y1 > 384 ? 384 : y1;
            bool drawn = true;
            for (int32_t y = y0; y < y1 && drawn; y++) {
                for (int32_t x = x0; x < x1 && drawn; x++) drawn = !pixelFree(x, y);
            }
            ASSERT_EQ(boxFullyDrawn(x0, x1, y0, y1), drawn)
                << "box " << x0 << ".." << x1 << " x " << y0 << ".." << y1 << ", one in " << freeOneIn << " free";
        }
    }
}

// Fills one triangle textured with a texture of colour 200 and counts pixels.
class ScanTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        std::memset(texture, 200, sizeof texture);
    }
    void fill(float x1, float y1, float x2, float y2, float x3, float y3) {
        int32_t a = addVertex(x1, y1), b = addVertex(x2, y2), c = addVertex(x3, y3);
        currentTexture = texture;
        currentShade = 0;
        setCurrentTriangle(vertexPool[a], vertexPool[b], vertexPool[c]);
        fillTriangle(vertexPool[a], vertexPool[b], vertexPool[c]);
    }
    int32_t countDrawn() const {
        int32_t n = 0;
        for (int32_t i = 0; i < frameBuffer.width * frameBuffer.height; i++) n += testPixels[i] == 200;
        return n;
    }
    uint8_t texture[65536];
};

TEST_F(ScanTest, smallTriangleLeavesBottomRowAndRightEdge) {
    fill(0, 0, 8, 8, 0, 8);
    EXPECT_EQ(countDrawn(), 28);
    for (int32_t y = 0; y <= 8; y++) {
        for (int32_t x = 0; x <= 9; x++) {
            bool inside = y < 8 && x < y;
            EXPECT_EQ(pixelAt(x, y) == 200, inside) << x << "," << y;
            EXPECT_EQ(pixelFree(x, y), !inside) << x << "," << y;
        }
    }
}

TEST_F(ScanTest, bothHalvesOfATriangleMeetWithoutGapOrOverlap) {
    // Middle vertex on the left, then on the right: every row is one span.
    fill(10, 0, 40, 30, 0, 20);
    fill(100, 0, 130, 20, 90, 30);
    for (int32_t y = 0; y < 30; y++) {
        int32_t runs = 0;
        for (int32_t x = 1; x < 200; x++) runs += pixelAt(x, y) == 200 && pixelAt(x - 1, y) != 200;
        EXPECT_LE(runs, 2) << y;
    }
    EXPECT_EQ(pixelAt(10, 19), 200);
    EXPECT_EQ(pixelAt(100, 19), 200);
}

TEST_F(ScanTest, topClippedTriangleMatchesTheWalkedRows) {
    // Each triangle drawn whole 300 rows lower and clipped at the top: the
    // visible rows must be identical, edge positions included. The top vertex
    // and any vertex above the screen sit on whole rows (truncation toward
    // zero is not shift-invariant).
    struct Case {
        float x1, y1, x2, y2, x3, y3;
    } cases[] = {
        {100.7f, -250.0f, 310.4f, 20.9f, 40.2f, 90.6f},    // skip ends inside the first half
        {100.7f, -250.0f, 310.4f, -21.0f, 40.2f, 90.6f},   // first half wholly above the screen
        {300.3f, -280.0f, 420.1f, 70.2f, 10.9f, -60.0f},   // left vertex above, right one below
    };
    for (const Case& c : cases) {
        useTestFrame(512, 384);
        fill(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3);
        static uint8_t clipped[512 * 91];
        std::memcpy(clipped, testPixels, sizeof clipped);
        useTestFrame(512, 384);
        fill(c.x1, c.y1 + 300.0f, c.x2, c.y2 + 300.0f, c.x3, c.y3 + 300.0f);
        int32_t drawn = 0;
        for (int32_t y = 0; y < 84; y++) {
            for (int32_t x = 0; x < 512; x++) {
                ASSERT_EQ(clipped[y * 512 + x], pixelAt(x, y + 300)) << x << "," << y << " case " << c.x1;
                drawn += clipped[y * 512 + x] == 200;
            }
        }
        EXPECT_GT(drawn, 1000) << c.x1;
    }
}

TEST_F(ScanTest, triangleInOneMaskWordCoversWhatItCoversAcrossAWordBoundary) {
    // Small triangles inside mask word 2 (columns 64..95, some spans ending
    // on its last column) take the walk of one word; 16 columns to the right
    // they straddle words 2 and 3 and take the general walk. Over the same
    // partly drawn mask, moved along with them, both must draw the same
    // pixels and leave the same mask.
    uint32_t seed = 777u;
    for (int32_t i = 0; i < 300; i++) {
        float x[3], y[3];
        for (int32_t k = 0; k < 3; k++) {
            x[k] = 64.0f + static_cast<float>(nextRandom(seed) % 3300) / 100.0f;
            y[k] = 10.0f + static_cast<float>(nextRandom(seed) % 3000) / 100.0f;
        }
        // Topmost first and clockwise, as queued triangles are.
        for (int32_t k = 1; k < 3; k++) {
            if (y[k] < y[0]) {
                std::swap(x[k], x[0]);
                std::swap(y[k], y[0]);
            }
        }
        if ((y[2] - y[0]) * (x[1] - x[0]) - (y[1] - y[0]) * (x[2] - x[0]) < 0.0f) {
            std::swap(x[1], x[2]);
            std::swap(y[1], y[2]);
        }
        const uint32_t maskSeed = seed;
        uint8_t drawn[2][48][64];
        bool free[2][48][64];
        for (int32_t shift = 0; shift < 2; shift++) {
            useTestFrame(512, 384);
            uint32_t m = maskSeed;
            for (int32_t row = 0; row < 48; row++) {
                for (int32_t col = 0; col < 64; col++) {
                    if (nextRandom(m) % 4 == 0) clearRange(maskRow(row), 48 + 16 * shift + col, 49 + 16 * shift + col);
                }
            }
            const float dx = 16.0f * static_cast<float>(shift);
            fill(x[0] + dx, y[0], x[1] + dx, y[1], x[2] + dx, y[2]);
            for (int32_t row = 0; row < 48; row++) {
                for (int32_t col = 0; col < 64; col++) {
                    drawn[shift][row][col] = pixelAt(48 + 16 * shift + col, row);
                    free[shift][row][col] = pixelFree(48 + 16 * shift + col, row);
                }
            }
        }
        ASSERT_EQ(std::memcmp(drawn[0], drawn[1], sizeof drawn[0]), 0) << "triangle " << i;
        ASSERT_EQ(std::memcmp(free[0], free[1], sizeof free[0]), 0) << "triangle " << i;
    }
}

TEST_F(ScanTest, verticesBeyondTheLimitsDrawAsAtTheLimitsAndNotANumberAsZero) {
    // Vertex coordinates are held within 2^24 pixels of the origin and a
    // coordinate that is not a number counts as 0: each pair draws alike.
    // The far vertex is the right one of a triangle on the left of the frame,
    // or the left one of a triangle on its right.
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float far, same;  // the far vertex's sx, and what it must draw like
        float top, sameTop;  // the top vertex's sy
    } cases[] = {
        {3.0e7f, 16777216.0f, 10.0f, 10.0f},
        {inf, 16777216.0f, 10.0f, 10.0f},
        {-inf, -16777216.0f, 10.0f, 10.0f},
        {-2.0e9f, -16777216.0f, 10.0f, 10.0f},
        {nan, 0.0f, 10.0f, 10.0f},
        {400.0f, 400.0f, nan, 0.0f},
    };
    static uint8_t first[512 * 384];
    static uint32_t firstMask[512 * 384 / 32];
    auto draw = [this](float far, float top) {
        useTestFrame(512, 384);
        if (far > 200.0f) {
            fill(100.0f, top, far, 200.0f, 50.0f, 300.0f);
        } else {
            fill(400.0f, top, 480.0f, 300.0f, far, 200.0f);
        }
    };
    for (const Case& c : cases) {
        draw(c.far, c.top);
        std::memcpy(first, testPixels, sizeof first);
        std::memcpy(firstMask, coverageMask, sizeof firstMask);
        draw(c.same, c.sameTop);
        EXPECT_GT(countDrawn(), 100) << c.far << " " << c.top;
        EXPECT_EQ(std::memcmp(first, testPixels, sizeof first), 0) << c.far << " " << c.top;
        EXPECT_EQ(std::memcmp(firstMask, coverageMask, sizeof firstMask), 0) << c.far << " " << c.top;
    }
}

TEST_F(ScanTest, verticesAreTruncatedTowardZero) {
    // sx = -0.5 truncates to 0, not -1: the edge starts at column 0.
    fill(-0.5f, 0.0f, 8.0f, 8.0f, -0.5f, 8.0f);
    EXPECT_EQ(countDrawn(), 28);
}

TEST_F(ScanTest, spansAreClippedToTheFrame) {
    fill(-300.0f, -100.0f, 900.0f, 300.0f, -500.0f, 500.0f);
    EXPECT_EQ(pixelAt(0, 50), 200);
    EXPECT_EQ(pixelAt(511, 200), 200);
    // Nothing outside the frame: the bytes after the last row stay untouched.
    for (int32_t i = 512 * 384; i < 512 * 384 + 4096; i++) ASSERT_EQ(testPixels[i], 0) << i;
}

TEST_F(ScanTest, farOffScreenVerticesDoNotOverflowTheEdges) {
    // Beyond 2^19 pixels the 20.12 edges would leave 32 bits.
    fill(256.0f, 10.0f, 3.0e6f, 300.0f, -3.0e6f, 310.0f);
    EXPECT_EQ(pixelAt(256, 100), 200);
    EXPECT_EQ(pixelAt(0, 301), 200);
    EXPECT_EQ(pixelAt(256, 5), 0);
}

TEST_F(ScanTest, triangleOverADrawnBoxIsRefusedWhileAFreePixelBesideItStillDraws) {
    // Everything in rows 0..63, columns 0..127 drawn but pixel (37, 21).
    for (int32_t y = 0; y < 64; y++) {
        if (y == 21) {
            clearRange(maskRow(y), 0, 37);
            clearRange(maskRow(y), 38, 128);
        } else {
            clearRange(maskRow(y), 0, 128);
        }
    }
    struct Case {
        float x1, y1, x2, y2, x3, y3;
        int32_t drawn;
    } cases[] = {
        {2, 2, 30, 2, 2, 60, 0},      // inside the first column of tiles: all drawn
        {40, 30, 120, 30, 40, 62, 0},  // beside the free pixel, below its row
        {33, 16, 44, 16, 33, 27, 1},   // over the free pixel
        {33, 16, 44, 16, 33, 27, 0},   // again: now it is drawn too
    };
    for (const Case& c : cases) {
        std::memset(testPixels, 0, 512 * 64);
        fill(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3);
        EXPECT_EQ(countDrawn(), c.drawn) << c.x1 << "," << c.y1;
        EXPECT_EQ(gradientsReady, c.drawn != 0) << c.x1 << "," << c.y1;
    }
    EXPECT_FALSE(pixelFree(37, 21));
}

TEST_F(ScanTest, hiddenTrianglesOfEveryKindChangeNothing) {
    for (int32_t y = 100; y < 200; y++) clearRange(maskRow(y), 64, 256);
    struct Case {
        const uint8_t* texture;
        int32_t shade;
    } cases[] = {{texture, 0}, {texture, 0x05050505}, {nullptr, static_cast<int32_t>(0xF7F7F7F8u)}};
    for (const Case& c : cases) {
        int32_t a = addVertex(70, 110), b = addVertex(250, 120), d = addVertex(90, 190);
        currentTexture = c.texture;
        currentShade = c.shade;
        setCurrentTriangle(vertexPool[a], vertexPool[b], vertexPool[d]);
        fillTriangle(vertexPool[a], vertexPool[b], vertexPool[d]);
        EXPECT_EQ(countDrawn(), 0) << c.shade;
        EXPECT_EQ(shadeBandCount, 0) << c.shade;
        EXPECT_FALSE(gradientsReady) << c.shade;
    }
}
}  // namespace
