// Triangle scan conversion: edges in 20.12 fixed point walked row by row,
// each row's span handed to the row routine of the triangle's kind, which
// visits only its free pixels. Every pixel is written at most once a frame.
#include "render/triangles.h"

#include <cstdint>

#include "render/coverage.h"
#include "render/drawlist.h"
#include "render/framebuffer.h"
#include "render/spans.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
// A vertex coordinate as a whole pixel, truncated toward zero; not a number
// gives 0. Held within 2^24 pixels of the origin (far beyond any projected
// game vertex) so that the 20.12 edges and their steps stay inside 64-bit
// arithmetic.
constexpr float SCREEN_LIMIT = 16777216.0f;

// The three vertices' sx (x) and sy (y) as whole pixels.
struct ScreenCorners {
    int32_t x[4], y[4];
};

#if defined(__SSE2__)
// Four coordinates a vector: not a number made 0, then held to the limits
// and truncated.
inline __m128i screenCoords(__m128 f) {
    const __m128 held = _mm_min_ps(_mm_max_ps(_mm_and_ps(f, _mm_cmpord_ps(f, f)), _mm_set1_ps(-SCREEN_LIMIT)),
                                   _mm_set1_ps(SCREEN_LIMIT));
    return _mm_cvttps_epi32(held);
}

ScreenCorners screenCorners(const ProjectedVertex& v1, const ProjectedVertex& v2, const ProjectedVertex& v3) {
    const __m128 xy12 = _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(&v1.sx)),
                                     reinterpret_cast<const __m64*>(&v2.sx));
    const __m128 xy3 = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(&v3.sx));
    alignas(16) ScreenCorners c;
    _mm_store_si128(reinterpret_cast<__m128i*>(c.x), screenCoords(_mm_shuffle_ps(xy12, xy3, _MM_SHUFFLE(0, 0, 2, 0))));
    _mm_store_si128(reinterpret_cast<__m128i*>(c.y), screenCoords(_mm_shuffle_ps(xy12, xy3, _MM_SHUFFLE(1, 1, 3, 1))));
    return c;
}
#else
int32_t screenCoord(float f) {
    if (f >= SCREEN_LIMIT) return 16777216;
    if (f <= -SCREEN_LIMIT) return -16777216;
    if (f > -SCREEN_LIMIT) return static_cast<int32_t>(f);
    return 0;
}

ScreenCorners screenCorners(const ProjectedVertex& v1, const ProjectedVertex& v2, const ProjectedVertex& v3) {
    return {{screenCoord(v1.sx), screenCoord(v2.sx), screenCoord(v3.sx), 0},
            {screenCoord(v1.sy), screenCoord(v2.sy), screenCoord(v3.sy), 0}};
}
#endif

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

namespace {
// Coordinates within this many pixels of the origin keep the 20.12 edges, their
// differences and every step times a row count inside 32 bits, where 32-bit
// arithmetic gives exactly what the 64-bit walk gives.
constexpr int64_t NARROW_LIMIT = 1 << 17;

// Spans shorter than this are textured by the plain loop inline.
constexpr int32_t SHORT_SPAN = 16;

enum RowKind { ROW_TEXTURED, ROW_SHADED, ROW_SHADE_BAND };

// What the rows of one triangle read, kept in locals: a pixel store may alias
// any global, so globals read in the row loop would be read again after every
// store. The gradients are copied in once the first free run asks for them
// (and are not read before).
struct TriangleRows {
    const uint8_t* texture;
    int32_t shade;
    int32_t width, pitch, maskWords, height;
    int32_t word;  // the one mask word of every span, for triangles walked in one word
    bool ready;
    TriangleGradients g;
};

TriangleRows startRows() {
    TriangleRows r;
    r.texture = currentTexture;
    r.shade = currentShade;
    r.width = frameBuffer.width;
    r.pitch = frameBuffer.pitch;
    r.maskWords = frameBuffer.width >> 5;
    r.height = frameBuffer.height;
    r.word = 0;
    r.ready = false;
    return r;
}

// Pixels [x0, x1) of row y textured from the span's start, and shaded for
// ROW_SHADED; short spans inline.
template <RowKind kind>
inline void drawRun(TriangleRows& r, uint8_t* row, int32_t x0, int32_t x1, int32_t y) {
    if (!r.ready) {
        if (!gradientsReady) setupGradients();
        r.g = gradients;
        r.ready = true;
    }
    int32_t u, v;
    triangleSpanStart(r.g, x0, y, u, v);
    const int32_t count = x1 - x0;
    if (count < SHORT_SPAN) {
        if constexpr (kind == ROW_SHADED) {
            fillShortSpanShaded(row + x0, count, r.texture, static_cast<uint32_t>(u), static_cast<uint32_t>(v),
                                static_cast<uint32_t>(r.g.dudxStep), static_cast<uint32_t>(r.g.dvdxStep), r.shade);
        } else {
            fillShortSpanTextured(row + x0, count, r.texture, static_cast<uint32_t>(u), static_cast<uint32_t>(v),
                                  static_cast<uint32_t>(r.g.dudxStep), static_cast<uint32_t>(r.g.dvdxStep));
        }
        return;
    }
    fillSpanTexturedFrom(r.texture, row + x0, count, u, v, r.g.dudxStep, r.g.dvdxStep);
    if constexpr (kind == ROW_SHADED) addToBytes(row + x0, count, r.shade);
}

// The free runs among bits (the span's bits of word w of the mask), each
// drawn once it is known to end; runStart carries a run still open at the
// end of the word into the next one.
template <RowKind kind>
inline void drawWordRuns(TriangleRows& r, uint8_t* pixels, uint32_t bits, int32_t w, int32_t& runStart, int32_t y) {
    const int32_t base = w << 5;
    if (runStart >= 0 && (bits & 1u) == 0) {
        drawRun<kind>(r, pixels, runStart, base, y);
        runStart = -1;
    }
    while (bits != 0) {
        const int32_t first = __builtin_ctz(bits);
        if (runStart < 0) runStart = base + first;
        const uint32_t drawnAfter = ~bits & (0xFFFFFFFFu << first);
        if (drawnAfter == 0) return;  // free to the word's end: the run goes on
        const int32_t end = __builtin_ctz(drawnAfter);
        drawRun<kind>(r, pixels, runStart, base + end, y);
        runStart = -1;
        bits &= 0xFFFFFFFFu << end;
    }
}

// The span [xl, xr) inside mask word w of the row: tested whole first, as it
// mostly is free or drawn throughout.
template <RowKind kind>
inline void fillRowInWord(TriangleRows& r, uint8_t* pixels, uint32_t* mask, int32_t w, int32_t xl, int32_t xr,
                          int32_t y) {
    if (xl >= xr) return;
    const uint32_t inSpan = (0xFFFFFFFFu << (xl & 31)) & (0xFFFFFFFFu >> (31 - ((xr - 1) & 31)));
    const uint32_t bits = mask[w] & inSpan;
    mask[w] &= ~inSpan;
    if (bits == inSpan) {
        drawRun<kind>(r, pixels, xl, xr, y);
    } else if (bits != 0) {
        int32_t runStart = -1;
        drawWordRuns<kind>(r, pixels, bits, w, runStart, y);
        if (runStart >= 0) drawRun<kind>(r, pixels, runStart, xr, y);
    }
}

// The row routine of a textured or shaded triangle on a span already inside
// the row: the mask read and cleared a word at a time, each free run drawn.
// A span within one word, the common case, is tested whole first.
template <RowKind kind>
inline void fillRowRuns(TriangleRows& r, uint8_t* pixels, uint32_t* mask, int32_t xl, int32_t xr, int32_t y) {
    if (xl >= xr) return;
    const int32_t wFirst = xl >> 5, wLast = (xr - 1) >> 5;
    if (wFirst == wLast) {
        fillRowInWord<kind>(r, pixels, mask, wFirst, xl, xr, y);
        return;
    }
    const uint32_t head = 0xFFFFFFFFu << (xl & 31), tail = 0xFFFFFFFFu >> (31 - ((xr - 1) & 31));
    int32_t runStart = -1;
    for (int32_t w = wFirst; w <= wLast; w++) {
        const uint32_t inSpan = (w == wFirst ? head : 0xFFFFFFFFu) & (w == wLast ? tail : 0xFFFFFFFFu);
        const uint32_t bits = mask[w] & inSpan;
        mask[w] &= ~inSpan;
        drawWordRuns<kind>(r, pixels, bits, w, runStart, y);
    }
    if (runStart >= 0) drawRun<kind>(r, pixels, runStart, xr, y);
}

template <RowKind kind>
inline void fillRowOfKind(TriangleRows& r, uint8_t* pixels, uint32_t* mask, int32_t xl, int32_t xr, int32_t y) {
    if constexpr (kind == ROW_SHADE_BAND) {
        queueRowShade(pixels, mask, xl, xr, y);
    } else {
        fillRowRuns<kind>(r, pixels, mask, xl, xr, y);
    }
}

// walkRows for one kind of triangle with 32-bit edges held in registers. A
// triangle in one word has every vertex inside the frame's columns, so its
// edges, which stay between their end vertices, need no clamping.
template <RowKind kind, bool inOneWord>
inline void walkRowsNarrow(TriangleRows& r, int32_t yStart, int32_t yEnd, int32_t& left, int32_t& right,
                           int32_t leftStep, int32_t rightStep) {
    if (yEnd > r.height) yEnd = r.height;
    const int32_t top = yEnd < 0 ? yEnd : 0;
    if (yStart < top) {
        left += leftStep * (top - yStart);
        right += rightStep * (top - yStart);
        yStart = top;
    }
    // No row in the frame: the row pointers below would point outside it.
    if (yStart >= yEnd) return;
    const int32_t width = r.width, maskWords = r.maskWords, pitch = r.pitch;
    uint8_t* pixels = frameBuffer.pixels + static_cast<int64_t>(yStart) * pitch;
    uint32_t* mask = coverageMask + yStart * maskWords;
    for (int32_t y = yStart; y < yEnd; y++) {
        int32_t xl = left >> 12, xr = right >> 12;
        if constexpr (inOneWord) {
            fillRowInWord<kind>(r, pixels, mask, r.word, xl, xr, y);
        } else {
            xl = xl < 0 ? 0 : xl > width ? width : xl;
            xr = xr < 0 ? 0 : xr > width ? width : xr;
            fillRowOfKind<kind>(r, pixels, mask, xl, xr, y);
        }
        pixels += pitch;
        mask += maskWords;
        left += leftStep;
        right += rightStep;
    }
}

// fillTriangle's two halves with 32-bit edges: the same rows, spans and steps.
// word is the mask word of every span when inOneWord.
template <RowKind kind, bool inOneWord>
void fillTriangleNarrow(int32_t y1, int32_t y2, int32_t y3, int32_t x1, int32_t x2, int32_t x3, bool bottomIsV3,
                        int32_t word) {
    TriangleRows rows = startRows();
    rows.word = word;
    int32_t left, right;
    if (bottomIsV3) {
        left = x1;
        const int32_t leftStep = (x3 - x1) / (y3 - y1);
        if (y2 - y1 > 0) {
            right = x1;
            walkRowsNarrow<kind, inOneWord>(rows, y1, y2, left, right, leftStep, (x2 - x1) / (y2 - y1));
        }
        if (y3 - y2 <= 0) return;
        right = x2;
        walkRowsNarrow<kind, inOneWord>(rows, y2, y3, left, right, leftStep, (x3 - x2) / (y3 - y2));
    } else {
        right = x1;
        const int32_t rightStep = (x2 - x1) / (y2 - y1);
        if (y3 - y1 > 0) {
            left = x1;
            walkRowsNarrow<kind, inOneWord>(rows, y1, y3, left, right, (x3 - x1) / (y3 - y1), rightStep);
        }
        if (y2 - y3 <= 0) return;
        left = x3;
        walkRowsNarrow<kind, inOneWord>(rows, y3, y2, left, right, (x2 - x3) / (y2 - y3), rightStep);
    }
}

bool narrow(int64_t c) { return c > -NARROW_LIMIT && c < NARROW_LIMIT; }

int64_t smallest(int64_t a, int64_t b, int64_t c) { return a < b ? (a < c ? a : c) : (b < c ? b : c); }
int64_t largest(int64_t a, int64_t b, int64_t c) { return a > b ? (a > c ? a : c) : (b > c ? b : c); }
}  // namespace

void fillTriangle(const ProjectedVertex& v1, const ProjectedVertex& v2, const ProjectedVertex& v3) {
    if (frameDrawable()) fillTriangleInDrawableFrame(v1, v2, v3);
}

void fillTriangleInDrawableFrame(const ProjectedVertex& v1, const ProjectedVertex& v2, const ProjectedVertex& v3) {
    RowKind kind;
    if (currentShade == 0) {
        if (currentTexture == nullptr) return;
        kind = ROW_TEXTURED;
    } else {
        kind = currentTexture != nullptr ? ROW_SHADED : ROW_SHADE_BAND;
    }
    // Whole rows and columns: edges start exactly on pixel boundaries.
    const ScreenCorners corners = screenCorners(v1, v2, v3);
    const int64_t y1 = corners.y[0], y2 = corners.y[1], y3 = corners.y[2];
    const int64_t c1 = corners.x[0], c2 = corners.x[1], c3 = corners.x[2];
    const bool bottomIsV3 = v3.sy > v2.sy;
    const int64_t dy = bottomIsV3 ? y3 - y1 : y2 - y1;
    if (dy < 1) return;
    // Every span lies within the rows from y1 to the bottom vertex's and the
    // columns between the outermost vertices: a box the mask already covers
    // hides the whole triangle, which then needs no walking at all.
    const int64_t boxLeft = smallest(c1, c2, c3), boxRight = largest(c1, c2, c3);
    const int32_t bx0 = static_cast<int32_t>(boxLeft < 0 ? 0 : boxLeft);
    const int32_t bx1 = static_cast<int32_t>(boxRight > frameBuffer.width ? frameBuffer.width : boxRight);
    const int32_t by0 = static_cast<int32_t>(y1 < 0 ? 0 : y1);
    const int64_t bottom = y1 + dy;
    const int32_t by1 = static_cast<int32_t>(bottom > frameBuffer.height ? frameBuffer.height : bottom);
    if (bx0 >= bx1 || by0 >= by1 || boxFullyDrawn(bx0, bx1, by0, by1)) return;

    if (narrow(y1) && narrow(y2) && narrow(y3) && narrow(c1) && narrow(c2) && narrow(c3)) {
        const int32_t ny1 = static_cast<int32_t>(y1), ny2 = static_cast<int32_t>(y2), ny3 = static_cast<int32_t>(y3);
        const int32_t nx1 = static_cast<int32_t>(c1) * 4096, nx2 = static_cast<int32_t>(c2) * 4096;
        const int32_t nx3 = static_cast<int32_t>(c3) * 4096;
        // A triangle whose vertices all lie inside the frame's columns and in
        // one mask word, as most of a distant rock's do, takes the short walk.
        const int32_t word = bx0 >> 5;
        const bool inOneWord = boxLeft >= 0 && boxRight <= frameBuffer.width && word == (bx1 - 1) >> 5;
        if (kind == ROW_TEXTURED) {
            if (inOneWord) {
                fillTriangleNarrow<ROW_TEXTURED, true>(ny1, ny2, ny3, nx1, nx2, nx3, bottomIsV3, word);
            } else {
                fillTriangleNarrow<ROW_TEXTURED, false>(ny1, ny2, ny3, nx1, nx2, nx3, bottomIsV3, 0);
            }
        } else if (kind == ROW_SHADED) {
            if (inOneWord) {
                fillTriangleNarrow<ROW_SHADED, true>(ny1, ny2, ny3, nx1, nx2, nx3, bottomIsV3, word);
            } else {
                fillTriangleNarrow<ROW_SHADED, false>(ny1, ny2, ny3, nx1, nx2, nx3, bottomIsV3, 0);
            }
        } else {
            fillTriangleNarrow<ROW_SHADE_BAND, false>(ny1, ny2, ny3, nx1, nx2, nx3, bottomIsV3, 0);
        }
        return;
    }

    const int64_t x1 = c1 * 4096, x2 = c2 * 4096, x3 = c3 * 4096;
    EdgePair e{};
    if (bottomIsV3) {
        // V3 at the bottom: the long edge V1-V3 is on the left.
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
    TriangleRows rows = startRows();
    fillRowRuns<ROW_TEXTURED>(rows, pixels, mask, xl, xr, y);
}

void fillRowShaded(uint8_t* pixels, uint32_t* mask, int32_t xl, int32_t xr, int32_t y) {
    if (!clipSpan(xl, xr)) return;
    TriangleRows rows = startRows();
    fillRowRuns<ROW_SHADED>(rows, pixels, mask, xl, xr, y);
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
