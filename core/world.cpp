// The world tables, their start state, the rock table's queries, and the
// folding and distance operations shared by every unit.
#include "core/world.h"

#include <cmath>

#include "core/clock.h"
#include "core/controls.h"
#include "core/requests.h"
#include "core/settings.h"

namespace {
// Holds the simulation's one world and the arithmetic of its wrapping field. The rock digest runs
// over rockSlotsInUse and filters through rockAlive, so changing either changes the checksum. The
// folding helpers shift by whole field widths in loops, so values several widths out still come
// back.
constexpr WorldState startWorld() {
    WorldState w{};
    w.gameMode = MODE_TUNE;
    return w;
}
}  // namespace

WorldState world = startWorld();

void resetWorld() { world = startWorld(); }

// Comparing before multiplying keeps a huge group count from overflowing; 5 groups give 20 slots.
int32_t rockSlotsInUse(uint32_t groups) {
    return groups >= MAX_ROCKS / ROCKS_PER_GROUP ? MAX_ROCKS : static_cast<int32_t>(groups) * ROCKS_PER_GROUP;
}

bool rockAlive(int32_t i, int32_t s) {
    if (i < 0 || i >= rockSlotsInUse(world.rockGroupCount)) return false;
    if (s <= 0) return false;
    if ((i & 3) == 0) return s <= 4;
    return s <= 2;
}

uint32_t rockChecksum() {
    uint32_t sum = 0;
    uint32_t slots = static_cast<uint32_t>(rockSlotsInUse(world.rockGroupCount));
    for (uint32_t n = 0; n < slots; n++) {
        const Rock& r = world.rocks[n];
        if (!rockAlive(static_cast<int32_t>(n), r.size)) continue;
        const RockVelocity& v = world.rockVelocity[n];
        uint32_t term = static_cast<uint32_t>(r.x) + static_cast<uint32_t>(r.z) + static_cast<uint32_t>(v.vz) +
                        static_cast<uint32_t>(v.vx) + static_cast<uint32_t>(r.size);
        // The shift repeats every 16 slots: slot 17 shifts by 1.
        sum += term << (n & 15);
    }
    return sum;
}

void resetCoreState() {
    resetWorld();
    resetClock();
    // resetClock leaves the tick counters alone, so they are cleared here.
    tickCount = ticksDue = 0;
    ticksBehind = frameRateEstimate = 0;
    keyboardControls = keyLayout = 0;
    flownControls[0] = flownControls[1] = 0;
    fadeRequestCount = 0;
    titleRequest = TitleRequest{};
    settings = DEFAULT_SETTINGS;
    gamePaused = false;
    playerNotice = NOTICE_NONE;
    playerNoticeEnd = 0;
}

void wrapCoord(float& v) {
    while (v >= 4096.0f) v -= 8192.0f;
    while (v < -4096.0f) v += 8192.0f;
}

void wrapInt(int32_t& v) {
    while (v >= WORLD_HALF) v -= WORLD_SIZE;
    while (v < -WORLD_HALF) v += WORLD_SIZE;
}

// The result may be negative: 5000 becomes -3192, right once squared but not as a distance.
void wrapAbs(float& d) {
    if (d < 0.0f) d = -d;
    while (d >= 4096.0f) d -= 8192.0f;
}

// Changes the caller's px and pz, which may end outside the folded range: px 4000 against rx -4000
// becomes -4192, giving dx -192.
float wrappedDistance(float& px, float& pz, float rx, float rz) {
    float dx = px - rx;
    while (dx > 4096.0f) {
        px -= 8192.0f;
        dx = px - rx;
    }
    while (dx < -4096.0f) {
        px += 8192.0f;
        dx = px - rx;
    }
    float dz = pz - rz;
    while (dz > 4096.0f) {
        pz -= 8192.0f;
        dz = pz - rz;
    }
    while (dz < -4096.0f) {
        pz += 8192.0f;
        dz = pz - rz;
    }
    return std::sqrt(dx * dx + dz * dz);
}
