// The one-bit coverage mask: which pixels of the frame are still free.
#pragma once
#include <cstdint>

constexpr int32_t MASK_WORDS = 1024 * 768 / 32;
constexpr int32_t COARSE_TILE_ROWS = 8;

// Bit (x mod 32) of word x / 32 of a row: set while pixel x is free.
// A row is frameBuffer.width / 32 words; rows follow each other from the top.
extern uint32_t coverageMask[MASK_WORDS];

// Every word of the storage to all ones (every pixel still to be drawn),
// whatever size the next frame has.
void resetCoverageMask();

// True when the frame buffer has pixels and a size the mask can hold: every
// drawing entry point of the renderer does nothing otherwise.
bool frameDrawable();
// True when every pixel of the box [x0, x1) x [y0, y1) is drawn; the box is
// clipped to the frame and x0 < x1, y0 < y1. A coarse record of tiles (32
// pixels, one mask word, by COARSE_TILE_ROWS rows) found fully drawn makes
// the answer cheap for boxes over drawn areas; it relies on mask bits being
// only cleared between two resetCoverageMask calls.
bool boxFullyDrawn(int32_t x0, int32_t x1, int32_t y0, int32_t y1);
// Mask row y of the current frame size.
uint32_t* maskRow(int32_t y);

// Pixels [x0, x1) of a mask row, x0 < x1 within the row: +1 all free,
// -1 all drawn, 0 mixed.
int32_t testRange(const uint32_t* row, int32_t x0, int32_t x1);
// Marks [x0, x1) as drawn; x0 < x1 within the row.
void clearRange(uint32_t* row, int32_t x0, int32_t x1);
// The first run of free pixels [start, runEnd) at or after start and before
// end; start = runEnd = end when there is none.
void findRun(const uint32_t* row, int32_t& start, int32_t end, int32_t& runEnd);
// The next free run [pos, runEnd) of a row for the planes, whole free words
// at once; pos = runEnd = width at the end of the row. Start each row at 0 and
// continue from pos = runEnd.
void findPlaneRun(const uint32_t* row, int32_t& pos, int32_t& runEnd);
