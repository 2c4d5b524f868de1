// The one-bit coverage mask and triangle scan conversion.
#pragma once
#include <cstdint>

#include "render/camera.h"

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

// The two edges of a triangle being walked: x in 20.12 fixed point and the
// per-row steps. Held in 64 bits so that vertices far off screen cannot
// overflow; on screen the values are those of 32-bit arithmetic.
struct EdgePair {
    int64_t left, right;
    int64_t leftStep, rightStep;
};

// Scan-converts a queued triangle (V1 topmost, clockwise on the screen) with
// currentTexture and currentShade: rows y1 up to the bottom vertex's row - 1,
// pixels xl up to xr - 1 in each, clipped to the frame.
void fillTriangle(const ProjectedVertex& v1, const ProjectedVertex& v2, const ProjectedVertex& v3);
// fillTriangle where frameDrawable() is known to hold, as in the draw list's walk.
void fillTriangleInDrawableFrame(const ProjectedVertex& v1, const ProjectedVertex& v2, const ProjectedVertex& v3);
// Steps the edges over rows [yStart, yEnd), calling the current triangle's
// row routine for the rows on screen; rows above the screen are skipped in
// one step with the edges left where walking them would leave them.
void walkRows(int32_t yStart, int32_t yEnd, EdgePair& edges);

// Row routines: frame-buffer row, mask row, span [xl, xr) before clipping,
// and the row number y.
// Textures the free pixels of the span and marks the span drawn; currentTexture
// is not null.
void fillRowTextured(uint8_t* pixels, uint32_t* mask, int32_t xl, int32_t xr, int32_t y);
// Textures and shades the free pixels of the span and marks it drawn;
// currentTexture is not null.
void fillRowShaded(uint8_t* pixels, uint32_t* mask, int32_t xl, int32_t xr, int32_t y);
// Queues the free pixels of the span as shade bands; the mask is not changed.
void queueRowShade(uint8_t* pixels, uint32_t* mask, int32_t xl, int32_t xr, int32_t y);
