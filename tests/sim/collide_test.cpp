// Collision limits, deaths and lives, respawn safety and shot motion.
#include <cmath>

#include "render/framebuffer.h"
#include "sim/collide.h"
#include "sim/debris.h"
#include "sim/rocks.h"
#include "sim/ship.h"
#include "sim_fixture.h"

using CollideTest = SimTest;

TEST_F(CollideTest, RockLimitsForShipsAndShots) {
    struct Case { float distance, margin; bool hit; } cases[] = {
        {527, 16384, true}, {528, 16384, false}, {512, 0, true}, {513, 0, false}};
    placeRock(0, 4000, 100, 4);
    for (const Case& c : cases) {
        // Along x, and across the field's edge.
        RockClearance rc = rockClearance(4000.0f + c.distance - 8192.0f, 100.0f, c.margin);
        EXPECT_EQ(rc.overlaps, c.hit) << c.distance;
        rc = rockClearance(4000.0f, 100.0f - c.distance, c.margin);
        EXPECT_EQ(rc.overlaps, c.hit) << c.distance;
    }
    RockClearance far = rockClearance(4000.0f, 100.0f + 1000.0f, 0.0f);
    EXPECT_FALSE(far.overlaps);
    EXPECT_EQ(far.clearance, 1000 * 1000 - 512 * 512);
}

TEST_F(CollideTest, ClearanceWithNoLiveRockIsMaximal) {
    RockClearance rc = rockClearance(0, 0, 16384);
    EXPECT_FALSE(rc.overlaps);
    EXPECT_EQ(rc.clearance, 2147483647);
}

TEST_F(CollideTest, PlayerZeroShotAgainstShipOne) {
    struct Case { float distance; bool hit; uint32_t score; } cases[] = {{127, true, 1000}, {128, false, 0}};
    for (const Case& c : cases) {
        world.score[0] = 0;
        world.bullets[2] = {100.0f, 100.0f + c.distance, 0, 0, 50};
        EXPECT_EQ(shipHitByBullet(1, 100.0f, 100.0f, SHIP_RADIUS_SQUARED), c.hit) << c.distance;
        EXPECT_EQ(world.bullets[2].life, c.hit ? 0 : 50);
        EXPECT_EQ(world.score[0], c.score);
    }
    // Player 1's shot hitting ship 0 scores nothing.
    world.score[0] = 0;
    world.bullets[9] = {0, 0, 0, 0, 50};
    EXPECT_TRUE(shipHitByBullet(0, 10.0f, 0.0f, SHIP_RADIUS_SQUARED));
    EXPECT_EQ(world.score[0], 0u);
}

TEST_F(CollideTest, ShipRunningIntoRockBreaksItScoresAndLosesALife) {
    placeRock(0, 0, 500, 4, 1, 0);
    placeRock(1, 0, 0, 4, 0, 1);
    collideShip(0);
    EXPECT_EQ(world.rocks[0].size, 2);
    EXPECT_EQ(world.score[0], 100u);
    EXPECT_EQ(world.lives[0], 2u);
    EXPECT_EQ(world.wrecks[0].countdown, WRECK_TICKS);
    EXPECT_EQ(world.ships[0].hyperCharge, 1.0f);
    applyFadeRequests();
    EXPECT_EQ(fadeState.level, 0x1000000);  // the white flash
    EXPECT_EQ(fadeState.target, 0x800000);
}

TEST_F(CollideTest, ShipOneMovingIntoShipZeroEarnsPlayerZeroPoints) {
    world.ships[0].x = 50.0f;
    world.ships[1].x = 0.0f;
    world.ships[1].z = 0.0f;
    collideShip(1);
    EXPECT_EQ(world.score[0], 1000u);
    EXPECT_EQ(world.lives[0], 3u);
    EXPECT_EQ(world.wrecks[0].countdown, WRECK_TICKS);
}

TEST_F(CollideTest, LosingTheLastLifeInSinglePlayRebuildsTheAttractWorld) {
    world.lives[0] = 1;
    world.score[0] = 4000;
    world.ships[1].x = 40.0f;
    world.ships[1].z = 0.0f;
    collideShip(0);
    EXPECT_EQ(world.gameMode, MODE_GAME_OVER);
    EXPECT_EQ(world.rockGroupCount, 16u);
    EXPECT_EQ(world.lives[0], 3u);
    EXPECT_EQ(world.score[0], 0u);
}

TEST_F(CollideTest, LosingTheLastLifeWhilePeerPlaysLeavesTheShipWhereItDied) {
    peerLink.active = true;
    world.lives[0] = 1;
    world.lives[1] = 3;
    world.rockGroupCount = 7;
    world.ships[0].x = 11.0f;
    shipDestroyed(0);
    EXPECT_EQ(world.gameMode, MODE_GAME_OVER);
    EXPECT_EQ(world.ships[0].x, 11.0f);
    EXPECT_EQ(world.rockGroupCount, 7u);
}

TEST_F(CollideTest, OutsidePlayDeathsKeepCountingLivesDown) {
    world.gameMode = MODE_TITLE;
    world.lives[0] = 0;
    shipDestroyed(0);
    EXPECT_EQ(world.lives[0], 0xFFFFFFFFu);
    EXPECT_EQ(world.gameMode, MODE_TITLE);
}

TEST_F(CollideTest, RespawnIsClearOfRocksOtherShipAndItsShots) {
    world.rockGroupCount = 16;
    startLevel(16, 99);
    world.rockGroupCount = 16;
    world.ships[1] = {700.0f, -300.0f, 0, 0, 1, 0, 0};
    for (int32_t j = 8; j < 16; j++) world.bullets[j] = {-2000.0f + 500.0f * (j - 8), 1500.0f, 1, 0, 100};
    world.bullets[0] = {0, 0, 0, 0, 100};  // own shot: not considered
    for (uint32_t seed = 0; seed < 200; seed++) {
        randomSeed(seed * 7919u);
        respawnShip(0, RESPAWN_DISTANCE);
        const Ship& s = world.ships[0];
        RockClearance rc = rockClearance(s.x, s.z, SHIP_RADIUS_SQUARED);
        ASSERT_FALSE(rc.overlaps);
        EXPECT_GT(rc.clearance, 1024 * 1024);
        float x = s.x, z = s.z;
        EXPECT_GT(wrappedDistance(x, z, 700.0f, -300.0f), 1024.0f);
        for (int32_t j = 8; j < 16; j++) {
            float bx = world.bullets[j].x, bz = world.bullets[j].z;
            EXPECT_GE(wrappedDistance(bx, bz, s.x, s.z), 1024.0f) << j;
        }
        EXPECT_EQ(s.vx, 0.0f);
    }
}

TEST_F(CollideTest, RespawnAtAnImpossibleDistanceStillEndsClearOfRocks) {
    startLevel(31, 5);
    world.rockGroupCount = 31;
    respawnShip(0, 1 << 20);
    RockClearance rc = rockClearance(world.ships[0].x, world.ships[0].z, SHIP_RADIUS_SQUARED);
    EXPECT_FALSE(rc.overlaps);
}

TEST_F(CollideTest, ShotsMoveUnfoldedAndBreakRocksForTheirOwner) {
    placeRock(0, 4000, 0, 1, 1, 0);
    world.bullets[8] = {3800.0f, 0.0f, 100.0f, 0.0f, 5};
    world.bullets[1] = {-4000.0f, 2000.0f, -100.0f, 0.0f, 1};
    stepBullets();
    EXPECT_EQ(world.bullets[8].x, 3900.0f);
    EXPECT_EQ(world.bullets[8].life, 0);
    EXPECT_EQ(world.rocks[0].size, 0);
    EXPECT_EQ(world.score[0], 0u);  // player 1's hit
    EXPECT_EQ(world.bullets[1].x, -4100.0f);
}

TEST_F(CollideTest, ShotWhoseLifeRunsOutIsStillTested) {
    placeRock(0, 0, 0, 4, 1, 0);
    world.bullets[0] = {600.0f, 0.0f, -100.0f, 0.0f, 1};
    stepBullet(0);
    EXPECT_EQ(world.rocks[0].size, 2);
    EXPECT_EQ(world.score[0], 100u);
}

TEST_F(CollideTest, PeerShotsInNetworkPlayNeverBreakRocksButHitShipZero) {
    peerLink.active = true;
    placeRock(0, 0, 0, 4, 1, 0);
    world.bullets[8] = {0.0f, 0.0f, 1.0f, 0.0f, 5};
    stepBullets();
    EXPECT_EQ(world.rocks[0].size, 4);
    EXPECT_EQ(world.bullets[8].life, 4);
    world.rocks[0].size = 0;
    world.ships[0].x = 1.0f;
    world.ships[0].z = 0.0f;
    collideShip(0);
    EXPECT_EQ(world.lives[0], 2u);
    EXPECT_EQ(world.bullets[8].life, 0);
}

TEST_F(CollideTest, ResetShipsClearsShotsAndWrecksAndPlacesBothShips) {
    world.bullets[0].life = 4;
    world.bullets[15].life = 4;
    world.wrecks[7].countdown = 9;
    world.ships[0].hyperCharge = 0.2f;
    world.ships[1].controls = FIRE;
    resetShips();
    for (const Bullet& b : world.bullets) EXPECT_EQ(b.life, 0);
    EXPECT_EQ(world.wrecks[7].countdown, 0);
    EXPECT_EQ(world.ships[0].hyperCharge, 1.0f);
    EXPECT_EQ(world.ships[1].controls, 0);
    float x = world.ships[1].x, z = world.ships[1].z;
    EXPECT_GT(wrappedDistance(x, z, std::trunc(world.ships[0].x), std::trunc(world.ships[0].z)), 1024.0f);
}

TEST_F(CollideTest, ResetShipsInNetworkPlayLeavesThePeersShip) {
    peerLink.active = true;
    world.ships[1] = {1.0f, 2.0f, 3.0f, 4.0f, 0.5f, 7, FIRE};
    resetShips();
    EXPECT_EQ(world.ships[1].x, 1.0f);
    EXPECT_EQ(world.ships[1].controls, FIRE);
}
