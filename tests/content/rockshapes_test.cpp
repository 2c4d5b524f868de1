// Rock shape generation: the disc, the height range, the final mapping and repeatability.
#include <gtest/gtest.h>

#include <cstring>

#include "content/rockshapes.h"
#include "sim/random.h"

namespace {

// Checks the rock shape generator through the global store it fills, by the cell accessor and by
// raw byte offsets. The disc test is strict, so a cell exactly 8 from the centre (8, 8) counts as
// outside. The fixture fills the store once and its tests only read it. The point and generation
// tests overwrite that store, so they clear or reseed what they need first.
bool insideDisc(int32_t r, int32_t c) {
    return (r - 8) * (r - 8) + (c - 8) * (c - 8) < 64;
}

class RockShapes : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        randomSeed(0);
        generateRockShapes();
    }
};

TEST_F(RockShapes, everyShapeIsZeroOutsideItsDiscAndAHeightInside) {
    for (int32_t s = 0; s < SHAPE_COUNT; s++) {
        for (int32_t r = 0; r <= SHAPE_SPAN; r++) {
            for (int32_t c = 0; c <= SHAPE_SPAN; c++) {
                uint8_t v = rockShapeCell(s, r, c);
                if (insideDisc(r, c)) {
                    // A fresh point is at least 129 before the final mapping, and 129 maps to 2,
                    // hence the lower bound inside the disc.
                    ASSERT_GE(v, 2) << "shape " << s << " cell " << r << "," << c;
                } else {
                    ASSERT_EQ(v, 0) << "shape " << s << " cell " << r << "," << c;
                }
            }
        }
        ASSERT_GE(rockShapeCell(s, 8, 8), 224) << "shape " << s;
    }
    EXPECT_EQ(rockShapeCell(0, 1, 1), 0);
    EXPECT_EQ(rockShapeCell(0, 0, 8), 0);
    EXPECT_GE(rockShapeCell(0, 8, 1), 2);
}

TEST_F(RockShapes, shapesAreNotAllAlike) {
    int32_t differing = 0;
    for (int32_t s = 1; s < SHAPE_COUNT; s++) {
        for (int32_t r = 1; r < SHAPE_SPAN; r++) {
            // Shapes lie 16 to a row in a store 256 bytes wide: shape 69 starts at row 64, column
            // 80. Each is compared with shape 0 and counted once, at its first differing row.
            if (std::memcmp(&rockShapeStore[(16 * (s >> 4) + r) * 256 + 16 * (s & 15)],
                            &rockShapeStore[r * 256], SHAPE_SPAN + 1) != 0) {
                differing++;
                break;
            }
        }
    }
    EXPECT_EQ(differing, SHAPE_COUNT - 1);
}

TEST_F(RockShapes, outOfRangeCellsReadAsZero) {
    EXPECT_EQ(rockShapeCell(0, -1, 8), 0);
    // In the store this position is column 1 of shape 1, inside that shape's disc, so an unchecked
    // read would give at least 2.
    EXPECT_EQ(rockShapeCell(0, 8, 17), 0);
    EXPECT_EQ(rockShapeCell(255, 17, 17), 0);
}

TEST(RockShapeMapping, masksVanishAndHeightsStretchToTheFullByte) {
    const struct {
        // From 129 to 192 the results fit 2 x (v - 128), as 144 gives 32; that rule would take 255
        // to 254, but the top must reach 255.
        uint8_t before, after;
    } cases[] = {{0, 0}, {1, 0}, {129, 2}, {144, 32}, {192, 128}, {255, 255}};
    for (const auto& k : cases) {
        EXPECT_EQ(mapShapeHeight(k.before), k.after) << int(k.before);
    }
}

TEST(RockShapePoint, aCellAlreadySetKeepsItsValueAndDrawsNothing) {
    std::memset(rockShapeStore, 0, sizeof rockShapeStore);
    randomSeed(7);
    rockShapeStore[3 * 256 + 5] = 77;  // shape 0, row 3, column 5
    RandomGenerator before = randomGenerator;
    setShapePoint(0, 5, 3, 200, 2);
    EXPECT_EQ(rockShapeStore[3 * 256 + 5], 77);
    // An unchanged state means no random number was drawn; a stray draw would alter every height
    // generated afterwards.
    EXPECT_EQ(std::memcmp(&before, &randomGenerator, sizeof before), 0);

    setShapePoint(0, 6, 3, 200, 2);
    EXPECT_GE(rockShapeStore[3 * 256 + 6], 129);
    EXPECT_NE(std::memcmp(&before, &randomGenerator, sizeof before), 0);
}

TEST(RockShapePoint, freshCellsEndBetween129And255AtEveryDepth) {
    const int32_t averages[] = {1, 64, 128, 200, 255};
    for (int32_t depth = 0; depth <= 3; depth++) {
        for (int32_t average : averages) {
            std::memset(rockShapeStore, 0, sizeof rockShapeStore);
            randomSeed(static_cast<uint32_t>(depth * 1000 + average));
            for (int32_t i = 0; i < 200; i++) {
                int32_t r = 1 + i % 15;
                int32_t c = 1 + (i / 15) % 15;
                rockShapeStore[r * 256 + c] = 0;
                setShapePoint(0, c, r, average, depth);
                uint8_t v = rockShapeStore[r * 256 + c];
                ASSERT_GE(v, 129) << "depth " << depth << " average " << average;
            }
        }
    }
}

TEST(RockShapeGeneration, theSameGeneratorStateGivesTheSameStore) {
    static uint8_t first[SHAPE_STORE_BYTES];
    randomSeed(12345);
    RandomGenerator start = randomGenerator;
    generateRockShapes();
    std::memcpy(first, rockShapeStore, sizeof first);
    // The filler shows that the generator sets the zeros outside the discs itself and does not
    // rely on a cleared store.
    std::memset(rockShapeStore, 0xAA, sizeof rockShapeStore);
    randomGenerator = start;
    generateRockShapes();
    EXPECT_EQ(std::memcmp(first, rockShapeStore, sizeof first), 0);
    // Outside every shape the store stays 0, the extra row and byte included.
    EXPECT_EQ(rockShapeStore[SHAPE_STORE_BYTES - 1], 0);
    EXPECT_EQ(rockShapeStore[256 * 256 + 8], 0);
}

}  // namespace
