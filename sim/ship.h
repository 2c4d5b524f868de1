// Ship flight, firing and hyperspace.
#pragma once
#include <cstdint>

constexpr int32_t TURN_RATE = 384;
constexpr float THRUST_ACCEL = 0.3f;
constexpr float DAMPING = 0.995f;
constexpr float BULLET_SPEED = 16.0f;
constexpr uint8_t BULLET_LIFE = 255;
constexpr float HYPER_RECHARGE = 0.001f;
constexpr float HYPER_COST = 0.3f;

// The controls each ship acted on in its last step (the frame clears ship 0's
// outside play before its ticks, so its controls field may no longer hold them).
extern uint8_t flownControls[2];

// One tick of ship a acting on its controls.
void stepShip(int32_t a);
void tryFire(int32_t a);
void tryHyperspace(int32_t a);
// Puts a shot into the first free slot of player a's eight; false when all busy.
bool launchBullet(int32_t a, float x, float z, float vx, float vz);
