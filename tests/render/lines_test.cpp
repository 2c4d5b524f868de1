// Lines and points: keys and on-screen tests when queued, the exact pixels
// of a line, and their place in the nearest-first order.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "render/lines.h"
#include "render_fixture.h"

namespace {
using LineTest = RenderTest;

// Finds a line's pixels by colour over the whole visible frame, so comparing the set with an
// expected one catches stray pixels as well as missing ones. The colour must be one that nothing
// else in the frame has.
std::set<std::pair<int32_t, int32_t>> pixelsOf(uint8_t colour) {
    std::set<std::pair<int32_t, int32_t>> found;
    for (int32_t y = 0; y < frameBuffer.height; y++) {
        for (int32_t x = 0; x < frameBuffer.width; x++) {
            if (pixelAt(x, y) == colour) found.insert({x, y});
        }
    }
    return found;
}

TEST_F(LineTest, lineDrawsItsPixelsButNotTheFarEndInBothDirections) {
    // The line climbs 2 rows over 10 columns, 0.2 a column from 20.5: column 12 is at 20.9, still
    // row 20, and column 13 at 21.1, row 21.
    const std::set<std::pair<int32_t, int32_t>> expected = {{10, 20}, {11, 20}, {12, 20}, {13, 21}, {14, 21},
                                                            {15, 21}, {16, 21}, {17, 21}, {18, 22}, {19, 22}};
    int32_t a = addVertex(10.5f, 20.5f), b = addVertex(20.5f, 22.5f);
    drawLine(vertexPool[a], vertexPool[b], 191);
    EXPECT_EQ(pixelsOf(191), expected);
    // A line takes the mask bit of each pixel it draws; the bit of the left-out end stays free.
    for (const auto& p : expected) EXPECT_FALSE(pixelFree(p.first, p.second));
    EXPECT_TRUE(pixelFree(20, 22));

    // A fresh frame is needed, or the first line's pixels would satisfy the comparison by
    // themselves. With the ends swapped the right end is still the one left out.
    useTestFrame(512, 384);
    a = addVertex(20.5f, 22.5f), b = addVertex(10.5f, 20.5f);
    drawLine(vertexPool[a], vertexPool[b], 191);
    EXPECT_EQ(pixelsOf(191), expected);
}

TEST_F(LineTest, steepAndDegenerateLines) {
    int32_t a = addVertex(5.0f, 10.0f), b = addVertex(5.0f, 14.0f);
    // Passed bottom end first, yet row 14, the lower end, is the one left out.
    drawLine(vertexPool[b], vertexPool[a], 7);
    const std::set<std::pair<int32_t, int32_t>> column = {{5, 10}, {5, 11}, {5, 12}, {5, 13}};
    EXPECT_EQ(pixelsOf(7), column);
    // Both ends fall in pixel (30, 30), so the line spans no column and no row and draws nothing,
    // as with two identical ends.
    int32_t c = addVertex(30.2f, 30.7f), d = addVertex(30.9f, 30.1f);
    drawLine(vertexPool[c], vertexPool[d], 8);
    drawLine(vertexPool[c], vertexPool[c], 8);
    EXPECT_TRUE(pixelsOf(8).empty());
}

TEST_F(LineTest, keysAndScreenTestsWhenQueued) {
    struct Case {
        float sx1, sy1;
        int16_t d1;
        float sx2, sy2;
        int16_t d2;
        int32_t key;  // -1: dropped
    } cases[] = {
        {10, 10, 0, 20, 20, 3, 1},     {10, 10, 0, 20, 20, 1, -1},     {10, 10, 4095, 20, 20, 4096, 4095},
        {10, 10, 4096, 20, 20, 4096, -1}, {512, 10, 10, 20, 20, 10, -1}, {10, -0.1f, 10, 20, 20, 10, -1},
        {511.9f, 383.9f, 10, 0, 0, 10, 10}, {10, 384, 10, 20, 20, 10, -1},
    };
    for (const Case& c : cases) {
        clearDrawList();
        int32_t a = addVertex(c.sx1, c.sy1, c.d1), b = addVertex(c.sx2, c.sy2, c.d2);
        addLine(a, b, 191);
        if (c.key < 0) {
            // Items are numbered from 1, so a count of 1 means an empty list.
            EXPECT_EQ(itemCount, 1) << c.sx1 << "," << c.sy1 << " d " << c.d1 << "+" << c.d2;
        } else {
            ASSERT_EQ(itemCount, 2) << c.sx1 << "," << c.sy1 << " d " << c.d1 << "+" << c.d2;
            EXPECT_EQ(bucketHeads[c.key], 1);
            EXPECT_EQ(drawItems[1].a, ITEM_LINE);
        }
    }
}

TEST_F(LineTest, pointKeysAndScreenTests) {
    struct Case {
        float sx, sy;
        int16_t depth;
        bool queued;
    } cases[] = {{10, 10, 0, false}, {10, 10, 1, true},     {10, 10, 4095, true}, {10, 10, 4096, false},
                 {512.0f, 10, 10, false}, {10, -0.1f, 10, false}, {511.9f, 383.9f, 10, true}};
    for (const Case& c : cases) {
        clearDrawList();
        // A point's key is its own depth, with the same limits as a line's.
        addPoint(addVertex(c.sx, c.sy, c.depth), 150);
        EXPECT_EQ(itemCount == 2, c.queued) << c.sx << "," << c.sy << " d " << c.depth;
    }
    clearDrawList();
    addPoint(addVertex(511.9f, 383.9f, 10), 150);
    renderDrawList();
    EXPECT_EQ(pixelAt(511, 383), 150);
    EXPECT_FALSE(pixelFree(511, 383));
    // Indices just outside the pool are refused. The count stays 2 because rendering leaves the
    // earlier point in the list.
    addPoint(-1, 150);
    addPoint(vertexCount, 150);
    addLine(0, vertexCount, 150);
    EXPECT_EQ(itemCount, 2);
}

TEST_F(LineTest, linesAndPointsTakePartInTheNearestFirstOrder) {
    static uint8_t texture[65536];
    std::memset(texture, 120, sizeof texture);
    // A near triangle over x < 50, a line across it, and a farther triangle
    // under the line's right part.
    batchBase = vertexCount;
    // Added after batchBase is set, since the indices in tri count from it; that lets both
    // triangles share tri.
    addVertex(0, 0, 5);
    addVertex(50, 0, 5);
    addVertex(0, 50, 5);
    currentTexture = texture;
    const uint16_t tri[3] = {0, 1, 2};
    submitTriangle(tri);
    batchBase = vertexCount;
    addVertex(60, 0, 50);
    addVertex(120, 0, 50);
    addVertex(60, 50, 50);
    submitTriangle(tri);
    // The two addVertex calls may run in either order, which doesn't matter as a line's pixels
    // don't depend on its direction. Its key of 20 lies between the triangles' depths of 5 and 50.
    addLine(addVertex(1.5f, 10.5f, 20), addVertex(100.5f, 10.5f, 20), 191);
    // Two points on one pixel in one bucket: the one submitted last wins.
    addPoint(addVertex(200.5f, 200.5f, 30), 140);
    addPoint(addVertex(200.5f, 200.5f, 30), 141);
    // A nearer bucket wins over a later submission.
    addPoint(addVertex(210.5f, 200.5f, 40), 142);
    addPoint(addVertex(210.5f, 200.5f, 41), 143);
    renderDrawList();
    EXPECT_EQ(pixelAt(10, 10), 120);  // hidden by the near triangle
    EXPECT_EQ(pixelAt(55, 10), 191);
    EXPECT_EQ(pixelAt(70, 10), 191);  // stays over the farther triangle
    EXPECT_EQ(pixelAt(70, 11), 120);
    EXPECT_EQ(pixelAt(200, 200), 141);
    EXPECT_EQ(pixelAt(210, 200), 142);
}
}  // namespace
