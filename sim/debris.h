// Debris particles and wrecks.
#pragma once
#include <cstdint>

constexpr int32_t DEBRIS_LIFE = 128;
constexpr float DEBRIS_GRAVITY = 0.1f;
constexpr int32_t WRECK_TICKS = 63;

// One particle of spread 2^(k + 7) around (x, z) into the first free slot; a
// full table makes none (and draws no random number).
void spawnDebris(int32_t k, float x, float z);
// Every live particle one tick: moved, pulled down, bounced off the ground.
void stepDebris();
void clearDebris();
// The explosion sound and, in the first free wreck slot, a snapshot of ship a
// with eight particles; with all wreck slots busy only the sound.
void explodeShip(int32_t a);
void stepWrecks();
