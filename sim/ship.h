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

// One tick of ship a acting on its controls (world.ships[a].controls): in
// network play ship 1 only turns, thrusts and moves, since its shots, jumps
// and hits are judged by the peer; ship 0, and ship 1 in single play, also
// fire (once per press, into the player's first free shot slot), jump
// (once per press, at a chance of the hyperspace charge) and collide.
void stepShip(int32_t a);
// The start of a frame: in play ship 0 flies the keyboard's controls of this
// frame (keyboardControls), outside play none.
void takePlayerControls();
