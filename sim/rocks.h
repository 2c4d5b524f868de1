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
// Slot i moved by moves ticks at once, in closed form: for moves > 0 the same
// integer result as that many calls of moveRock(i, 0), wrap included; for
// moves < 0 the exact inverse of as many calls. The live count is untouched.
void advanceRock(int32_t i, int64_t moves);
// A level just laid out brought moves ticks on (back when negative), as
// stepRocks run that many times would leave it while rocks are left.
void advanceRockField(int64_t moves);
void splitRock(int32_t i, int32_t scorer);
void addScore(uint32_t points);
void normalizeVector(float& vx, float& vz);
