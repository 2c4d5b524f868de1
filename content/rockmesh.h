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
void drawRocks(const ViewTransform& camera);
