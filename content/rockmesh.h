// Rocks into the draw list as textured, spinning, distance-dimmed domes.
#pragma once
#include "render/camera.h"

constexpr int32_t ROCK_DIM_START = 3072;
constexpr int32_t ROCK_GRID_VERTICES = 17 * 17;

// Rock slot at its position, spinning with the game clock (ticksDue); other
// slots leave t alone.
void placeRockTransform(int32_t rock, ViewTransform& t);

// Meshes every visible live rock into the vertex pool and the draw list. When
// the addressable part of the pool cannot hold all of them, the nearest are
// kept and the rest left out for this frame. Leaves currentTexture on the rock
// image and currentShade on the last rock's shade.
//
// Where the frame can be drawn, rocks that nearer things already hide are
// not meshed at all: drawRocks then draws the buckets in front of each rock
// (renderBucketsBelow) and tests its screen box against the coverage mask,
// so it must come after every other scene part has queued its items. The
// picture is the same as with every rock meshed.
void drawRocks(const ViewTransform& camera);

// On unless a benchmark compares the frame without it.
extern bool passHiddenRocks;
// The rocks drawRocks passed over as hidden in the last frame.
extern int32_t hiddenRocksPassed;
