// The worlds the frame benchmarks draw: the attract world, a full field and a
// full field crowded into the view, each flown for ten seconds from its start.
#pragma once
#include <cstdint>

#include "content/assets.h"
#include "content/rockshapes.h"
#include "render/camera.h"
#include "render/coverage.h"
#include "render/framebuffer.h"
#include "shell/clock.h"
#include "shell/frame.h"
#include "sim/modes.h"
#include "sim/pilot.h"
#include "sim/random.h"
#include "sim/rocks.h"
#include "core/world.h"
#include "tests/support/test_frame.h"

namespace benchscenes {

constexpr uint32_t SETTLE_TICKS = 640;  // ten seconds of flight into the level

inline uint8_t benchPixels[MAX_VIEW_WIDTH * MAX_VIEW_HEIGHT];

inline void startUpOnce() {
    static bool done = false;
    if (done) {
        return;
    }
    decodeTextures();
    randomWarmUp();
    generateRockShapes();
    done = true;
}

inline void useView(int32_t width, int32_t height) {
    pointFrameAt(benchPixels, width, height);
    resetCoverageMask();
}

// One tick of the world, with the clock's counts as the game keeps them.
inline void flyOneTick() {
    stepWorld();
    tickCount++;
    ticksDue = tickCount;
}

// The attract world (16 groups) or, with groups > 0, a level of that many
// groups, flown by the computer pilot for SETTLE_TICKS from the start.
inline void setUpWorld(uint32_t groups) {
    resetWorld();
    pilotState = {};
    resetClock();
    tickCount = 0;
    ticksDue = 0;
    startGame();
    if (groups != 0) {
        world.rockGroupCount = groups;
        world.levelStartTick = tickCount;
        startLevel(groups, tickCount);
    }
    for (uint32_t i = 0; i < SETTLE_TICKS; i++) flyOneTick();
}

// The field broken into 124 medium and small pieces, all moved into ship 0's
// view, nearest 600 units ahead: more rocks than the vertex pool can hold.
inline void crowdIntoView() {
    for (int32_t slot = 0; slot < ROCKS_PER_GROUP * MAX_ROCK_GROUPS; slot++) {
        world.rocks[slot].size = (slot & 1) == 0 ? 2 : 1;
    }
    const Ship& viewer = world.ships[0];
    float angle = angleRadians(viewer.heading);
    float aheadX = -static_cast<float>(worldSin(angle));
    float aheadZ = static_cast<float>(worldCos(angle));
    int32_t placed = 0;
    for (int32_t slot = 0; slot < MAX_ROCKS; slot++) {
        if (!rockAlive(slot, world.rocks[slot].size)) {
            continue;
        }
        float along = 600.0f + 200.0f * static_cast<float>(placed / 10);
        float across = (static_cast<float>(placed % 10) - 4.5f) * 0.18f * along;
        float x = viewer.x + aheadX * along + aheadZ * across;
        float z = viewer.z + aheadZ * along - aheadX * across;
        wrapCoord(x);
        wrapCoord(z);
        world.rocks[slot].x = static_cast<int32_t>(x);
        world.rocks[slot].z = static_cast<int32_t>(z);
        placed++;
    }
}

// The scenes by number: 0 the attract world, 1 a full field of
// MAX_ROCK_GROUPS groups, 2 that field crowded into the view.
inline void setUpScene(int32_t scene) {
    startUpOnce();
    setUpWorld(scene == 0 ? 0 : MAX_ROCK_GROUPS);
    if (scene == 2) crowdIntoView();
}

// Steps 5 to 8 of a frame, then the mask reset that presentation does.
inline void drawFrame() {
    buildScene();
    drawScene();
    resetCoverageMask();
}

}  // namespace benchscenes
