// Ship flight, the fire and hyperspace latches, jumps, and respawn safety.
#include <cmath>

#include "render/framebuffer.h"
#include "sim/collide.h"
#include "sim/debris.h"
#include "sim/rocks.h"
#include "sim/ship.h"
#include "sim_fixture.h"
#include "sound/events.h"
#include "sound/mixer.h"

namespace {
// Each player owns eight consecutive bullet slots: 0 to 7 for player 0 and 8 to 15 for player 1.
int32_t liveShots(int32_t player) {
    int32_t n = 0;
    for (int32_t j = 8 * player; j < 8 * player + 8; j++) n += world.bullets[j].life != 0 ? 1 : 0;
    return n;
}
}  // namespace

using ShipTest = SimTest;

TEST_F(ShipTest, HoldingFireLaunchesOneShotPerPress) {
    loadSoundSamples();
    // A silent channel here means that a position at the sample's start comes from this test's
    // shot.
    soundChannels[2] = {};
    world.ships[0].controls = FIRE;
    for (int32_t t = 0; t < 20; t++) stepShip(0);
    EXPECT_EQ(liveShots(0), 1);
    EXPECT_EQ(soundChannels[2].position, soundSamples[SOUND_SHOT].start);
    world.ships[0].controls = 0;
    // One step with the key up clears the latch; without it the next press would count as the same
    // one.
    stepShip(0);
    world.ships[0].controls = FIRE;
    stepShip(0);
    // A second step with the key held again must not add a third shot.
    stepShip(0);
    EXPECT_EQ(liveShots(0), 2);
}

TEST_F(ShipTest, FireWithAllEightShotsInFlightLaunchesNothingAndUsesThePress) {
    loadSoundSamples();
    soundChannels[2] = {};
    // All of player 0's slots are taken, and slot 8 next to them belongs to player 1, so a search
    // running too far would show there.
    for (int32_t j = 0; j < 8; j++) world.bullets[j] = {0, 0, 0, 0, 10};
    world.ships[0].controls = FIRE;
    stepShip(0);
    EXPECT_EQ(world.bullets[8].life, 0);
    EXPECT_EQ(soundChannels[2].position, nullptr);
    // Bit 0 of the latch is ship 0's. It is set though no shot left, so the press is spent.
    EXPECT_NE(world.fireLatch & 1u, 0u);
    world.bullets[3].life = 0;
    stepShip(0);  // still held: no shot into the freed slot
    EXPECT_EQ(world.bullets[3].life, 0);
}

TEST_F(ShipTest, ThrustOneTickFromRestAtHeadingZero) {
    world.ships[0].controls = THRUST;
    stepShip(0);
    const Ship& s = world.ships[0];
    // Thrust adds 0.3 to the velocity, the ship moves by it, and only then does drag multiply it
    // by 0.995. With drag before the move, z would be 0.2985.
    EXPECT_EQ(s.z, 0.3f);
    EXPECT_EQ(s.x, 0.0f);
    EXPECT_EQ(s.vz, 0.3f * 0.995f);
    EXPECT_FLOAT_EQ(s.vz, 0.2985f);
    EXPECT_EQ(world.shipTravelZ, 0.3f);
}

TEST_F(ShipTest, ShotLeavesWithShipVelocityPlusSixteenAlongHeading) {
    // A full turn is 65536, so 16384 is a quarter turn, which points along -x.
    world.ships[0].heading = 16384;
    world.ships[0].controls = FIRE;
    stepShip(0);
    const Bullet& b = world.bullets[0];
    EXPECT_EQ(b.life, 255);
    // The tolerance allows for rounding in the sine and cosine of the heading.
    EXPECT_NEAR(b.vx, -16.0f, 1e-4f);
    EXPECT_NEAR(b.vz, 0.0f, 1e-4f);
    EXPECT_EQ(b.x, 0.0f);  // from the position before the move
}

// A turn is 384 per tick and wraps in 16 bits: 0 - 384 gives 65536 - 384 = 65152. Both keys
// together cancel out, and the number keys do not steer.
TEST_F(ShipTest, TurnBits) {
    struct Case { uint8_t controls; Angle16 start, end; } cases[] = {
        {TURN_LEFT, 0, 384}, {TURN_RIGHT, 0, 65152}, {TURN_LEFT | TURN_RIGHT, 1000, 1000}, {KEY_ONE | KEY_TWO, 5, 5}};
    for (const Case& c : cases) {
        world.ships[0] = {};
        world.ships[0].heading = c.start;
        world.ships[0].controls = c.controls;
        stepShip(0);
        EXPECT_EQ(world.ships[0].heading, c.end) << int(c.controls);
        EXPECT_EQ(world.ships[0].vx, 0.0f);
        EXPECT_EQ(world.ships[0].vz, 0.0f);
    }
}

TEST_F(ShipTest, JumpAtFullChargeSucceedsOncePerPress) {
    placeRock(0, 2000, 2000, 4);
    world.ships[0].hyperCharge = 1.0f;
    world.ships[0].vx = 5.0f;
    world.ships[0].controls = HYPERSPACE;
    stepShip(0);
    // A jump costs 0.3 of the charge.
    EXPECT_FLOAT_EQ(world.ships[0].hyperCharge, 0.7f);
    EXPECT_EQ(world.lives[0], 3u);
    // Starting from a non-zero level makes the drop to black visible.
    fadeState.level = 0x800000;
    applyFadeRequests();
    EXPECT_EQ(fadeState.level, 0);  // black, fading in
    float x = world.ships[0].x, z = world.ships[0].z;
    // The landing point must be more than the square root of 540672, about 735 units, from the
    // rock; both sides are squared to avoid a root.
    EXPECT_GT(wrappedDistance(x, z, 2000.0f, 2000.0f) * wrappedDistance(x, z, 2000.0f, 2000.0f),
              512.0f * 512.0f + 512.0f * 512.0f + 16384.0f);
    EXPECT_EQ(world.ships[0].vx, 0.0f);
    for (int32_t t = 0; t < 50; t++) stepShip(0);  // held: no second attempt
    // Charge returns at 0.001 per tick: 0.7 + 50 * 0.001 = 0.75. Another jump would have taken 0.3
    // off.
    EXPECT_NEAR(world.ships[0].hyperCharge, 0.75f, 1e-5f);
}

TEST_F(ShipTest, FailedJumpPutsShipIntoRockAndItDiesTheSameTick) {
    placeRock(0, 1000, 1000, 4, 3, 4);
    placeRock(1, 0, 0, 4);  // placeholder, not alive
    // Charging comes before the draw in the same step, so the jump is tried with 0.001 and not
    // with 0.
    world.ships[0].hyperCharge = 0.0f;
    world.ships[0].controls = HYPERSPACE;
    // charge 0.001 gives threshold 0.255: only a draw of 0 jumps.
    seedWhereNextDraw([](uint32_t r) { return (r & 0xFF) != 0; });
    stepShip(0);
    // The ship as it died is read from its wreck slot, the first of those starting at
    // WRECK_SHIP_BASE.
    const Ship& wreck = world.ships[WRECK_SHIP_BASE];
    ASSERT_EQ(world.wrecks[0].countdown, WRECK_TICKS);
    float dx = std::fabs(wreck.x - 1000.0f), dz = std::fabs(wreck.z - 1000.0f);
    // The ship is set 480 from the rock's centre along one axis, inside the 512 at which a large
    // rock is hit, so the collision check of this step kills it.
    EXPECT_EQ(dx + dz, 480.0f);
    EXPECT_TRUE(dx == 0.0f || dz == 0.0f);
    EXPECT_EQ(wreck.vx, 0.0f);
    EXPECT_EQ(world.rocks[0].size, 2);
    // The crash splits the rock and scores like a shot at a large one.
    EXPECT_EQ(world.score[0], 100u);
    EXPECT_EQ(world.lives[0], 2u);
    EXPECT_FLOAT_EQ(wreck.hyperCharge, 0.001f);  // a failed jump costs no charge
}

// With no rock to land in, the failed jump only clears the velocity. It does so before the move,
// since x and z stay exactly the same, and no life is lost.
TEST_F(ShipTest, FailedJumpWithNoLiveRockStopsTheShipWhereItIs) {
    world.ships[0] = {100.0f, 200.0f, 3.0f, 4.0f, 0.0f, 0, HYPERSPACE};
    seedWhereNextDraw([](uint32_t r) { return (r & 0xFF) != 0; });
    stepShip(0);
    EXPECT_EQ(world.ships[0].x, 100.0f);
    EXPECT_EQ(world.ships[0].z, 200.0f);
    EXPECT_EQ(world.ships[0].vx, 0.0f);
    EXPECT_EQ(world.ships[0].vz, 0.0f);
    EXPECT_EQ(world.lives[0], 3u);
}

TEST_F(ShipTest, PeerShipInNetworkPlayOnlyFlies) {
    peerLink.active = true;
    placeRock(0, 0, 0, 4);
    world.ships[1] = {};
    world.ships[1].controls = FIRE | HYPERSPACE | THRUST;
    // The linked copy decides the peer's shots, jumps and hits; here its thrust alone takes
    // effect, to keep the ship moving.
    stepShip(1);
    EXPECT_EQ(liveShots(1), 0);
    EXPECT_EQ(world.hyperLatch, 0u);
    EXPECT_EQ(world.rocks[0].size, 4);  // inside the rock, but not judged here
    EXPECT_EQ(world.ships[1].z, 0.3f);
    EXPECT_EQ(world.shipTravelZ, 0.0f);  // only ship 0's travel is summed
}

TEST_F(ShipTest, RespawnIsClearOfRocksOtherShipAndItsShots) {
    world.rockGroupCount = 16;
    startLevel(16, 99);
    world.rockGroupCount = 16;
    world.ships[1] = {700.0f, -300.0f, 0, 0, 1, 0, 0};
    // Player 1's eight shots stand in a row from x = -2000 to 1500, 500 apart.
    for (int32_t j = 8; j < 16; j++) world.bullets[j] = {-2000.0f + 500.0f * (j - 8), 1500.0f, 1, 0, 100};
    world.bullets[0] = {0, 0, 0, 0, 100};  // own shot: not considered
    // The place is random, so one seed could pass by luck; 200 seeds give the rules many chances
    // to fail.
    for (uint32_t seed = 0; seed < 200; seed++) {
        randomSeed(seed * 7919u);
        respawnShip(0, RESPAWN_DISTANCE);
        const Ship& s = world.ships[0];
        RockClearance rc = rockClearance(s.x, s.z, SHIP_RADIUS_SQUARED);
        ASSERT_FALSE(rc.overlaps);
        // The clearance is a squared distance, so it is compared with 1024 squared.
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

TEST_F(ShipTest, RespawnAtAnImpossibleDistanceStillEndsClearOfRocks) {
    startLevel(31, 5);
    world.rockGroupCount = 31;
    // 1 << 20 is far more than the 8192-wide field allows. The search has to end without meeting
    // the distance, yet still may not overlap a rock.
    respawnShip(0, 1 << 20);
    RockClearance rc = rockClearance(world.ships[0].x, world.ships[0].z, SHIP_RADIUS_SQUARED);
    EXPECT_FALSE(rc.overlaps);
}

TEST_F(ShipTest, ResetShipsClearsShotsAndWrecksAndPlacesBothShips) {
    // Slots 0 and 15 are the outer ends of the two players' ranges.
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
    // The distance is taken from ship 0's position cut to whole units, so its fraction plays no
    // part in the limit.
    EXPECT_GT(wrappedDistance(x, z, std::trunc(world.ships[0].x), std::trunc(world.ships[0].z)), 1024.0f);
}

TEST_F(ShipTest, ResetShipsInNetworkPlayLeavesThePeersShip) {
    peerLink.active = true;
    // Distinct values in every field, with FIRE held, let a reset show: a local ship 1 would get a
    // new place and cleared controls.
    world.ships[1] = {1.0f, 2.0f, 3.0f, 4.0f, 0.5f, 7, FIRE};
    resetShips();
    EXPECT_EQ(world.ships[1].x, 1.0f);
    EXPECT_EQ(world.ships[1].controls, FIRE);
}
