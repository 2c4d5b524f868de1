// Ship flight, firing, hyperspace jumps and respawns.
//
// Trigonometry of a heading, the same everywhere in the simulation: the
// radian value angleRadians(heading) and its sine and cosine (worldSin,
// worldCos) are doubles; a velocity that takes a share of them is computed in
// double from its f32 value and the f32 constant, then rounded to f32 once.
// Everything else is f32, so every build computes the same bits.
#include "sim/ship.h"

#include "core/requests.h"
#include "core/controls.h"
#include "sim/collide.h"
#include "sim/modes.h"
#include "sim/random.h"
#include "sim/rocks.h"
#include "core/world.h"
#include "net/peer.h"
#include "sound/events.h"

namespace {
// Draws at live rock slots after which a failed jump takes the slot it is at,
// so that the choice ends even if the generator gave only even numbers.
constexpr int32_t MAX_ROCK_CHOICE_DRAWS = 65536;

double headingSin(Angle16 heading) { return worldSin(angleRadians(heading)); }
double headingCos(Angle16 heading) { return worldCos(angleRadians(heading)); }

// v + k * t in double, rounded to f32: a velocity plus a share of a direction.
float addShare(float v, float k, double t) {
    return static_cast<float>(static_cast<double>(v) + static_cast<double>(k) * t);
}

bool anyRockAlive() {
    for (int32_t i = 0; i < MAX_ROCKS; i++) {
        if (rockAlive(i, world.rocks[i].size)) return true;
    }
    return false;
}

// A failed jump: the ship comes out 32 units inside the edge of a random live
// rock, on one of the four axis directions from its centre, at rest. With no
// live rock (possible in network play between a packet and the next rock
// tick) the ship simply stops where it is and nothing more is drawn.
void failedJump(Ship& s) {
    s.vx = 0.0f;
    s.vz = 0.0f;
    if (!anyRockAlive()) return;
    int32_t j = static_cast<int32_t>(randomNext() & 0x7F);
    int32_t draws = 0;
    for (;;) {
        if (rockAlive(j, world.rocks[j].size)) {
            if ((randomNext() & 1) != 0 || ++draws >= MAX_ROCK_CHOICE_DRAWS) break;
        }
        j = (j + 1) & 0x7F;
    }
    const Rock& rock = world.rocks[j];
    float o = static_cast<float>(rock.size * ROCK_RADIUS_PER_SIZE - 32);
    float rx = static_cast<float>(rock.x);
    float rz = static_cast<float>(rock.z);
    switch (randomNext() & 3) {
        case 0: s.x = rx + o; s.z = rz; break;
        case 1: s.x = rx - o; s.z = rz; break;
        case 2: s.x = rx; s.z = rz + o; break;
        default: s.x = rx; s.z = rz - o; break;
    }
    wrapCoord(s.x);
    wrapCoord(s.z);
}
bool launchBullet(int32_t a, float x, float z, float vx, float vz) {
    for (int32_t j = BULLETS_PER_PLAYER * a; j < BULLETS_PER_PLAYER * (a + 1); j++) {
        Bullet& b = world.bullets[j];
        if (b.life != 0) continue;
        b.x = x;
        b.z = z;
        b.vx = vx;
        b.vz = vz;
        b.life = BULLET_LIFE;
        return true;
    }
    return false;
}

void tryFire(int32_t a) {
    Ship& s = world.ships[a];
    uint32_t bit = 1u << a;
    if ((s.controls & FIRE) == 0) {
        world.fireLatch &= ~bit;
        return;
    }
    if ((world.fireLatch & bit) != 0) return;
    world.fireLatch |= bit;
    float vx, vz;
    shotVelocity(s, vx, vz);
    if (launchBullet(a, s.x, s.z, vx, vz)) {
        playSoundAt(SOUND_SHOT, 0, s.x, s.z);
    }
}

void tryHyperspace(int32_t a) {
    Ship& s = world.ships[a];
    uint32_t bit = 1u << a;
    s.hyperCharge = s.hyperCharge + HYPER_RECHARGE;
    if (s.hyperCharge > 1.0f) s.hyperCharge = 1.0f;
    if ((s.controls & HYPERSPACE) == 0) {
        world.hyperLatch &= ~bit;
        return;
    }
    if ((world.hyperLatch & bit) != 0) return;
    world.hyperLatch |= bit;
    float threshold = s.hyperCharge * 255.0f;
    uint32_t r = randomNext() & 0xFF;
    if (static_cast<float>(r) <= threshold) {
        s.hyperCharge = s.hyperCharge - HYPER_COST;
        if (s.hyperCharge < 0.0f) s.hyperCharge = 0.0f;
        respawnShip(a, HYPERSPACE_DISTANCE);
        playSoundAt(SOUND_WARP, 0, s.x, s.z);
        if (world.gameMode == MODE_PLAYING) requestFade(FADE_NORMAL, FADE_STEP, FADE_BLACK);
    } else {
        failedJump(s);
    }
}

}  // namespace

void shotVelocity(const Ship& s, float& vx, float& vz) {
    vx = addShare(s.vx, -BULLET_SPEED, headingSin(s.heading));
    vz = addShare(s.vz, BULLET_SPEED, headingCos(s.heading));
}

void takePlayerControls() {
    world.ships[0].controls = world.gameMode == MODE_PLAYING ? static_cast<uint8_t>(keyboardControls & 0xFF) : 0;
}

void stepShip(int32_t a) {
    Ship& s = world.ships[a];
    if (a == 0 || a == 1) flownControls[a] = s.controls;
    // In network play the peer judges its own ship's shots, jumps and hits.
    bool judged = !peerLink.active || a == 0;
    if (judged) {
        tryFire(a);
        tryHyperspace(a);
    }
    if ((s.controls & TURN_RIGHT) != 0) s.heading = static_cast<Angle16>(s.heading - TURN_RATE);
    if ((s.controls & TURN_LEFT) != 0) s.heading = static_cast<Angle16>(s.heading + TURN_RATE);
    if ((s.controls & THRUST) != 0) {
        playSoundAt(SOUND_THRUST, a, s.x, s.z);
        s.vx = addShare(s.vx, -THRUST_ACCEL, headingSin(s.heading));
        s.vz = addShare(s.vz, THRUST_ACCEL, headingCos(s.heading));
    } else {
        playSound(SOUND_THRUST_OFF, a, FULL_VOLUME);
    }
    if (a == 0) {
        world.shipTravelX += s.vx;
        world.shipTravelZ += s.vz;
    }
    s.x += s.vx;
    s.z += s.vz;
    wrapCoord(s.x);
    wrapCoord(s.z);
    s.vx = s.vx * DAMPING;
    s.vz = s.vz * DAMPING;
    if (judged) collideShip(a);
}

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
