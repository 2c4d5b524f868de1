// Triangle scan conversion: edges in 20.12 fixed point walked row by row,
// each row's span handed to the row routine of the triangle's kind, which
// visits only its free pixels. Every pixel is written at most once a frame.
#include <cstdint>

#include "render/coverage.h"
#include "render/drawlist.h"
#include "render/framebuffer.h"
#include "render/spans.h"

namespace {
// A vertex coordinate as a whole pixel, truncated toward zero. Held within
// 2^24 pixels of the origin (far beyond any projected game vertex) so that
// the 20.12 edges and their steps stay inside 64-bit arithmetic.
int64_t screenCoord(float f) {
    constexpr float LIMIT = 16777216.0f;
    if (f >= LIMIT) return 16777216;
    if (f <= -LIMIT) return -16777216;
    if (f > -LIMIT) return static_cast<int64_t>(f);
    return 0;
}

using RowRoutine = void (*)(uint8_t*, uint32_t*, int32_t, int32_t, int32_t);

// The span [xl, xr) clipped to the frame: false when nothing of it is left.
bool clipSpan(int32_t& xl, int32_t& xr) {
    if (xl < 0) xl = 0;
    if (xr > frameBuffer.width) xr = frameBuffer.width;
    return xl < xr;
}

int32_t clampToRow(int64_t x) {
    if (x < 0) return 0;
    if (x > frameBuffer.width) return frameBuffer.width;
    return static_cast<int32_t>(x);
}
}  // namespace

void fillTriangle(const ProjectedVertex& v1, const ProjectedVertex& v2, const ProjectedVertex& v3) {
    // Whole rows and columns: edges start exactly on pixel boundaries.
    const int64_t y1 = screenCoord(v1.sy), y2 = screenCoord(v2.sy), y3 = screenCoord(v3.sy);
    const int64_t x1 = screenCoord(v1.sx) * 4096, x2 = screenCoord(v2.sx) * 4096, x3 = screenCoord(v3.sx) * 4096;
    EdgePair e{};
    if (v3.sy > v2.sy) {
        // V3 at the bottom: the long edge V1-V3 is on the left.
        int64_t dy = y3 - y1;
        if (dy < 1) return;
        e.left = x1;
        e.leftStep = (x3 - x1) / dy;
        if (y2 - y1 > 0) {
            e.right = x1;
            e.rightStep = (x2 - x1) / (y2 - y1);
            walkRows(static_cast<int32_t>(y1), static_cast<int32_t>(y2), e);
        }
        if (y3 - y2 <= 0) return;
        e.right = x2;
        e.rightStep = (x3 - x2) / (y3 - y2);
        walkRows(static_cast<int32_t>(y2), static_cast<int32_t>(y3), e);
    } else {
        // V2 at the bottom: the long edge V1-V2 is on the right.
        int64_t dy = y2 - y1;
        if (dy < 1) return;
        e.right = x1;
        e.rightStep = (x2 - x1) / dy;
        if (y3 - y1 > 0) {
            e.left = x1;
            e.leftStep = (x3 - x1) / (y3 - y1);
            walkRows(static_cast<int32_t>(y1), static_cast<int32_t>(y3), e);
        }
        if (y2 - y3 <= 0) return;
        e.left = x3;
        e.leftStep = (x2 - x3) / (y2 - y3);
        walkRows(static_cast<int32_t>(y3), static_cast<int32_t>(y2), e);
    }
}

void walkRows(int32_t yStart, int32_t yEnd, EdgePair& edges) {
    if (!frameDrawable()) return;
    if (yEnd > frameBuffer.height) yEnd = frameBuffer.height;
    const int32_t top = yEnd < 0 ? yEnd : 0;
    if (yStart < top) {
        int64_t rows = static_cast<int64_t>(top) - yStart;
        edges.left += edges.leftStep * rows;
        edges.right += edges.rightStep * rows;
        yStart = top;
    }
    RowRoutine routine;
    if (currentShade == 0) {
        if (currentTexture == nullptr) return;
        routine = fillRowTextured;
    } else if (currentTexture != nullptr) {
        routine = fillRowShaded;
    } else {
        routine = queueRowShade;
    }
    const int32_t maskWords = frameBuffer.width >> 5;
    for (int32_t y = yStart; y < yEnd; y++) {
        int32_t xl = clampToRow(edges.left >> 12);
        int32_t xr = clampToRow(edges.right >> 12);
        routine(frameBuffer.pixels + static_cast<int64_t>(y) * frameBuffer.pitch, coverageMask + y * maskWords, xl,
                xr, y);
        edges.left += edges.leftStep;
        edges.right += edges.rightStep;
    }
}

void fillRowTextured(uint8_t* pixels, uint32_t* mask, int32_t xl, int32_t xr, int32_t y) {
    if (!clipSpan(xl, xr)) return;
    int32_t t = testRange(mask, xl, xr);
    if (t == -1) return;
    if (!gradientsReady) setupGradients();
    if (t == 1) {
        fillTriangleSpan(pixels, xl, xr, y);
    } else {
        int32_t start = xl, runEnd = xl;
        for (findRun(mask, start, xr, runEnd); start < xr; findRun(mask, start, xr, runEnd)) {
            fillTriangleSpan(pixels, start, runEnd, y);
            start = runEnd;
        }
    }
    clearRange(mask, xl, xr);
}

void fillRowShaded(uint8_t* pixels, uint32_t* mask, int32_t xl, int32_t xr, int32_t y) {
    if (!clipSpan(xl, xr)) return;
    int32_t t = testRange(mask, xl, xr);
    if (t == -1) return;
    if (!gradientsReady) setupGradients();
    if (t == 1) {
        fillTriangleSpanShaded(pixels, xl, xr, y);
    } else {
        int32_t start = xl, runEnd = xl;
        for (findRun(mask, start, xr, runEnd); start < xr; findRun(mask, start, xr, runEnd)) {
            fillTriangleSpanShaded(pixels, start, runEnd, y);
            start = runEnd;
        }
    }
    clearRange(mask, xl, xr);
}

void queueRowShade(uint8_t* pixels, uint32_t* mask, int32_t xl, int32_t xr, int32_t) {
    if (!clipSpan(xl, xr)) return;
    int32_t t = testRange(mask, xl, xr);
    if (t == -1) return;
    if (t == 1) {
        queueShadeBand(pixels, xl, xr);
        return;
    }
    int32_t start = xl, runEnd = xl;
    for (findRun(mask, start, xr, runEnd); start < xr; findRun(mask, start, xr, runEnd)) {
        queueShadeBand(pixels, start, runEnd);
        start = runEnd;
    }
}
