// Collisions of shots, ships and rocks; deaths, respawns and shot motion.
#include "sim/collide.h"

#include "core/requests.h"
#include "sim/debris.h"
#include "sim/modes.h"
#include "sim/random.h"
#include "sim/rocks.h"
#include "core/world.h"
#include "net/peer.h"

namespace {
// respawnShip's search is bounded. Every try draws heading, x and z, in that
// order. Up to RESPAWN_TRIES_PER_PASS tries are made at the asked distance d,
// then as many at d / 2, then as many at distance 0 (only "not overlapping a
// rock" still matters). If all of them fail, the ship takes the candidate seen
// with the largest clearance (the least of its rock clearance and its squared
// distances to the other ship and that ship's shots). A respawn that passes
// within the first pass draws and places exactly as an unbounded search would.
constexpr int32_t RESPAWN_TRIES_PER_PASS = 4096;
constexpr int32_t RESPAWN_PASSES = 3;

float foldedSquare(float x, float z, float ox, float oz) {
    float dx = x - ox;
    float dz = z - oz;
    wrapAbs(dx);
    wrapAbs(dz);
    return dz * dz + dx * dx;
}

// How free a candidate is, without moving anything: -1 when it overlaps a
// rock, else the least of the clearance terms (all squared units).
double candidateScore(const RockClearance& rc, int32_t o, float x, float z, float ox, float oz) {
    if (rc.overlaps) return -1.0;
    double best = static_cast<double>(rc.clearance);
    float sx = x, sz = z;
    float dShip = wrappedDistance(sx, sz, ox, oz);
    if (static_cast<double>(dShip) * dShip < best) best = static_cast<double>(dShip) * dShip;
    for (int32_t j = BULLETS_PER_PLAYER * o; j < BULLETS_PER_PLAYER * (o + 1); j++) {
        const Bullet& b = world.bullets[j];
        if (b.life == 0) continue;
        float bx = b.x, bz = b.z;
        float dShot = wrappedDistance(bx, bz, x, z);
        if (static_cast<double>(dShot) * dShot < best) best = static_cast<double>(dShot) * dShot;
    }
    return best;
}

// The design's acceptance test of the candidate now in ship s, at distance d.
// It moves the candidate to its image nearest the other ship and each shot it
// measures to its image nearest the candidate, as the placement rule says.
bool candidatePasses(Ship& s, const RockClearance& rc, int32_t o, int32_t d, float ox, float oz) {
    if (rc.overlaps) return false;
    int64_t d2 = static_cast<int64_t>(d) * d;
    if (static_cast<int64_t>(rc.clearance) <= d2) return false;
    if (static_cast<int32_t>(wrappedDistance(s.x, s.z, ox, oz)) <= d) return false;
    for (int32_t j = BULLETS_PER_PLAYER * o; j < BULLETS_PER_PLAYER * (o + 1); j++) {
        Bullet& b = world.bullets[j];
        if (b.life == 0) continue;
        if (static_cast<int32_t>(wrappedDistance(b.x, b.z, s.x, s.z)) < d) return false;
    }
    return true;
}
}  // namespace

RockClearance rockClearance(float x, float z, float margin) {
    int32_t best = 2147483647;
    for (int32_t i = 0; i < MAX_ROCKS; i++) {
        const Rock& r = world.rocks[i];
        if (!rockAlive(i, r.size)) continue;
        float dx = static_cast<float>(r.x) - x;
        float dz = static_cast<float>(r.z) - z;
        wrapAbs(dx);
        wrapAbs(dz);
        int32_t radius = ROCK_RADIUS_PER_SIZE * r.size;
        float g = dz * dz + dx * dx - (static_cast<float>(radius * radius) + margin);
        if (g <= 0.0f) return {true, i, 0};
        if (g < static_cast<float>(best)) best = static_cast<int32_t>(g);
    }
    return {false, 0, best};
}

bool shipHitByBullet(int32_t a, float x, float z, float limit) {
    int32_t o = 1 - a;
    for (int32_t j = BULLETS_PER_PLAYER * o; j < BULLETS_PER_PLAYER * (o + 1); j++) {
        Bullet& b = world.bullets[j];
        if (b.life == 0) continue;
        if (foldedSquare(x, z, b.x, b.z) < limit) {
            b.life = 0;
            if (a != 0) addScore(SHIP_KILL_POINTS);
            return true;
        }
    }
    return false;
}

namespace {
bool shipTouchesShip(int32_t a, float x, float z, float limit) {
    const Ship& other = world.ships[1 - a];
    if (foldedSquare(x, z, other.x, other.z) < limit) {
        if (a != 0) addScore(SHIP_KILL_POINTS);
        return true;
    }
    return false;
}
}  // namespace

void collideShip(int32_t a) {
    Ship& s = world.ships[a];
    RockClearance rc = rockClearance(s.x, s.z, SHIP_RADIUS_SQUARED);
    if (rc.overlaps) {
        splitRock(rc.slot, a);
        shipDestroyed(a);
        return;
    }
    if (shipHitByBullet(a, s.x, s.z, SHIP_RADIUS_SQUARED)) shipDestroyed(a);
    if (shipTouchesShip(a, s.x, s.z, SHIP_RADIUS_SQUARED)) shipDestroyed(a);
}

void shipDestroyed(int32_t a) {
    explodeShip(a);
    if (a == 0) {
        world.lives[0] = world.lives[0] - 1;
        if (world.gameMode == MODE_PLAYING) {
            if (world.lives[0] != 0) {
                requestFade(FADE_NORMAL, FADE_STEP, FADE_WHITE);
            } else {
                world.gameMode = MODE_GAME_OVER;
                // While the peer still plays, this ship stays where it died and
                // the computer pilot flies it on in the peer's world.
                if (peerLink.active && (world.lives[1] & PEER_IDLE) == 0) return;
                startGame();
                return;
            }
        }
    }
    world.ships[a].hyperCharge = 1.0f;
    respawnShip(a, RESPAWN_DISTANCE);
}

void respawnShip(int32_t a, int32_t d) {
    Ship& s = world.ships[a];
    s.vx = 0.0f;
    s.vz = 0.0f;
    int32_t o = 1 - a;
    float ox = static_cast<float>(static_cast<int32_t>(world.ships[o].x));
    float oz = static_cast<float>(static_cast<int32_t>(world.ships[o].z));
    double bestScore = -2.0;
    Angle16 bestHeading = 0;
    float bestX = 0.0f, bestZ = 0.0f;
    for (int32_t pass = 0; pass < RESPAWN_PASSES; pass++) {
        int32_t distance = pass == 0 ? d : pass == 1 ? d / 2 : 0;
        for (int32_t t = 0; t < RESPAWN_TRIES_PER_PASS; t++) {
            s.heading = static_cast<Angle16>(randomNext() & 0xFFFF);
            s.x = static_cast<float>(randomNext() & 0x1FFF);
            s.z = static_cast<float>(randomNext() & 0x1FFF);
            wrapCoord(s.x);
            wrapCoord(s.z);
            RockClearance rc = rockClearance(s.x, s.z, SHIP_RADIUS_SQUARED);
            double score = candidateScore(rc, o, s.x, s.z, ox, oz);
            if (score > bestScore) {
                bestScore = score;
                bestHeading = s.heading;
                bestX = s.x;
                bestZ = s.z;
            }
            if (candidatePasses(s, rc, o, distance, ox, oz)) return;
        }
    }
    s.heading = bestHeading;
    s.x = bestX;
    s.z = bestZ;
}

void resetShips() {
    for (Bullet& b : world.bullets) b.life = 0;
    int32_t ships = peerLink.active ? 1 : MAX_SHIPS;
    for (int32_t i = 0; i < ships; i++) {
        Ship& s = world.ships[i];
        s.x = s.z = s.vx = s.vz = 0.0f;
        s.heading = 0;
        s.controls = 0;
        s.hyperCharge = 1.0f;
        respawnShip(i, RESPAWN_DISTANCE);
    }
    for (Wreck& w : world.wrecks) w.countdown = 0;
}

namespace {
void bulletHitsRock(int32_t j) {
    Bullet& b = world.bullets[j];
    RockClearance rc = rockClearance(b.x, b.z, 0.0f);
    if (!rc.overlaps) return;
    b.life = 0;
    splitRock(rc.slot, j / BULLETS_PER_PLAYER);
}
}  // namespace

void stepBullet(int32_t j) {
    Bullet& b = world.bullets[j];
    if (b.life == 0) return;
    b.x += b.vx;
    b.z += b.vz;
    b.life = static_cast<uint8_t>(b.life - 1);
    // In network play the peer's shots move here but break rocks only there.
    if (!peerLink.active || j < BULLETS_PER_PLAYER) bulletHitsRock(j);
}

void stepBullets() {
    for (int32_t j = 0; j < MAX_BULLETS; j++) stepBullet(j);
}

void stepRemoteBullets() {
    for (int32_t j = BULLETS_PER_PLAYER; j < MAX_BULLETS; j++) stepBullet(j);
}
