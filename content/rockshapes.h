// The 256 procedural rock height shapes, generated at start-up.
#pragma once
#include <cstdint>

constexpr int32_t SHAPE_SPAN = 16;
constexpr int32_t SHAPE_COUNT = 256;
constexpr int32_t SHAPE_STORE_WIDTH = 256;
constexpr int32_t SHAPE_STORE_BYTES = 256 * 257 + 1;

// Shape s: 17 x 17 cells at row 16 * (s >> 4), column 16 * (s & 15).
extern uint8_t rockShapeStore[SHAPE_STORE_BYTES];

void generateRockShapes();
// Cell (r, c) of shape s, r and c in 0..16.
uint8_t rockShapeCell(int32_t s, int32_t r, int32_t c);
