// The computer pilot's look-ahead and its once-per-target firing.
#include "sim/pilot.h"
#include "sim/rocks.h"
#include "sim/ship.h"
#include "sim_fixture.h"

using PilotTest = SimTest;

// A large rock is hit at less than 512 units. At 400 it is already in reach at the first step,
// before the shot has moved, so heading plays no part.
TEST_F(PilotTest, RockFourHundredAwayIsFoundAtOnceWhateverTheHeading) {
    placeRock(0, 0, 400, 4, 5, 0);
    for (uint32_t h = 0; h < 65536; h += 4096) {
        world.ships[0].heading = static_cast<Angle16>(h);
        EXPECT_EQ(pilotLookAhead(0, 2), 0) << h;
    }
}

TEST_F(PilotTest, FiresOncePerTargetAndAgainWhenItsSizeChanges) {
    placeRock(0, 0, 400, 4, 5, 0);
    // The placeholder's entry (0, 5) gives the split its direction, (0, 1), so slot 0 moves from
    // 400 to 400 - 256 = 144.
    placeRock(1, 0, 0, 4, 0, 5);
    EXPECT_NE(pilotControls(0, 0) & FIRE, 0);
    for (int32_t t = 0; t < 5; t++) EXPECT_EQ(pilotControls(0, 0) & FIRE, 0);
    // The medium piece left in slot 0 is pushed 256 towards the ship.
    splitRock(0, 1);
    ASSERT_EQ(world.rocks[0].z, 144);
    // The slot is the same, but its size is now 2 instead of 4, which counts as a new target.
    EXPECT_NE(pilotControls(0, 0) & FIRE, 0);
    EXPECT_EQ(pilotControls(0, 0) & FIRE, 0);
}

TEST_F(PilotTest, LookAheadLengthAndSteps) {
    // Ship moving back at 12 per tick: a shot gains 4 per tick, 8 per step.
    struct Case { uint32_t groups; int32_t handicap, steps; } cases[] = {{16, 1, 128}, {4, 0, 96}, {8, 0, 128}};
    for (const Case& c : cases) {
        for (int32_t extra = 0; extra < 2; extra++) {
            resetWorld();
            // The remembered target would otherwise suppress the shot, since each case uses slot 0
            // and size 4 again.
            pilotState = {};
            world.ships[0].vz = -12.0f;
            world.ships[1].x = -3000.0f;
            // The last step has gained 8 * (steps - 1), leaving 511, a hit, or 512, a miss. For
            // 128 steps the rock stands at 1527 or 1528.
            placeRock(0, 0, 8 * (c.steps - 1) + 511 + extra, 4);
            world.rockGroupCount = c.groups;
            bool fired = (pilotControls(0, c.handicap) & FIRE) != 0;
            EXPECT_EQ(fired, extra == 0) << c.groups << " " << c.handicap;
        }
    }
}

// The other ship is hit at less than 128 units and reported as 1001; -1 means no target. The
// argument 64 counts ticks, two per step, so the last of 32 steps has gained 248.
TEST_F(PilotTest, NoGroupsAndHandicapLooksThirtyTwoStepsForTheOtherShip) {
    world.ships[0].vz = -12.0f;
    struct Case { float z; bool found; } cases[] = {{8 * 31 + 127, true}, {8 * 31 + 128, false}};
    for (const Case& c : cases) {
        pilotState = {};
        world.ships[1] = {0.0f, c.z, 0, 0, 1, 0, 0};
        EXPECT_EQ(pilotLookAhead(0, 64), c.found ? 1001 : -1);
        EXPECT_EQ((pilotControls(0, 1) & FIRE) != 0, c.found);
    }
    EXPECT_EQ(pilotLookAhead(0, 1), -1);
    EXPECT_EQ(pilotLookAhead(0, -5), -1);
}

TEST_F(PilotTest, RockAcrossTheEdgeIsFound) {
    world.ships[0].z = 4000.0f;
    // A plain difference would be 8000, far beyond the 1024 units a shot covers in 64 ticks.
    placeRock(0, 0, -4000, 1, 0, 0);  // 192 units ahead across the edge
    EXPECT_EQ(pilotLookAhead(0, 64), 0);
}

TEST_F(PilotTest, LowestRockSlotWinsOverLaterSlotsAndTheShip) {
    placeRock(4, 0, 300, 4, 1, 0);
    placeRock(8, 0, 100, 4, 1, 0);
    world.ships[1] = {0.0f, 50.0f, 0, 0, 1, 0, 0};
    // All three are in reach at the first step, so slot order decides and the nearer rock and ship
    // lose.
    EXPECT_EQ(pilotLookAhead(0, 64), 4);
}

TEST_F(PilotTest, PatternIsHeldAndSharedBetweenShips) {
    uint8_t first = pilotControls(0, 0);
    int32_t hold = pilotState.holdCounter;
    EXPECT_GE(hold, 32);
    EXPECT_LE(hold, 95);
    // Ship 1 gets the pattern drawn for ship 0 and uses up one tick of the shared hold.
    EXPECT_EQ(pilotControls(1, 1), first);
    EXPECT_EQ(pilotState.holdCounter, hold - 1);
}

TEST_F(PilotTest, PilotTickStepsTheShipWithItsControls) {
    // The shot gains 32 per step, so this rock comes within 512 after three steps, at about 504.
    placeRock(0, 0, 600, 4, 5, 0);
    world.ships[1] = {0.0f, 3000.0f, 0, 0, 1, 0, 0};
    pilotTick(0, 0);
    EXPECT_NE(world.ships[0].controls & FIRE, 0);
    EXPECT_EQ(world.bullets[0].life, 255);
    EXPECT_EQ(world.lives[0], 3u);
    // A new target in the very next call asks for FIRE again, but the key
    // was not released in between: no second shot.
    world.rocks[0].size = 2;
    pilotTick(0, 0);
    EXPECT_NE(world.ships[0].controls & FIRE, 0);
    EXPECT_EQ(world.bullets[1].life, 0);
}
