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
// Places ship a at rest at random, at least d from the other ship, its shots
// and the rocks; the search is bounded and ends on the freest place seen.
void respawnShip(int32_t a, int32_t d);
// Every shot and wreck cleared; the ships (only ship 0 in network play) respawned.
void resetShips();
// Shot j moved one tick; in single play, and for player 0's shots, a rock it
// now lies in breaks, scored to the shot's player.
void stepBullet(int32_t j);
void stepBullets();
// The peer's shots only (slots 8..15), as a packet's replay runs them.
void stepRemoteBullets();
