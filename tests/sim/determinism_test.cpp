// The attract world run twice from the same start must come out byte for byte
// the same: the simulation depends on nothing but ticks and the generator.
#include <cstring>

#include "shell/frame.h"
#include "sim/rocks.h"
#include "sim_fixture.h"

namespace {
struct Snapshot {
    WorldState world;
    PilotState pilot;
    RandomGenerator generator;
    uint32_t fireLatch;
};

void runAttract(uint32_t ticks, Snapshot& out) {
    resetWorld();
    pilotState = {};
    tickCount = 0;
    randomSeed(2024);
    startGame();
    for (uint32_t t = 0; t < ticks; t++) {
        stepWorld();
        tickCount++;
    }
    std::memset(&out, 0, sizeof out);
    out.world = world;
    out.pilot = pilotState;
    out.generator = randomGenerator;
}
}  // namespace

using DeterminismTest = SimTest;

TEST_F(DeterminismTest, AttractWorldRunsIdenticallyTwice) {
    static Snapshot first, second;
    runAttract(20000, first);
    runAttract(20000, second);
    EXPECT_EQ(std::memcmp(&first.world, &second.world, sizeof(WorldState)), 0);
    EXPECT_EQ(std::memcmp(&first.pilot, &second.pilot, sizeof(PilotState)), 0);
    EXPECT_EQ(std::memcmp(&first.generator, &second.generator, sizeof(RandomGenerator)), 0);
    // The attract world really was played: pieces split, lives counted down.
    EXPECT_NE(first.world.lives[0], 3u);
    EXPECT_EQ(first.world.rockGroupCount, 16u);
}
