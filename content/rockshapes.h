// The 256 procedural rock height shapes, generated at start-up.
#pragma once
#include <cstdint>

constexpr int32_t SHAPE_SPAN = 16;
constexpr int32_t SHAPE_COUNT = 256;
constexpr int32_t SHAPE_STORE_WIDTH = 256;
constexpr int32_t SHAPE_STORE_BYTES = 256 * 257 + 1;

// Shape s: 17 x 17 cells at row 16 * (s >> 4), column 16 * (s & 15).
extern uint8_t rockShapeStore[SHAPE_STORE_BYTES];

// What the rock meshing needs of a shape before it builds the mesh: its
// highest cell, and the steps (rows plus columns) from the centre cell to its
// farthest cell with a height, -1 when no cell has one. generateRockShapes
// and makeRockShape keep them; after writing cells straight into the store,
// call summariseRockShape for the shape.
struct RockShapeSummary {
    uint8_t tallest;
    int8_t farthest;
};
extern RockShapeSummary rockShapeSummaries[SHAPE_COUNT];
void summariseRockShape(int32_t shape);

// Clears the store and builds shapes 0..255 in order; after randomWarmUp.
void generateRockShapes();
// One shape over a store whose cells of that shape are still 0.
void makeRockShape(int32_t shape);
// Sets cell (r, c) of the shape if it is still 0: a fresh random height at
// depth 0 or 1, the average plus shrinking noise deeper; heights end in 129..255.
// A cell that is already set keeps its value and draws no random number.
void setShapePoint(int32_t shape, int32_t c, int32_t r, int32_t average, int32_t depth);
// Final mapping of a cell: 0 or 1 (outside the disc) to 0, 129..255 to 2..255.
uint8_t mapShapeHeight(uint8_t v);
// Cell (r, c) of shape s, r and c in 0..16 (0 outside that range).
uint8_t rockShapeCell(int32_t s, int32_t r, int32_t c);
// The 17 cells of row r of shape s, columns 0..16 in order; r is held to 0..16.
const uint8_t* rockShapeRow(int32_t s, int32_t r);
