// Lines and points: their keys and on-screen tests, and their pixels drawn
// one at a time through the coverage mask.
#include "render/lines.h"

#include "render/coverage.h"
#include "render/drawlist.h"
#include "render/fixedpoint.h"
#include "render/framebuffer.h"

namespace {
// Both ranges are half open, so truncating a coordinate that passes gives 0 to width - 1 or height
// - 1.
bool onScreen(const ProjectedVertex& p) {
    return p.sx >= 0.0f && p.sx < static_cast<float>(frameBuffer.width) && p.sy >= 0.0f &&
           p.sy < static_cast<float>(frameBuffer.height);
}

// Writes colour at (x, y) if the pixel is still free, and marks it drawn.
void plot(int32_t x, int32_t y, uint8_t colour) {
    if (x < 0 || x >= frameBuffer.width || y < 0 || y >= frameBuffer.height) return;
    // One mask word covers 32 pixels, lowest bit leftmost: x = 37 is bit 5 of word 1.
    uint32_t* word = maskRow(y) + (x >> 5);
    uint32_t bit = 1u << (x & 31);
    // A set bit means free, so the first item drawn at a pixel keeps it and later ones are
    // dropped.
    if ((*word & bit) == 0) return;
    frameBuffer.pixels[y * frameBuffer.pitch + x] = colour;
    *word &= ~bit;
}
}  // namespace

void addLine(int32_t a, int32_t b, int32_t colour) {
    if (!usableVertex(a) || !usableVertex(b)) return;
    const ProjectedVertex& p = vertexPool[a];
    const ProjectedVertex& q = vertexPool[b];
    // The mean is truncated: depths 10 and 13 give key 11.
    int32_t key = static_cast<int32_t>(static_cast<float>(p.depth + q.depth) * 0.5f);
    if (key < 1 || key > DEPTH_BUCKETS - 1) return;
    // There is no clipping: one end outside drops the whole line.
    if (!onScreen(p) || !onScreen(q)) return;
    // Indices are narrowed to 16 bits here, so a pool index must fit int16_t.
    pushItem(key, ITEM_LINE, static_cast<int16_t>(a), static_cast<int16_t>(b), nullptr, colour);
}

void addPoint(int32_t i, int32_t colour) {
    if (!usableVertex(i)) return;
    const ProjectedVertex& p = vertexPool[i];
    int32_t key = p.depth;
    if (key < 1 || key > DEPTH_BUCKETS - 1) return;
    if (!onScreen(p)) return;
    pushItem(key, ITEM_POINT, static_cast<int16_t>(i), 0, nullptr, colour);
}

void drawLine(const ProjectedVertex& p, const ProjectedVertex& q, int32_t colour) {
    if (!frameDrawable() || !onScreen(p) || !onScreen(q)) return;
    const uint8_t c = static_cast<uint8_t>(colour);
    float dx = q.sx - p.sx, dy = q.sy - p.sy;
    float adx = dx < 0.0f ? -dx : dx, ady = dy < 0.0f ? -dy : dy;
    if (adx > ady) {
        // More across than down: one pixel per column, y in 16.16.
        int32_t slope = truncToInt32(dy * 65536.0f / dx);
        // stepLine16 only counts upwards, so the ends are swapped when dx is negative; the slope
        // holds for both directions.
        const ProjectedVertex& s = dx > 0.0f ? p : q;
        const ProjectedVertex& e = dx > 0.0f ? q : p;
        // From (10, 20) to (14, 22) the slope is 32768, which plots (10, 20), (11, 20), (12, 21)
        // and (13, 21).
        stepLine16(truncToInt32(s.sx), truncToInt32(e.sx), truncToInt32(s.sy * 65536.0f), slope,
                   [c](int32_t x, int32_t y) { plot(x, y, c); });
    } else {
        int32_t slope = truncToInt32(dx * 65536.0f / dy);
        const ProjectedVertex& s = dy > 0.0f ? p : q;
        const ProjectedVertex& e = dy > 0.0f ? q : p;
        // The major axis is y here, so the lambda receives y first.
        stepLine16(truncToInt32(s.sy), truncToInt32(e.sy), truncToInt32(s.sx * 65536.0f), slope,
                   [c](int32_t y, int32_t x) { plot(x, y, c); });
    }
}

void drawPoint(const ProjectedVertex& p, int32_t colour) {
    if (!frameDrawable()) return;
    // plot does the bounds test for points.
    plot(truncToInt32(p.sx), truncToInt32(p.sy), static_cast<uint8_t>(colour));
}
