// Triangle scan conversion through the coverage mask: the triangle entry
// points, the edge walk and the row routines of each kind of triangle.
#pragma once
#include <cstdint>

#include "render/camera.h"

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
