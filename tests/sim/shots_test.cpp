// Shot motion: unfolded moves, the last tick of a life, and whose shots break rocks.
#include "sim/collide.h"
#include "sim/shots.h"
#include "sim_fixture.h"

using ShotsTest = SimTest;

TEST_F(ShotsTest, ShotsMoveUnfoldedAndBreakRocksForTheirOwner) {
    // The shot moves from 3800 to 3900 and stops 100 units short of the rock's centre, near enough
    // to break a rock of size 1.
    placeRock(0, 4000, 0, 1, 1, 0);
    world.bullets[8] = {3800.0f, 0.0f, 100.0f, 0.0f, 5};
    world.bullets[1] = {-4000.0f, 2000.0f, -100.0f, 0.0f, 1};
    stepBullets();
    EXPECT_EQ(world.bullets[8].x, 3900.0f);
    EXPECT_EQ(world.bullets[8].life, 0);
    EXPECT_EQ(world.rocks[0].size, 0);
    EXPECT_EQ(world.score[0], 0u);  // player 1's hit
    // The field's edge is at -4096. A folded position would read 4092, so -4100 shows that the
    // step leaves the shot unfolded.
    EXPECT_EQ(world.bullets[1].x, -4100.0f);
}

TEST_F(ShotsTest, ShotWhoseLifeRunsOutIsStillTested) {
    placeRock(0, 0, 0, 4, 1, 0);
    world.bullets[0] = {600.0f, 0.0f, -100.0f, 0.0f, 1};
    stepBullet(0);
    EXPECT_EQ(world.rocks[0].size, 2);
    EXPECT_EQ(world.score[0], 100u);
}

TEST_F(ShotsTest, PeerShotsInNetworkPlayNeverBreakRocksButHitShipZero) {
    peerLink.active = true;
    placeRock(0, 0, 0, 4, 1, 0);
    world.bullets[8] = {0.0f, 0.0f, 1.0f, 0.0f, 5};
    stepBullets();
    EXPECT_EQ(world.rocks[0].size, 4);
    EXPECT_EQ(world.bullets[8].life, 4);
    // With the rock gone, only the shot, now at x = 1 on top of the ship, can take the life.
    world.rocks[0].size = 0;
    world.ships[0].x = 1.0f;
    world.ships[0].z = 0.0f;
    collideShip(0);
    EXPECT_EQ(world.lives[0], 2u);
    EXPECT_EQ(world.bullets[8].life, 0);
}
