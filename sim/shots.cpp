// Shot motion: shots move unfolded, count their life down and break rocks.
#include "sim/shots.h"

#include "core/world.h"
#include "sim/collide.h"
#include "sim/rocks.h"
#include "net/peer.h"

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
