// Debris particles and ship wrecks: creation, motion and countdown.
#include "sim/debris.h"

#include "sim/random.h"
#include "core/world.h"
#include "sound/events.h"

// Runs the particle and wreck tables in world, where a life or countdown of 0 marks a free slot.
// Creation takes the first free slot, and the step functions count it down until it is free again.
// explodeShip joins the two: it claims a wreck, scatters particles and copies the ship, so it must
// run before the ship is moved.
void spawnDebris(int32_t k, float x0, float z0) {
    int32_t s = k + 7;
    int32_t m = (1 << s) - 1;
    Debris* slot = nullptr;
    for (Debris& d : world.debris) {
        if (d.life == 0) {
            slot = &d;
            break;
        }
    }
    // A full table makes nothing and draws nothing.
    if (slot == nullptr) return;
    // Each particle takes seven draws in a fixed order; changing it shifts the sequence for later
    // callers of randomNext.
    int32_t a = static_cast<int32_t>(randomNext() & static_cast<uint32_t>(m));
    int32_t b = static_cast<int32_t>(randomNext() & static_cast<uint32_t>(m));
    if ((randomNext() & 1) != 0) a = -a;
    if ((randomNext() & 1) != 0) b = -b;
    // Height grows with the squared distance from the centre: for k = 0, a = b = 64 gives 8192 >>
    // 7 = 64.
    int32_t h = (a * a + b * b) >> s;
    float vx = static_cast<float>(randomNext() & 3);
    float vy = static_cast<float>((randomNext() & 3) + 3);
    float vz = static_cast<float>(randomNext() & 3);
    // Matching the offset's sign makes the particle drift outward.
    if (a < 0) vx = -vx;
    if (b < 0) vz = -vz;
    slot->x = static_cast<float>(a) + x0;
    slot->y = static_cast<float>(h);
    slot->z = static_cast<float>(b) + z0;
    slot->vx = vx;
    slot->vy = vy;
    slot->vz = vz;
    slot->life = DEBRIS_LIFE;
}

void stepDebris() {
    for (Debris& d : world.debris) {
        if (d.life == 0) continue;
        d.x += d.vx;
        d.y += d.vy;
        d.z += d.vz;
        // Gravity acts after the move, so it first shows in the next tick's height.
        d.vy = d.vy - DEBRIS_GRAVITY;
        // The ground bounces a falling particle back without loss.
        if (d.y < 0.0f && d.vy < 0.0f) d.vy = -d.vy;
        d.life--;
    }
}

void clearDebris() {
    for (Debris& d : world.debris) d.life = 0;
}

void explodeShip(int32_t a) {
    const Ship& ship = world.ships[a];
    playSoundAt(SOUND_EXPLOSION, 0, ship.x, ship.z);
    for (int32_t k = 0; k < MAX_WRECKS; k++) {
        Wreck& w = world.wrecks[k];
        if (w.countdown != 0) continue;
        for (int32_t n = 0; n < 8; n++) spawnDebris(0, ship.x, ship.z);
        w.countdown = WRECK_TICKS;
        // A copy, so the wreck keeps this place and heading when the ship respawns.
        world.ships[WRECK_SHIP_BASE + k] = ship;
        return;
    }
}

void stepWrecks() {
    for (Wreck& w : world.wrecks) {
        if (w.countdown != 0) w.countdown--;
    }
}
