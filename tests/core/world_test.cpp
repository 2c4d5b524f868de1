// Folding, wrapped distances, the start state and the rock table's queries.
#include <gtest/gtest.h>

#include <cmath>

#include "core/world.h"

TEST(WorldFolding, WrapCoordFoldsIntoHalfOpenRange) {
    struct Case { float in, out; } cases[] = {{4096, -4096}, {-4096, -4096}, {12289, -4095}, {-4097, 4095}, {0, 0}};
    for (const Case& c : cases) {
        float v = c.in;
        wrapCoord(v);
        EXPECT_EQ(v, c.out) << c.in;
    }
}

TEST(WorldFolding, WrapIntFoldsIntoHalfOpenRange) {
    struct Case { int32_t in, out; } cases[] = {{8191, -1}, {-8192, 0}, {4095, 4095}, {4096, -4096}};
    for (const Case& c : cases) {
        int32_t v = c.in;
        wrapInt(v);
        EXPECT_EQ(v, c.out) << c.in;
    }
}

TEST(WorldFolding, WrapAbsGivesShortestWayRoundSquared) {
    struct Case { float in, out; } cases[] = {{-5000, -3192}, {4095, 4095}, {4096, -4096}, {-10, 10}};
    for (const Case& c : cases) {
        float d = c.in;
        wrapAbs(d);
        EXPECT_EQ(d, c.out) << c.in;
    }
}

TEST(WorldFolding, WrappedDistanceMovesPointToNearestImage) {
    float px = 4000, pz = 0;
    EXPECT_FLOAT_EQ(wrappedDistance(px, pz, -4000, 0), 192.0f);
    EXPECT_EQ(px, -4192.0f);
    EXPECT_EQ(pz, 0.0f);

    // A difference of exactly half the field is left as it is, on both sides.
    float qx = 4096, qz = -4096;
    EXPECT_FLOAT_EQ(wrappedDistance(qx, qz, 0, 0), std::sqrt(2.0f) * 4096.0f);
    EXPECT_EQ(qx, 4096.0f);
    EXPECT_EQ(qz, -4096.0f);

    // Several field sizes out (an old shot) comes back in one call.
    float rx = 3 * 8192.0f + 10, rz = -2 * 8192.0f - 10;
    EXPECT_FLOAT_EQ(wrappedDistance(rx, rz, 0, 0), std::sqrt(200.0f));
    EXPECT_EQ(rx, 10.0f);
    EXPECT_EQ(rz, -10.0f);
}

TEST(WorldState, ResetRestoresStartValues) {
    world.score[0] = 99;
    world.gameMode = 0;
    resetWorld();
    EXPECT_EQ(world.score[0], 0u);
    EXPECT_EQ(world.gameMode, 10);
}

TEST(WorldState, RockAliveTable) {
    resetWorld();
    world.rockGroupCount = 2;
    struct Case { int32_t slot, size; bool alive; } cases[] = {
        {5, 4, false}, {4, 4, true}, {5, 2, true}, {7, 1, true}, {0, 0, false},
        {4, 2, true},  {6, 2, true}, {8, 4, false}, {8, 1, false}, {127, 1, false}};
    for (const Case& c : cases) EXPECT_EQ(rockAlive(c.slot, c.size), c.alive) << c.slot << " " << c.size;
    resetWorld();
}

TEST(WorldState, RockChecksumSumsLiveSlotsShiftedBySlot) {
    resetWorld();
    EXPECT_EQ(rockChecksum(), 0u);  // no groups
    world.rockGroupCount = 1;
    world.rocks[0] = {500, 600, 0};  // gone
    world.rocks[1] = {10, 20, 2};
    world.rocks[2] = {70, 80, 4};  // placeholder
    world.rockVelocity[1] = {3, 4};
    EXPECT_EQ(rockChecksum(), 78u);
    world.rocks[4] = {1, 1, 4};  // beyond the level's groups
    EXPECT_EQ(rockChecksum(), 78u);
    // With more groups slot 4 counts (shift 4); negative values wrap in 32
    // bits and slot 17 shifts by 1.
    world.rockGroupCount = 31;
    world.rocks[17] = {-100, 0, 1};
    EXPECT_EQ(rockChecksum(), 78u + (6u << 4) + (static_cast<uint32_t>(-99) << 1));
    world.rockGroupCount = 4000000000u;  // a wild count reads no further than the table
    EXPECT_NE(rockChecksum(), 0u);
    resetWorld();
}
