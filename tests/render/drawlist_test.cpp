// Draw list: triangle tests, vertex order, bucket keys, the nearest-first
// walk, and the refusals that keep the pools in bounds.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "render/lines.h"
#include "render_fixture.h"

namespace {
using DrawListTest = RenderTest;

// A texture of one colour; values 100 to 103 may be in use at the same time.
const uint8_t* textureOf(uint8_t value) {
    static uint8_t textures[4][65536];
    static bool made[4];
    int32_t slot = value & 3;
    if (!made[slot] || textures[slot][0] != value) {
        std::memset(textures[slot], value, 65536);
        made[slot] = true;
    }
    return textures[slot];
}

// The bucket item number item was pushed onto; -1 when there is none.
int32_t bucketOf(int32_t item) {
    for (int32_t key = 0; key < DEPTH_BUCKETS; key++) {
        if (bucketHeads[key] == item) return key;
    }
    return -1;
}

// Submits three fresh vertices as one batch; returns the bucket it went to
// (-1 when not queued). The same triangle is then taken back and submitted
// again with its vertices' outcodes, which must queue the same item.
int32_t submit(float x1, float y1, int16_t d1, float x2, float y2, int16_t d2, float x3, float y3, int16_t d3) {
    batchBase = vertexCount;
    addVertex(x1, y1, d1);
    addVertex(x2, y2, d2);
    addVertex(x3, y3, d3);
    const int32_t before = itemCount;
    const uint16_t tri[3] = {0, 1, 2};
    submitTriangle(tri);
    const bool queued = itemCount > before;
    const int32_t key = queued ? bucketOf(before) : -1;
    const DrawItem plain = drawItems[before];
    if (queued && key >= 0) bucketHeads[key] = plain.next;
    itemCount = before;
    const float w = static_cast<float>(frameBuffer.width), h = static_cast<float>(frameBuffer.height);
    uint32_t codes[3];
    for (int32_t i = 0; i < 3; i++) codes[i] = vertexOutcode(vertexPool[batchBase + i], w, h);
    submitCodedTriangle(batchBase, batchBase + 1, batchBase + 2, codes[0], codes[1], codes[2]);
    EXPECT_EQ(itemCount > before, queued) << "the two paths disagree";
    if (!queued) return -1;
    EXPECT_EQ(bucketOf(before), key);
    const DrawItem& coded = drawItems[before];
    EXPECT_TRUE(coded.a == plain.a && coded.b == plain.b && coded.c == plain.c && coded.next == plain.next &&
                coded.texture == plain.texture && coded.shade == plain.shade && coded.key == plain.key);
    return key < 0 ? -2 : key;
}

TEST_F(DrawListTest, bucketKeyIsTheMeanDepth) {
    currentTexture = textureOf(100);
    struct Case {
        int16_t d1, d2, d3;
        int32_t key;
    } cases[] = {{1, 1, 2, 1}, {4095, 4095, 4096, 4095}, {4096, 4096, 4096, -1}, {0, 10, 10, -1},
                 {3, 3, 3, 3},  {10, 11, 12, 11},        {1, 1, 1, 1},          {-5, 20, 20, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(submit(0, 0, c.d1, 10, 0, c.d2, 0, 10, c.d3), c.key) << c.d1 << " " << c.d2 << " " << c.d3;
    }
}

TEST_F(DrawListTest, shadowsGoToTheFarthestBucketWithinRange) {
    currentShade = SHADOW_SHADE;
    EXPECT_EQ(submit(0, 0, 10, 10, 0, 10, 0, 10, 10), 4095);
    EXPECT_EQ(submit(0, 0, 5000, 10, 0, 5000, 0, 10, 5000), -1);
}

TEST_F(DrawListTest, onlyClockwiseTrianglesTouchingTheScreenAreQueued) {
    currentTexture = textureOf(100);
    struct Case {
        float x1, y1, x2, y2, x3, y3;
        bool queued;
    } cases[] = {
        {0, 0, 10, 0, 0, 10, true},                 // clockwise on the screen
        {0, 0, 0, 10, 10, 0, false},                // counter-clockwise
        {0, 0, 5, 5, 10, 10, false},                // on one line
        {-10, -100, -1, 500, -5, 600, false},       // all left of the screen, spanning it vertically
        {512, 0, 600, 10, 512, 10, false},          // all at sx >= width
        {0, -30, 10, -30, 0, -20, false},           // all above
        {0, 384, 10, 384, 0, 400, false},           // all at sy >= height
        {-100, 5, 30, 20, -100, 40, true},          // one vertex on screen
        {-1000, -1000, 2000, 200, -1000, 2000, true}  // over the screen from several sides
    };
    for (const Case& c : cases) {
        EXPECT_EQ(submit(c.x1, c.y1, 10, c.x2, c.y2, 10, c.x3, c.y3, 10) > 0, c.queued)
            << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2 << " " << c.x3 << "," << c.y3;
    }
}

TEST_F(DrawListTest, queuedTrianglesStartAtTheTopmostVertexKeepingTheWinding) {
    struct Case {
        float y1, y2, y3;
        int32_t first;  // which submitted vertex comes first
    } cases[] = {{5, 2, 2, 1}, {5, 3, 2, 2}, {2, 5, 2, 0}, {3, 3, 3, 0}, {1, 3, 2, 0}};
    for (const Case& c : cases) {
        clearDrawList();
        addVertex(0, c.y1);
        addVertex(0, c.y2);
        addVertex(0, c.y3);
        addTriangle(0, 1, 2);
        ASSERT_EQ(itemCount, 2);
        const DrawItem& item = drawItems[1];
        EXPECT_EQ(item.a, c.first) << c.y1 << " " << c.y2 << " " << c.y3;
        EXPECT_EQ(item.b, (c.first + 1) % 3);
        EXPECT_EQ(item.c, (c.first + 2) % 3);
    }
}

TEST_F(DrawListTest, laterSubmissionInABucketAndNearerBucketsWin) {
    // Same key: the one submitted last is drawn first.
    currentTexture = textureOf(100);
    submit(0, 0, 20, 100, 0, 20, 0, 100, 20);
    currentTexture = textureOf(101);
    submit(0, 0, 20, 100, 0, 20, 0, 100, 20);
    // Farther, submitted last: hidden.
    currentTexture = textureOf(102);
    submit(0, 0, 30, 100, 0, 30, 0, 100, 30);
    // Nearer, submitted first: wins over the rest.
    renderDrawList();
    EXPECT_EQ(pixelAt(10, 10), 101);
    clearDrawList();
    resetCoverageMask();
    currentTexture = textureOf(103);
    submit(0, 0, 5, 50, 0, 5, 0, 50, 5);
    currentTexture = textureOf(100);
    submit(0, 0, 20, 100, 0, 20, 0, 100, 20);
    renderDrawList();
    EXPECT_EQ(pixelAt(10, 10), 103);
    EXPECT_EQ(pixelAt(60, 10), 100);
}

TEST_F(DrawListTest, emptyListDrawsNothing) {
    renderDrawList();
    for (int32_t i = 0; i < 512 * 384; i++) ASSERT_EQ(testPixels[i], 0);
    EXPECT_EQ(testRange(maskRow(0), 0, 512), 1);
}

TEST_F(DrawListTest, triangleWithNeitherTextureNorShadeIsSkipped) {
    currentTexture = nullptr;
    currentShade = 0;
    EXPECT_GT(submit(0, 0, 10, 100, 0, 10, 0, 100, 10), 0);
    renderDrawList();
    EXPECT_EQ(pixelAt(10, 10), 0);
    EXPECT_TRUE(pixelFree(10, 10));
    EXPECT_EQ(shadeBandCount, 0);
}

TEST_F(DrawListTest, hiddenTriangleNeverSetsUpGradients) {
    currentTexture = textureOf(100);
    submit(0, 0, 5, 200, 0, 5, 0, 200, 5);
    currentTexture = textureOf(101);
    submit(10, 10, 50, 60, 10, 50, 10, 60, 50);
    // The near triangle is drawn first; the far one is the last filled.
    renderDrawList();
    EXPECT_FALSE(gradientsReady);
    EXPECT_EQ(pixelAt(20, 20), 100);
    // Without the cover the same triangle does compute them.
    clearDrawList();
    resetCoverageMask();
    submit(10, 10, 50, 60, 10, 50, 10, 60, 50);
    renderDrawList();
    EXPECT_TRUE(gradientsReady);
}

TEST_F(DrawListTest, fullItemPoolRefusesNewItemsQuietly) {
    currentTexture = textureOf(100);
    batchBase = 0;
    addVertex(0, 0, 10);
    addVertex(10, 0, 10);
    addVertex(0, 10, 10);
    const uint16_t tri[3] = {0, 1, 2};
    for (int32_t i = 0; i < ITEM_POOL_SIZE + 10; i++) submitTriangle(tri);
    EXPECT_EQ(itemCount, ITEM_POOL_SIZE);
    int32_t listed = 0;
    for (uint32_t i = bucketHeads[10]; i != 0; i = drawItems[i].next) listed++;
    EXPECT_EQ(listed, ITEM_POOL_SIZE - 1);
    renderDrawList();
    EXPECT_EQ(pixelAt(2, 2), 100);
}

TEST_F(DrawListTest, trianglesOutsideThePoolOrTheAddressableVerticesAreRefused) {
    currentTexture = textureOf(100);
    batchBase = 0;
    addVertex(0, 0, 10);
    addVertex(10, 0, 10);
    addVertex(0, 10, 10);
    const uint16_t past[3] = {0, 1, 3};  // vertex 3 was never appended
    submitTriangle(past);
    EXPECT_EQ(itemCount, 1);

    vertexCount = ADDRESSABLE_VERTICES + 3;
    batchBase = ADDRESSABLE_VERTICES - 1;
    vertexPool[ADDRESSABLE_VERTICES - 1] = vertexPool[0];
    vertexPool[ADDRESSABLE_VERTICES] = vertexPool[1];
    vertexPool[ADDRESSABLE_VERTICES + 1] = vertexPool[2];
    submitTriangle(std::array<uint16_t, 3>{0, 1, 2}.data());
    EXPECT_EQ(itemCount, 1);
    addTriangle(ADDRESSABLE_VERTICES - 1, ADDRESSABLE_VERTICES, ADDRESSABLE_VERTICES + 1);
    addTriangle(-1, 0, 1);
    EXPECT_EQ(itemCount, 1);

    // The same refusals when the vertices' outcodes come with the indices,
    // and none at all while the pool counts no vertex.
    submitCodedTriangle(ADDRESSABLE_VERTICES - 1, ADDRESSABLE_VERTICES, ADDRESSABLE_VERTICES + 1, 0, 0, 0);
    submitCodedTriangle(-1, 0, 1, 0, 0, 0);
    vertexCount = 3;
    submitCodedTriangle(0, 1, 3, 0, 0, 0);
    vertexCount = -5;
    submitCodedTriangle(0, 1, 2, 0, 0, 0);
    EXPECT_EQ(itemCount, 1);
    vertexCount = 3;
    submitCodedTriangle(0, 1, 2, 0, 0, 0);
    EXPECT_EQ(itemCount, 2);
}
}  // namespace

namespace {
TEST_F(DrawListTest, wildVerticesNeverWriteOutsideTheFrame) {
    // Huge, infinite and NaN screen positions, any depth, every item kind:
    // nothing may be written past the frame and nothing may crash.
    static uint8_t texture[65536];
    std::memset(texture, 130, sizeof texture);
    const float specials[] = {0.0f, -0.5f, 511.9f, 1.0e7f, -1.0e7f, 3.0e38f, -3.0e38f, INFINITY, -INFINITY, NAN};
    uint32_t seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    auto coordinate = [&](float range) {
        uint32_t r = next();
        if ((r & 7) == 0) return specials[r % 10];
        return static_cast<float>(r % 100000) / 100000.0f * range * 3.0f - range;
    };
    for (int32_t round = 0; round < 200; round++) {
        clearDrawList();
        resetCoverageMask();
        resetShadeBands();
        for (int32_t i = 0; i < 300; i++) {
            addVertex(coordinate(512.0f), coordinate(384.0f), static_cast<int16_t>(next() % 6000) - 100,
                      static_cast<int16_t>(next()), static_cast<int16_t>(next()));
        }
        for (int32_t i = 0; i < 200; i++) {
            uint32_t kind = next() % 8;
            currentTexture = kind & 1 ? texture : nullptr;
            currentShade = kind & 2 ? static_cast<int32_t>(next()) : 0;
            if (kind == 7) currentShade = SHADOW_SHADE;
            int32_t a = static_cast<int32_t>(next() % 310), b = static_cast<int32_t>(next() % 310),
                    c = static_cast<int32_t>(next() % 310);
            if (kind == 6) {
                addLine(a, b, 191);
                addPoint(c, 150);
            } else if (kind == 4) {
                addTriangle(a, b, c);
            } else {
                batchBase = 0;
                const uint16_t tri[3] = {static_cast<uint16_t>(a), static_cast<uint16_t>(b), static_cast<uint16_t>(c)};
                submitTriangle(tri);
            }
        }
        renderDrawList();
        applyShadeBands();
    }
    int32_t drawn = 0;
    for (int32_t i = 0; i < 512 * 384; i++) drawn += testPixels[i] != 0;
    EXPECT_GT(drawn, 10000);
    for (int32_t i = 512 * 384; i < static_cast<int32_t>(sizeof testPixels); i++) ASSERT_EQ(testPixels[i], 0) << i;
}
}  // namespace

namespace {
// Item groups: a group behind a near cover [100, 300) x [100, 300), its grid
// of triangles inside [120, 280) plus what the case adds. Drawn once with the
// group and once without, the frame and the mask must be the same.
struct GroupCase {
    const char* name;
    float gridRight, gridBottom;  // the grid's far corner
    float extraX, extraY;         // a further triangle's bottom vertex, when extra
    bool extra, extraOutsideRange;
    bool showsPastCover;
    bool extraPastEnd = false;  // the extra vertex is the first after the group's range
};

void drawGroupScene(const GroupCase& c, bool grouped) {
    useTestFrame(512, 384);
    currentTexture = textureOf(100);
    const int32_t a = addVertex(100, 100, 5), b = addVertex(300, 100, 5), d = addVertex(300, 300, 5),
                  e = addVertex(100, 300, 5);
    addTriangle(a, b, d);
    addTriangle(a, d, e);
    currentTexture = textureOf(101);
    const int32_t outside = addVertex(c.extraX, c.extraY, 50);
    const int32_t first = vertexCount;
    constexpr int32_t SIDE = 8;  // 98 triangles: the box is tested again as the walk goes on
    for (int32_t r = 0; r < SIDE; r++) {
        for (int32_t k = 0; k < SIDE; k++) {
            addVertex(120.0f + (c.gridRight - 120.0f) * static_cast<float>(k) / (SIDE - 1),
                      120.0f + (c.gridBottom - 120.0f) * static_cast<float>(r) / (SIDE - 1), 50);
        }
    }
    const bool extraInside = c.extra && !c.extraOutsideRange && !c.extraPastEnd;
    const int32_t inside = extraInside ? addVertex(c.extraX, c.extraY, 50) : first;
    if (grouped) {
        currentGroup = beginItemGroup(first, vertexCount);
        ASSERT_NE(currentGroup, 0);
    }
    const int32_t pastEnd = c.extraPastEnd ? addVertex(c.extraX, c.extraY, 50) : first;
    for (int32_t r = 0; r + 1 < SIDE; r++) {
        for (int32_t k = 0; k + 1 < SIDE; k++) {
            const int32_t v = first + r * SIDE + k;
            addTriangle(v, v + 1, v + SIDE + 1);
            addTriangle(v, v + SIDE + 1, v + SIDE);
        }
    }
    if (c.extra) {
        // Two neighbours of the grid's fourth row, then the extra vertex; clockwise
        // on the screen whether it lies below them or above the grid.
        const int32_t below = c.extraPastEnd ? pastEnd : c.extraOutsideRange ? outside : inside;
        if (c.extraY < 120.0f) {
            addTriangle(first + 3 * SIDE + 4, first + 3 * SIDE + 3, below);
        } else {
            addTriangle(first + 3 * SIDE + 3, first + 3 * SIDE + 4, below);
        }
    }
    currentGroup = 0;
    renderDrawList();
}

TEST_F(DrawListTest, itemGroupsPassOverOnlyWhatCannotShow) {
    const GroupCase cases[] = {
        {"hidden", 280, 280, 0, 0, false, false, false},
        {"past the right", 330, 280, 0, 0, false, false, true},
        {"past the bottom", 280, 320, 0, 0, false, false, true},
        {"a vertex down and left", 280, 280, 40, 250, true, false, true},
        {"a vertex up and right", 280, 280, 250, 40, true, false, true},
        {"a vertex not a number", 280, 280, NAN, 200, true, false, true},
        {"a vertex outside the group's range", 280, 280, 20, 200, true, true, true},
        {"a vertex just past the group's range", 280, 280, 20, 200, true, false, true, true},
    };
    static uint8_t ungrouped[512 * 384];
    static uint32_t ungroupedMask[512 * 384 / 32];
    for (const GroupCase& c : cases) {
        drawGroupScene(c, false);
        std::memcpy(ungrouped, testPixels, sizeof ungrouped);
        std::memcpy(ungroupedMask, coverageMask, sizeof ungroupedMask);
        drawGroupScene(c, true);
        EXPECT_EQ(std::memcmp(ungrouped, testPixels, sizeof ungrouped), 0) << c.name;
        EXPECT_EQ(std::memcmp(ungroupedMask, coverageMask, sizeof ungroupedMask), 0) << c.name;
        int32_t past = 0;
        for (int32_t y = 0; y < 384; y++) {
            for (int32_t x = 0; x < 512; x++) {
                const bool covered = x >= 100 && x < 300 && y >= 100 && y < 300;
                past += !covered && pixelAt(x, y) == 101;
            }
        }
        EXPECT_EQ(past > 0, c.showsPastCover) << c.name;
    }
}

TEST_F(DrawListTest, groupsOfWildTrianglesDrawWhatTheyWouldUngrouped) {
    static uint8_t texture[65536];
    std::memset(texture, 130, sizeof texture);
    static uint8_t ungrouped[512 * 384];
    const float specials[] = {-0.5f, 511.9f, 1.0e7f, -1.0e7f, INFINITY, -INFINITY, NAN};
    for (uint32_t round = 0; round < 40; round++) {
        for (int32_t pass = 0; pass < 2; pass++) {
            useTestFrame(512, 384);
            uint32_t seed = 777u + round;
            auto next = [&seed]() {
                seed = seed * 1103515245u + 12345u;
                return seed >> 8;
            };
            auto coordinate = [&](float range) {
                uint32_t r = next();
                if ((r & 15) == 0) return specials[r % 7];
                return static_cast<float>(r % 100000) / 100000.0f * range * 1.4f - 0.2f * range;
            };
            // Groups of 40 vertices and 60 triangles each, some reaching
            // into the next group's vertices, at depths that interleave.
            for (int32_t group = 0; group < 12; group++) {
                const int32_t first = vertexCount;
                const int16_t depth = static_cast<int16_t>(20 + next() % 400);
                for (int32_t i = 0; i < 40; i++) {
                    addVertex(coordinate(512.0f), coordinate(384.0f), static_cast<int16_t>(depth + next() % 60),
                              static_cast<int16_t>(next()), static_cast<int16_t>(next()));
                }
                currentGroup = pass == 1 ? beginItemGroup(first, vertexCount) : 0;
                currentTexture = group % 3 == 2 ? nullptr : texture;
                currentShade = group % 3 == 0 ? 0 : static_cast<int32_t>(next() | 1u);
                for (int32_t i = 0; i < 60; i++) {
                    addTriangle(first + static_cast<int32_t>(next() % 44), first + static_cast<int32_t>(next() % 40),
                                first + static_cast<int32_t>(next() % 40));
                }
                currentGroup = 0;
            }
            renderDrawList();
            applyShadeBands();
            if (pass == 0) {
                std::memcpy(ungrouped, testPixels, sizeof ungrouped);
            } else {
                ASSERT_EQ(std::memcmp(ungrouped, testPixels, sizeof ungrouped), 0) << "round " << round;
            }
        }
    }
}
}  // namespace

namespace {
TEST_F(DrawListTest, bucketsDrawnAheadRefuseNewItemsAndAreNotDrawnAgain) {
    useTestFrame(512, 384);
    currentTexture = textureOf(100);
    addTriangle(addVertex(100, 100, 10), addVertex(300, 100, 10), addVertex(100, 300, 10));
    renderBucketsBelow(11);
    EXPECT_EQ(pixelAt(120, 120), 100);
    // Into a bucket already drawn: refused. Behind it: queued and drawn next.
    currentTexture = textureOf(101);
    const int32_t before = itemCount;
    addTriangle(addVertex(0, 0, 5), addVertex(500, 0, 5), addVertex(0, 380, 5));
    EXPECT_EQ(itemCount, before);
    addTriangle(addVertex(0, 0, 20), addVertex(500, 0, 20), addVertex(0, 380, 20));
    renderDrawList();
    EXPECT_EQ(pixelAt(120, 120), 100);
    EXPECT_EQ(pixelAt(20, 20), 101);
}
}  // namespace
