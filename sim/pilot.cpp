// The computer pilot: a random steering pattern, and a shot whenever a new
// target lies on the path a shot fired now would take.
#include "sim/pilot.h"

#include "core/controls.h"
#include "sim/random.h"
#include "sim/rocks.h"
#include "sim/ship.h"
#include "core/world.h"

PilotState pilotState;

namespace {
constexpr int32_t MAX_LOOK_AHEAD = 256;
constexpr int32_t OTHER_SHIP_TARGET = 1000;
constexpr float SHIP_TARGET_RADIUS_SQUARED = 16384.0f;
constexpr uint8_t PATTERNS[4] = {0, TURN_RIGHT, TURN_LEFT, THRUST};

// Whether a point moving from (px, pz) by (sx, sz) per step comes within the
// squared radius r2 of a target moving from (tx, tz) by (tsx, tsz), within n steps.
bool pathMeets(float px, float pz, float sx, float sz, float tx, float tz, float tsx, float tsz, float r2,
               int32_t n) {
    for (int32_t k = 0; k < n; k++) {
        float dx = px - tx;
        float dz = pz - tz;
        if (dx * dx + dz * dz < r2) return true;
        px += sx;
        pz += sz;
        tx += tsx;
        tz += tsz;
    }
    return false;
}
}  // namespace

int32_t pilotLookAhead(int32_t player, int32_t length) {
    if (length > MAX_LOOK_AHEAD) length = MAX_LOOK_AHEAD;
    int32_t n = length / 2;
    if (n <= 0) return -1;
    const Ship& s = world.ships[player];
    // Two ticks of the shot the ship would fire now.
    float sx, sz;
    shotVelocity(s, sx, sz);
    sx = 2.0f * sx;
    sz = 2.0f * sz;
    for (int32_t i = 0; i < MAX_ROCKS; i++) {
        const Rock& r = world.rocks[i];
        if (!rockAlive(i, r.size)) continue;
        float rx = static_cast<float>(r.x);
        float rz = static_cast<float>(r.z);
        wrappedDistance(rx, rz, s.x, s.z);
        float radius = static_cast<float>(ROCK_RADIUS_PER_SIZE * r.size);
        float rsx = 2.0f * static_cast<float>(rockVelocityX(i));
        float rsz = 2.0f * static_cast<float>(rockVelocityZ(i));
        if (pathMeets(s.x, s.z, sx, sz, rx, rz, rsx, rsz, radius * radius, n)) return i;
    }
    int32_t j = 1 - player;
    const Ship& other = world.ships[j];
    float ox = other.x;
    float oz = other.z;
    wrappedDistance(ox, oz, s.x, s.z);
    if (pathMeets(s.x, s.z, sx, sz, ox, oz, 2.0f * other.vx, 2.0f * other.vz, SHIP_TARGET_RADIUS_SQUARED, n)) {
        return OTHER_SHIP_TARGET + j;
    }
    return -1;
}

ControlBits pilotControls(int32_t player, int32_t handicap) {
    PilotState& p = pilotState;
    p.holdCounter--;
    if (p.holdCounter < 0) {
        p.holdCounter = static_cast<int32_t>(randomNext() & 63) + 32;
        p.pattern = PATTERNS[randomNext() & 3];
    }
    int32_t length = 16 * (static_cast<int32_t>(world.rockGroupCount) + 8) - 64 * handicap;
    int32_t target = pilotLookAhead(player, length);
    if (target == -1) return p.pattern;
    int32_t key = target >= OTHER_SHIP_TARGET ? target * 256 : target * 256 + world.rocks[target].size;
    if (key == p.lastTargetKey) return p.pattern;
    p.lastTargetKey = key;
    return static_cast<uint8_t>(p.pattern | FIRE);
}

void pilotTick(int32_t player, int32_t handicap) {
    world.ships[player].controls = pilotControls(player, handicap);
    stepShip(player);
}
