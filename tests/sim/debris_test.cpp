// Debris particles and wrecks.
#include <cstdlib>
#include <cstring>

#include "sim/debris.h"
#include "sim_fixture.h"

using DebrisTest = SimTest;

// Position moves by the old velocity, then gravity takes 0.1, then a particle below ground and
// still falling has its velocity negated. Step one lands exactly on 0, which is not below, so
// nothing flips; step two gives y = -0.6 and -0.6 - 0.1 = -0.7, flipped to 0.7. The height is not
// clamped to the ground.
TEST_F(DebrisTest, ParticleBouncesOnlyWhenBelowGroundAndFalling) {
    world.debris[0] = {0, 0.5f, 0, 0, -0.5f, 0, 10};
    stepDebris();
    EXPECT_EQ(world.debris[0].y, 0.0f);
    EXPECT_EQ(world.debris[0].vy, -0.5f - 0.1f);
    stepDebris();
    EXPECT_FLOAT_EQ(world.debris[0].y, -0.6f);
    EXPECT_FLOAT_EQ(world.debris[0].vy, 0.7f);
    EXPECT_EQ(world.debris[0].life, 8);
}

TEST_F(DebrisTest, ParticlesStartOnTheBowlAndFlyOutwards) {
    for (int32_t k = 0; k < 3; k++) {
        clearDebris();
        // Largest offset per axis: 127, 255 and 511 for k = 0, 1, 2. At k = 0 the corner (127,
        // 127) starts at height 32258 >> 7 = 252.
        int32_t m = (1 << (k + 7)) - 1;
        for (int32_t n = 0; n < MAX_DEBRIS; n++) spawnDebris(k, 1000.0f, -1000.0f);
        for (const Debris& d : world.debris) {
            ASSERT_EQ(d.life, DEBRIS_LIFE);
            int32_t a = static_cast<int32_t>(d.x - 1000.0f), b = static_cast<int32_t>(d.z + 1000.0f);
            EXPECT_LE(std::abs(a), m);
            EXPECT_LE(std::abs(b), m);
            EXPECT_EQ(d.y, static_cast<float>((a * a + b * b) >> (k + 7)));
            // A zero velocity has no sign to compare, so it passes for either side.
            EXPECT_TRUE(d.vx == 0.0f || (d.vx < 0.0f) == (a < 0));
            EXPECT_TRUE(d.vz == 0.0f || (d.vz < 0.0f) == (b < 0));
            EXPECT_GE(d.vy, 3.0f);
            EXPECT_LE(d.vy, 6.0f);
        }
    }
}

TEST_F(DebrisTest, FullTableChangesNothingNotEvenTheGenerator) {
    // Any nonzero life marks a slot as taken.
    for (Debris& d : world.debris) d = {1, 2, 3, 4, 5, 6, 7};
    Debris before[MAX_DEBRIS];
    std::memcpy(before, world.debris, sizeof before);
    RandomGenerator generator = randomGenerator;
    spawnDebris(2, 0, 0);
    EXPECT_EQ(std::memcmp(before, world.debris, sizeof before), 0);
    // A spawn that finds no slot must draw no random numbers, or every later draw would shift.
    EXPECT_EQ(std::memcmp(&generator, &randomGenerator, sizeof generator), 0);
}

TEST_F(DebrisTest, NewParticleTakesLowestFreeSlot) {
    for (Debris& d : world.debris) d.life = 3;
    world.debris[40].life = 0;
    world.debris[200].life = 0;
    spawnDebris(0, 0, 0);
    EXPECT_EQ(world.debris[40].life, DEBRIS_LIFE);
    EXPECT_EQ(world.debris[200].life, 0);
}

TEST_F(DebrisTest, ExplosionMakesWreckSnapshotAndEightParticles) {
    world.ships[1] = {10.0f, 20.0f, 1.0f, 2.0f, 0.5f, 999, FIRE};
    // With slot 0 busy the explosion falls to wreck 1, whose ship copy sits at the same index past
    // WRECK_SHIP_BASE.
    world.wrecks[0].countdown = 5;
    explodeShip(1);
    EXPECT_EQ(world.wrecks[1].countdown, WRECK_TICKS);
    EXPECT_EQ(std::memcmp(&world.ships[WRECK_SHIP_BASE + 1], &world.ships[1], sizeof(Ship)), 0);
    int32_t n = 0;
    for (const Debris& d : world.debris) n += d.life != 0 ? 1 : 0;
    EXPECT_EQ(n, 8);
}

TEST_F(DebrisTest, ExplosionWithAllWrecksBusyMakesNothing) {
    for (Wreck& w : world.wrecks) w.countdown = 3;
    explodeShip(0);
    // Without a free wreck the particles are skipped too.
    for (const Debris& d : world.debris) EXPECT_EQ(d.life, 0);
    for (const Wreck& w : world.wrecks) EXPECT_EQ(w.countdown, 3);
}

TEST_F(DebrisTest, WreckMadeInTickTReachesZeroAtEndOfTickTPlus62) {
    explodeShip(0);  // during tick t
    // 62 calls leave 1, so the countdown starts at 63.
    for (int32_t t = 0; t <= 61; t++) stepWrecks();  // ends of ticks t .. t + 61
    EXPECT_EQ(world.wrecks[0].countdown, 1);
    stepWrecks();  // end of tick t + 62
    EXPECT_EQ(world.wrecks[0].countdown, 0);
    // A finished countdown stays at zero instead of wrapping or going negative.
    stepWrecks();
    EXPECT_EQ(world.wrecks[0].countdown, 0);
}
