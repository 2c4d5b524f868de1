// Rocks into the draw list as textured, spinning, distance-dimmed domes.
#pragma once
#include "render/camera.h"

constexpr int32_t ROCK_DIM_START = 3072;

void drawRocks(const ViewTransform& camera);
