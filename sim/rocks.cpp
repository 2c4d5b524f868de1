// The rock field: levels, motion, velocity sharing, splits and scoring.
#include "sim/rocks.h"

#include <cmath>

#include "core/requests.h"
#include "core/clock.h"
#include "sim/debris.h"
#include "sim/modes.h"
#include "sim/random.h"
#include "sim/ship.h"
#include "core/world.h"
#include "net/peer.h"
#include "sound/events.h"

namespace {
constexpr int32_t SPEED_BASE[ROCKS_PER_GROUP] = {5, 8, 11, 12};

// The entry a live rock moves with: a split piece in the lower slot flies
// along the negated entry of the slot split off from it.
const RockVelocity& sharedEntry(int32_t i, bool& negate) {
    int32_t s = world.rocks[i].size;
    negate = false;
    if (s == 4) return world.rockVelocity[i];
    if (s == 2) {
        if ((i & 1) != 0) return world.rockVelocity[i];
        negate = true;
        return world.rockVelocity[i ^ 1];
    }
    if ((i & 2) != 0) return world.rockVelocity[i];
    negate = true;
    return world.rockVelocity[i ^ 2];
}

void normalizeVector(float& vx, float& vz) {
    float length = std::sqrt(vx * vx + vz * vz);
    if (length == 0.0f) return;
    vx = vx / length;
    vz = vz / length;
}

// Moves the piece in slot i out along its own velocity by factor units.
void pushPiece(int32_t i, float factor) {
    float fx = static_cast<float>(rockVelocityX(i));
    float fz = static_cast<float>(rockVelocityZ(i));
    normalizeVector(fx, fz);
    Rock& r = world.rocks[i];
    r.x = static_cast<int32_t>(static_cast<float>(r.x) + fx * factor);
    r.z = static_cast<int32_t>(static_cast<float>(r.z) + fz * factor);
}
}  // namespace

int32_t rockVelocityX(int32_t i) {
    bool negate;
    const RockVelocity& v = sharedEntry(i, negate);
    return negate ? -v.vx : v.vx;
}

int32_t rockVelocityZ(int32_t i) {
    bool negate;
    const RockVelocity& v = sharedEntry(i, negate);
    return negate ? -v.vz : v.vz;
}

void startLevel(uint32_t groups, uint32_t seed) {
    world.liveRockCount = static_cast<int32_t>(groups);
    randomSeed(seed);
    for (Rock& r : world.rocks) r.size = 0;
    int32_t slots = rockSlotsInUse(groups);
    for (int32_t i = 0; i < slots; i++) {
        Rock& r = world.rocks[i];
        r.size = 4;
        r.x = 4096 - static_cast<int32_t>(randomNext() & 0x1FFF);
        r.z = 4096 - static_cast<int32_t>(randomNext() & 0x1FFF);
        int32_t speed = SPEED_BASE[i & 3] + static_cast<int32_t>(randomNext() & 3);
        int32_t direction = static_cast<int32_t>(randomNext());
        world.rockVelocity[i].vx = scaledCos(speed, direction);
        world.rockVelocity[i].vz = scaledSin(speed, direction);
    }
    playSound(SOUND_WARP, 0, FULL_VOLUME);
    if (world.gameMode == MODE_PLAYING) requestFade(FADE_NORMAL, FADE_STEP, FADE_BLACK);
}

namespace {

// The level's start tick is the first tick that moves its rocks: a copy that
// adopts the level from a state packet lays it out and runs the ticks from
// there to its own tick count.
void setUpNextLevel(uint32_t start) {
    // A copy that watches in network play follows the peer's growing levels.
    bool grows = world.gameMode == MODE_PLAYING || (peerLink.active && (world.lives[1] & PEER_IDLE) == 0);
    if (grows) world.rockGroupCount++;
    if (world.rockGroupCount > MAX_ROCK_GROUPS) world.rockGroupCount = MAX_ROCK_GROUPS;
    world.levelStartTick = start;
    startLevel(world.rockGroupCount, start);
}

}  // namespace

void nextLevel() { setUpNextLevel(tickCount); }

void moveRock(int32_t i, int32_t weight) {
    Rock& r = world.rocks[i];
    if (!rockAlive(i, r.size)) return;
    r.x += rockVelocityX(i);
    r.z += rockVelocityZ(i);
    wrapInt(r.x);
    wrapInt(r.z);
    world.liveRockCount += weight;
}

namespace {
// The point of the field a coordinate stands for, folded into [-4096, 4096).
int32_t foldCoordinate(int64_t v) {
    int64_t r = (v + WORLD_HALF) % WORLD_SIZE;
    if (r < 0) r += WORLD_SIZE;
    return static_cast<int32_t>(r - WORLD_HALF);
}
}  // namespace

void advanceRock(int32_t i, int64_t moves) {
    Rock& r = world.rocks[i];
    if (moves == 0 || !rockAlive(i, r.size)) return;
    // Every move adds the same velocity and folds; the sum folded once is the same point.
    r.x = foldCoordinate(static_cast<int64_t>(r.x) + moves * rockVelocityX(i));
    r.z = foldCoordinate(static_cast<int64_t>(r.z) + moves * rockVelocityZ(i));
}

void advanceRockField(int64_t moves) {
    if (moves == 0) return;
    int32_t live = 0;
    for (int32_t i = 0; i < MAX_ROCKS; i++) {
        if (!rockAlive(i, world.rocks[i].size)) continue;
        advanceRock(i, moves);
        live++;
    }
    if (moves > 0) world.liveRockCount = live;
}

void stepRocks() {
    world.liveRockCount = 0;
    for (int32_t i = 0; i < MAX_ROCKS; i++) moveRock(i, 1);
    if (world.liveRockCount == 0) {
        clearDebris();
        resetShips();
        // Inside tick t the new rocks first move in tick t + 1.
        setUpNextLevel(tickCount + 1);
    }
}

void splitRock(int32_t i, int32_t scorer) {
    Rock& r = world.rocks[i];
    float fx = static_cast<float>(r.x);
    float fz = static_cast<float>(r.z);
    playSoundAt(SOUND_EXPLOSION, 0, fx, fz);
    int32_t n = r.size >> 1;
    r.size = n;
    for (int32_t k = 0; k < n + 5; k++) spawnDebris(n, fx, fz);
    if (scorer == 0) addScore(n == 2 ? LARGE_ROCK_POINTS : n == 1 ? MEDIUM_ROCK_POINTS : SMALL_ROCK_POINTS);
    if (n == 0) return;
    int32_t j = n == 2 ? i + 1 : i + 2;
    // Only the piece tree of a group can split; a size taken from a packet in
    // a slot that has no room for a piece within its group keeps no piece.
    if ((j >> 2) != (i >> 2)) return;
    Rock& piece = world.rocks[j];
    piece.x = r.x;
    piece.z = r.z;
    piece.size = r.size;
    float factor = n == 1 ? 128.0f : 256.0f;
    pushPiece(j, factor);
    pushPiece(i, factor);
}

void addScore(uint32_t points) {
    uint32_t old = world.score[0];
    world.score[0] = old + points;
    if (world.score[0] / EXTRA_LIFE_POINTS > old / EXTRA_LIFE_POINTS) {
        playSound(SOUND_EXTRA_LIFE, 0, FULL_VOLUME);
        if (world.lives[0] < MAX_LIVES) world.lives[0]++;
    }
    if (world.gameMode == MODE_PLAYING && world.score[0] > world.highScore) world.highScore = world.score[0];
}
