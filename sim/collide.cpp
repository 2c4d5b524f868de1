// Collisions of shots, ships and rocks, and the deaths they cause.
#include "sim/collide.h"

#include "core/requests.h"
#include "sim/debris.h"
#include "sim/modes.h"
#include "sim/rocks.h"
#include "sim/ship.h"
#include "core/world.h"
#include "net/peer.h"

namespace {
// Tests ships against rocks, shots and each other by squared distance across the wrapping field,
// and carries out the deaths that follow. collideShip asks rockClearance first, then the shot and
// ship tests, and passes a hit to shipDestroyed, which leaves a wreck, takes a life from ship 0
// and then respawns the ship or ends the game. The shot and ship tests also score ship 1's losses,
// so they are not plain queries.
float foldedSquare(float x, float z, float ox, float oz) {
    float dx = x - ox;
    float dz = z - oz;
    wrapAbs(dx);
    wrapAbs(dz);
    return dz * dz + dx * dx;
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
        // The margin is added to the squared radius, not to the radius: radius 100 with margin
        // 16384 gives 26384, so an offset of (100, 120), squared 24400, overlaps by 1984.
        float g = dz * dz + dx * dx - (static_cast<float>(radius * radius) + margin);
        if (g <= 0.0f) return {true, i, 0};
        // The comparison also guards the cast: as a float the starting best is 2^31, so a smaller
        // g fits an int32_t.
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
            // Ending the shot here keeps it from hitting again on a later call.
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
        // The rock breaks before the ship is respawned, and the return limits a crash to one
        // death.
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
                // Set before startGame, which reads the mode and so builds the attract field. That
                // call also resets the ships, hence the return before the respawn below.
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
