// Ship flight, firing, hyperspace and respawns.
#pragma once
#include <cstdint>

#include "core/controls.h"

struct Ship;

constexpr int32_t TURN_RATE = 384;
constexpr float THRUST_ACCEL = 0.3f;
constexpr float DAMPING = 0.995f;
constexpr float BULLET_SPEED = 16.0f;
constexpr uint8_t BULLET_LIFE = 255;
constexpr float HYPER_RECHARGE = 0.001f;
constexpr float HYPER_COST = 0.3f;
constexpr int32_t RESPAWN_DISTANCE = 1024;
constexpr int32_t HYPERSPACE_DISTANCE = 512;

// The velocity a shot fired by ship s leaves with: the ship's own plus
// BULLET_SPEED along its heading (-sin for x, cos for z), each in double and
// rounded to f32 once. The computer pilot aims with the same numbers.
void shotVelocity(const Ship& s, float& vx, float& vz);

// One tick of ship a acting on its controls (world.ships[a].controls): in
// network play ship 1 only turns, thrusts and moves, since its shots, jumps
// and hits are judged by the peer; ship 0, and ship 1 in single play, also
// fire (once per press, into the player's first free shot slot), jump
// (once per press, at a chance of the hyperspace charge) and collide.
void stepShip(int32_t a);
// Places ship a at rest at random, at least d from the other ship, its shots
// and the rocks; the search is bounded and ends on the freest place seen.
void respawnShip(int32_t a, int32_t d);
// Every shot and wreck cleared; the ships (only ship 0 in network play) respawned.
void resetShips();
// The start of a frame: in play ship 0 flies the keyboard's controls of this
// frame (keyboardControls), outside play none.
void takePlayerControls();
