// Rock field: levels, motion, splitting, scoring.
#pragma once
#include <cstdint>

constexpr uint32_t EXTRA_LIFE_POINTS = 10000;
constexpr uint32_t MAX_LIVES = 127;

bool rockAlive(int32_t i, int32_t s);
int32_t rockVelocityX(int32_t i);
int32_t rockVelocityZ(int32_t i);
void startLevel(uint32_t groups, uint32_t seed);
void nextLevel();
void stepRocks();
void moveRock(int32_t i, int32_t weight);
void splitRock(int32_t i, int32_t scorer);
void addScore(uint32_t points);
void normalizeVector(float& vx, float& vz);
