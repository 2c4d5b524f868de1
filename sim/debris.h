// Debris particles and wrecks.
#pragma once
#include <cstdint>

constexpr int32_t DEBRIS_LIFE = 128;
constexpr float DEBRIS_GRAVITY = 0.1f;
constexpr int32_t WRECK_TICKS = 63;

void spawnDebris(int32_t k, float x, float z);
void stepDebris();
void clearDebris();
void explodeShip(int32_t a);
void stepWrecks();
