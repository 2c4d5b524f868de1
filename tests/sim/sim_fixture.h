// A clean world for the simulation tests, and small builders for it.
#pragma once
#include <gtest/gtest.h>

#include "core/requests.h"
#include "net/peer.h"
#include "shell/clock.h"
#include "shell/keyboard.h"
#include "sim/modes.h"
#include "sim/pilot.h"
#include "sim/random.h"
#include "core/world.h"

class SimTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedGenerator = randomGenerator;
        resetLayers();
        world.gameMode = MODE_PLAYING;
        world.lives[0] = 3;
        randomSeed(12345);
        // Ship 1 far from everything the tests put near the origin.
        world.ships[1].x = -3000.0f;
        world.ships[1].z = -3000.0f;
    }
    void TearDown() override {
        resetLayers();
        randomGenerator = savedGenerator;
    }
    // Every record the simulation reads or writes, from the layers below up.
    static void resetLayers() {
        resetCoreState();
        resetNetState();
        resetSimState();
    }

    // Puts a rock into slot i, making sure the slot's group is in use.
    static void placeRock(int32_t i, int32_t x, int32_t z, int32_t size, int32_t vx = 0, int32_t vz = 0) {
        uint32_t groups = static_cast<uint32_t>(i / ROCKS_PER_GROUP + 1);
        if (world.rockGroupCount < groups) world.rockGroupCount = groups;
        world.rocks[i] = {x, z, size};
        world.rockVelocity[i] = {vx, vz};
    }

    // Reseeds the generator with the first seed whose next draw satisfies want.
    template <typename Want>
    static void seedWhereNextDraw(Want want) {
        for (uint32_t s = 1;; s++) {
            randomSeed(s);
            uint32_t r = randomNext();
            if (want(r)) {
                randomSeed(s);
                return;
            }
        }
    }

    RandomGenerator savedGenerator{};
};
