// Collision limits, deaths and lives.
#include <cmath>

#include "render/framebuffer.h"
#include "sim/collide.h"
#include "sim/debris.h"
#include "sim/rocks.h"
#include "sim/ship.h"
#include "sim_fixture.h"

using CollideTest = SimTest;

TEST_F(CollideTest, RockLimitsForShipsAndShots) {
    // The margin is added to the squared radius of 512. With 16384 the limit is 262144 + 16384 =
    // 278528: 527 squared is 277729 and hits, 528 squared is 278784 and misses. Without it,
    // exactly 512 still hits.
    struct Case { float distance, margin; bool hit; } cases[] = {
        {527, 16384, true}, {528, 16384, false}, {512, 0, true}, {513, 0, false}};
    placeRock(0, 4000, 100, 4);
    // The x probe is shifted by one field width: 4000 + 527 - 8192 = -3665, which is 7665 away
    // directly but 527 across the edge.
    for (const Case& c : cases) {
        // Along x, and across the field's edge.
        RockClearance rc = rockClearance(4000.0f + c.distance - 8192.0f, 100.0f, c.margin);
        EXPECT_EQ(rc.overlaps, c.hit) << c.distance;
        rc = rockClearance(4000.0f, 100.0f - c.distance, c.margin);
        EXPECT_EQ(rc.overlaps, c.hit) << c.distance;
    }
    RockClearance far = rockClearance(4000.0f, 100.0f + 1000.0f, 0.0f);
    EXPECT_FALSE(far.overlaps);
    // Clearance is a difference of squares, not a distance: 1000000 - 262144 = 737856.
    EXPECT_EQ(far.clearance, 1000 * 1000 - 512 * 512);
}

TEST_F(CollideTest, ClearanceWithNoLiveRockIsMaximal) {
    RockClearance rc = rockClearance(0, 0, 16384);
    EXPECT_FALSE(rc.overlaps);
    // The largest int32_t, so a caller looking for room sees the field as free.
    EXPECT_EQ(rc.clearance, 2147483647);
}

TEST_F(CollideTest, PlayerZeroShotAgainstShipOne) {
    // Unlike the rock limit, the limit here is exclusive: a shot at exactly 128 misses. A hit uses
    // the shot up by setting its life to 0.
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
    // The crash only requests the flash; fadeState shows it after this call.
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
    // The wreck lands in slot 0 although ship 1 crashed, so wreck slots do not follow ship
    // numbers.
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
    // Lives and score already belong to the rebuilt world: the 4000 points are gone and the lives
    // are back at 3.
    EXPECT_EQ(world.lives[0], 3u);
    EXPECT_EQ(world.score[0], 0u);
}

TEST_F(CollideTest, LosingTheLastLifeWhilePeerPlaysLeavesTheShipWhereItDied) {
    peerLink.active = true;
    world.lives[0] = 1;
    world.lives[1] = 3;
    world.rockGroupCount = 7;
    // An odd position and rock group count, which a rebuild would overwrite; finding both
    // unchanged proves none took place.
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
    // Lives are unsigned, so 0 - 1 wraps to the largest value; on the title this must not end a
    // game.
    EXPECT_EQ(world.lives[0], 0xFFFFFFFFu);
    EXPECT_EQ(world.gameMode, MODE_TITLE);
}
