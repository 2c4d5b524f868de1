// Collisions of shots, ships and rocks, and the deaths they cause.
#pragma once
#include <cstdint>

constexpr float SHIP_RADIUS_SQUARED = 16384.0f;
constexpr uint32_t SHIP_KILL_POINTS = 1000;

// Result of rockClearance: either the first overlapped slot, or the clearance.
struct RockClearance {
    bool overlaps;
    int32_t slot;       // valid when overlaps
    int32_t clearance;  // valid when not; 2147483647 with no live rock
};

// Whether (x, z) lies within a live rock's radius widened by margin
// (squared units), measured across the field's edges: the first such slot,
// or else the least squared clearance to any live rock.
RockClearance rockClearance(float x, float z, float margin);
// Whether a live shot of the other player lies within sqrt(limit) of (x, z);
// that shot is used up, and a hit on ship 1 scores SHIP_KILL_POINTS.
bool shipHitByBullet(int32_t a, float x, float z, float limit);
// Ship a against the rocks (the rock breaks, scored to a), the other
// player's shots and the other ship; each hit destroys ship a.
void collideShip(int32_t a);
// A wreck, a lost life for ship 0 (a white flash, or game over with the last),
// and a respawn at RESPAWN_DISTANCE. Ship 0 stays where it died after its
// last life while a peer still plays.
void shipDestroyed(int32_t a);
