// Rock field: levels, motion, splitting, scoring.
#pragma once
#include <cstdint>

constexpr uint32_t EXTRA_LIFE_POINTS = 10000;
constexpr uint32_t MAX_LIVES = 127;

// Points for breaking a rock of each size.
constexpr uint32_t LARGE_ROCK_POINTS = 100;
constexpr uint32_t MEDIUM_ROCK_POINTS = 250;
constexpr uint32_t SMALL_ROCK_POINTS = 500;

// The velocity rock i moves with: its own entry, or for a split piece the
// negated entry of the slot split off from it.
int32_t rockVelocityX(int32_t i);
int32_t rockVelocityZ(int32_t i);
// Lays out groups large rocks from the generator reseeded with seed, plays the
// warp and in play asks for a fade in from black; sets liveRockCount = groups.
void startLevel(uint32_t groups, uint32_t seed);
// The next level, starting at tickCount; in play (or watching a peer play)
// with one group more, at most MAX_ROCK_GROUPS.
void nextLevel();
// Every live rock moved one tick; with none left, the debris is cleared, the
// ships respawn and a new level starts with the next tick.
void stepRocks();
// Moves rock i one tick if it is alive and adds weight to liveRockCount:
// stepRocks counts the live rocks with weight 1, a packet's catch-up moves
// them with weight 0.
void moveRock(int32_t i, int32_t weight);
// Slot i moved by moves ticks at once, in closed form: for moves > 0 the same
// integer result as that many calls of moveRock(i, 0), wrap included; for
// moves < 0 the exact inverse of as many calls. The live count is untouched.
void advanceRock(int32_t i, int64_t moves);
// A level just laid out brought moves ticks on (back when negative), as
// stepRocks run that many times would leave it while rocks are left.
void advanceRockField(int64_t moves);
// Breaks rock i: the explosion, debris, and two pieces of the next size pushed
// apart (none from a small rock). Only scorer 0, the local player, earns the
// points; other scorers break the rock unscored.
void splitRock(int32_t i, int32_t scorer);
// Adds to player 0's score: an extra life (at most MAX_LIVES) at every
// EXTRA_LIFE_POINTS, and in play a new high score.
void addScore(uint32_t points);
