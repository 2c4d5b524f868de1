// Collisions, deaths, respawns and shot motion.
#pragma once
#include <cstdint>

constexpr float SHIP_RADIUS_SQUARED = 16384.0f;
constexpr int32_t RESPAWN_DISTANCE = 1024;
constexpr int32_t HYPERSPACE_DISTANCE = 512;
constexpr uint32_t SHIP_KILL_POINTS = 1000;

// Result of rockClearance: either the first overlapped slot, or the clearance.
struct RockClearance {
    bool overlaps;
    int32_t slot;       // valid when overlaps
    int32_t clearance;  // valid when not; 2147483647 with no live rock
};

RockClearance rockClearance(float x, float z, float margin);
bool shipHitByBullet(int32_t a, float x, float z, float limit);
bool shipTouchesShip(int32_t a, float x, float z, float limit);
void collideShip(int32_t a);
void shipDestroyed(int32_t a);
void respawnShip(int32_t a, int32_t d);
void resetShips();
void stepBullet(int32_t j);
void stepBullets();
void stepRemoteBullets();
void bulletHitsRock(int32_t j);
