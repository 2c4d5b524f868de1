// Tests of the random generator: seeding, table positions, key bytes, output rotation and the golden sequence.
#include <gtest/gtest.h>

#include <vector>

#include "content/assets.h"
#include "sim/random.h"

namespace {

std::vector<uint32_t> drawAfterSeed(uint32_t seed, int n) {
    randomSeed(seed);
    std::vector<uint32_t> out;
    for (int i = 0; i < n; i++) out.push_back(randomNext());
    return out;
}

TEST(RandomSeed, SetsAllThreeWords) {
    randomSeed(0xCAFEF00Du);
    EXPECT_EQ(randomGenerator.tablePosition, 0xCAFEF00Du);
    EXPECT_EQ(randomGenerator.mixA, 0xCAFEF00Du);
    EXPECT_EQ(randomGenerator.mixB, 0xCAFEF00Du);
}

TEST(RandomStep, TablePositionUsesTheLow16BitsAndWraps) {
    struct Case {
        uint32_t seed;
        uint32_t afterFirst;
        uint32_t afterSecond;
    };
    const Case cases[] = {{0, 1, 2}, {0x12345, 0x2346, 0x2347}, {0xFFFF, 0x10000, 1}, {0xFFFFFFFFu, 0x10000, 1}};
    for (const Case& k : cases) {
        randomSeed(k.seed);
        randomStep();
        EXPECT_EQ(randomGenerator.tablePosition, k.afterFirst) << std::hex << k.seed;
        randomStep();
        EXPECT_EQ(randomGenerator.tablePosition, k.afterSecond) << std::hex << k.seed;
    }
}

TEST(RandomStep, SeedsWithTheSameIndexDifferOnlyThroughThePreviousBlock) {
    // Same texture bytes at the first step, different k2 and k3.
    std::vector<uint32_t> a = drawAfterSeed(0x12345, 4), b = drawAfterSeed(0x2345, 4);
    EXPECT_NE(a[0], b[0]);
    EXPECT_EQ(drawAfterSeed(0x12345, 4), a) << "same seed, same sequence";
}

TEST(RandomStep, KeyBytesComeFromTheRightImagesAndIndices) {
    // Seed p = 0x1234 reads T0..T7 at p and T8..T12 at the mirrored q.
    const uint32_t p = 0x1234, q = p ^ 0xFFFF;
    struct Case {
        int image;
        uint32_t index;
        bool read;
    };
    const Case cases[] = {{0, p, true},  {8, q, true},  {1, p, true},   {1, q, false}, {2, p, true},  {12, q, true},
                          {12, p, false}, {3, p, true}, {9, q, true},   {4, p, true},  {5, p, true},  {10, q, true},
                          {6, p, true},  {6, q, false}, {7, p, true},   {11, q, true}, {11, p, false}, {0, p + 1, false}};
    randomSeed(p);
    const uint32_t plain = randomNext();
    for (const Case& k : cases) {
        uint8_t& byte = textureImages[k.image][k.index];
        const uint8_t saved = byte;
        byte = static_cast<uint8_t>(saved + 1);
        randomSeed(p);
        const uint32_t changed = randomNext();
        byte = saved;
        EXPECT_EQ(changed != plain, k.read) << "image " << k.image << " index " << std::hex << k.index;
    }
}

TEST(RandomNext, ReturnsMixBRotatedRightByTheLowBitsOfMixA) {
    bool foundZero = false, foundOther = false;
    for (uint32_t seed = 1; seed < 4000 && !(foundZero && foundOther); seed++) {
        randomSeed(seed);
        const uint32_t out = randomNext();
        const uint32_t r = randomGenerator.mixA & 31, b = randomGenerator.mixB;
        if (r == 0) {
            foundZero = true;
            EXPECT_EQ(out, b);
        } else if (r == 5) {
            foundOther = true;
            EXPECT_EQ(out, (b >> 5) | (b << 27));
        }
    }
    EXPECT_TRUE(foundZero);
    EXPECT_TRUE(foundOther);
}

// The sequence after start-up depends on the decoded art and the three
// generator constants; two network copies must agree on it. A change here
// means the art or the constants changed.
TEST(RandomWarmUp, GivesTheGoldenSequenceFromTheEmbeddedArt) {
    static bool decoded = false;  // the tests of this folder share one process
    if (!decoded) decodeTextures();
    decoded = true;
    randomWarmUp();
    EXPECT_EQ(randomGenerator.tablePosition, 65536u);
    const uint32_t golden[8] = {1440475042u, 2327826068u, 259630060u,  57590351u,
                                44502368u,   4273961502u, 406001378u, 2354208142u};
    for (int i = 0; i < 8; i++) EXPECT_EQ(randomNext(), golden[i]) << "output " << i;
}

}  // namespace
