// World state: the records, tables and game variables of the simulation, the
// queries of the rock table, and the folding and distance operations on the
// wrapping field.
#pragma once
#include <cstdint>

#include "core/controls.h"
#include "core/geometry.h"

constexpr int32_t WORLD_SIZE = 8192;   // side of the wrapping field
constexpr int32_t WORLD_HALF = 4096;   // folded coordinates lie in [-4096, 4096)

constexpr int32_t MAX_SHIPS = 2;
constexpr int32_t SHIP_RECORDS = 16;       // 0, 1 live ships; 8 + k wreck snapshot k
constexpr int32_t WRECK_SHIP_BASE = 8;
constexpr int32_t MAX_BULLETS = 16;        // 0..7 player 0, 8..15 player 1
constexpr int32_t BULLETS_PER_PLAYER = 8;
constexpr int32_t MAX_ROCKS = 128;         // 32 groups of four slots
constexpr int32_t ROCKS_PER_GROUP = 4;
constexpr int32_t MAX_ROCK_GROUPS = 31;    // groups a level can have
constexpr int32_t MAX_DEBRIS = 256;
constexpr int32_t MAX_WRECKS = 8;
constexpr uint32_t PEER_IDLE = 0x80;       // top bit of lives[1]: peer in its title sequence
constexpr uint32_t STARTING_LIVES = 3;     // lives[0] when a game starts
constexpr int32_t ROCK_RADIUS_PER_SIZE = 128;  // a rock of size s has radius 128 s

// The game-mode machine's states (world.gameMode): play, then the title sequence.
enum GameMode : int32_t {
    MODE_PLAYING = 0,
    MODE_GAME_OVER = 1,
    MODE_WHITE_HOLD = 5,
    MODE_TUNE = 10,
    MODE_RELEASE_WAIT = 20,
    MODE_TITLE = 30,
    MODE_STARTING = 40,
};

struct Ship {
    float x, z;
    float vx, vz;
    float hyperCharge;  // 0..1
    Angle16 heading;
    ControlBits controls;  // acted on in the current tick
};

struct Bullet {
    float x, z;  // never folded by motion; uses measure across the edges
    float vx, vz;
    uint8_t life;  // ticks left; 0 = free
};

struct Rock {
    int32_t x, z;  // folded after every move
    int32_t size;  // 4 large, 2 medium, 1 small, 0 gone; 4 in slots 1..3 = placeholder
};

struct RockVelocity {
    int32_t vx, vz;
};

struct Debris {
    float x, y, z;
    float vx, vy, vz;
    int32_t life;  // ticks left; 0 = free
};

struct Wreck {
    int32_t countdown;  // ticks left to show; 0 = free. Snapshot: ships[WRECK_SHIP_BASE + k]
};

struct WorldState {
    Ship ships[SHIP_RECORDS];
    Bullet bullets[MAX_BULLETS];
    Rock rocks[MAX_ROCKS];
    RockVelocity rockVelocity[MAX_ROCKS];
    Debris debris[MAX_DEBRIS];
    Wreck wrecks[MAX_WRECKS];
    uint32_t score[2];
    uint32_t lives[2];       // lives[1] is the peer's whole life byte, PEER_IDLE included
    uint32_t highScore;
    uint32_t rockGroupCount;
    uint32_t levelStartTick;
    int32_t liveRockCount;
    int32_t gameMode;        // GameMode; starts at MODE_TUNE
    uint32_t fireLatch;      // bit n: ship n's FIRE held since its last shot
    uint32_t hyperLatch;     // bit n: ship n's HYPERSPACE held since its last attempt
    float shipTravelX;       // ship 0's summed velocity, never folded
    float shipTravelZ;
};

// The one world. Zero at process start but for gameMode = 10.
extern WorldState world;

// Puts world back to its process-start state (tests).
void resetWorld();

// The slots a level of groups rock groups uses: 4 per group, all 128 from 32 groups on.
int32_t rockSlotsInUse(uint32_t groups);
// Whether slot i holding size s is a live rock: within the slots in use,
// large only in a group's first slot, medium or small in the others.
bool rockAlive(int32_t i, int32_t s);
// The F3 line's and the harness's digest of the rock table: over the live
// rocks, slot n adds (x + z + vz + vx + size) shifted left by n mod 16, all in
// wrapping 32-bit arithmetic. Reads no slot beyond the table, whatever
// rockGroupCount holds.
uint32_t rockChecksum();
// Every record core holds back to its process-start state, the clock
// counting from now (tests): world, the clock, the controls, the requests,
// the settings and the player's pause and notice.
void resetCoreState();

// Folds v into [-4096, 4096).
void wrapCoord(float& v);
void wrapInt(int32_t& v);
// Folds a coordinate difference so its square is that of the shortest way round.
void wrapAbs(float& d);
// Moves (px, pz) by whole field sizes to its image nearest (rx, rz) and
// returns the straight-line distance between them.
float wrappedDistance(float& px, float& pz, float rx, float rz);
