// Lines and points in the draw list.
#pragma once
#include <cstdint>

#include "render/camera.h"

// Queues a one-pixel line between pool vertices a and b (absolute indices) in
// bucket (depth a + depth b) / 2; dropped unless both ends are on the screen
// and the key is 1..4095. Only the low byte of colour is used.
void addLine(int32_t a, int32_t b, int32_t colour);
// Queues a single pixel at pool vertex i in bucket depth; dropped unless it
// is on the screen and the depth is 1..4095.
void addPoint(int32_t i, int32_t colour);
// The 16.16 line stepping shared by the draw list's lines and the display's:
// plot(major, minor >> 16) for major = first .. end - 1, minor starting at
// minor16 and growing by slope after each pixel.
template <typename Plot>
inline void stepLine16(int32_t first, int32_t end, int32_t minor16, int32_t slope, Plot plot) {
    for (int32_t major = first; major < end; major++, minor16 += slope) plot(major, minor16 >> 16);
}

// Draws a queued line through the coverage mask: 16.16 stepping along the
// major axis from the end nearer the origin; the far end pixel is not drawn.
void drawLine(const ProjectedVertex& p, const ProjectedVertex& q, int32_t colour);
// Draws a queued point through the coverage mask.
void drawPoint(const ProjectedVertex& p, int32_t colour);
