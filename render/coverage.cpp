// The one-bit coverage mask: a set bit is a pixel still free this frame.
// Word operations on mask rows: test, clear and find free runs.
#include "render/coverage.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "render/framebuffer.h"

uint32_t coverageMask[MASK_WORDS];

namespace {
constexpr int32_t COARSE_TILE_LINES = (MAX_VIEW_HEIGHT + COARSE_TILE_ROWS - 1) / COARSE_TILE_ROWS;
static_assert(MAX_VIEW_WIDTH / 32 <= 32, "one bit per mask word of a row");

// Bit w of line t: the tile of mask word w, rows t * COARSE_TILE_ROWS onwards,
// has been seen fully drawn since the last reset, at the width recorded.
uint32_t drawnTiles[COARSE_TILE_LINES];
int32_t drawnTilesWidth;

// Boxes in one mask word and of at most this many rows are read row by row:
// fewer reads than the tiles would make.
constexpr int32_t DIRECT_BOX_ROWS = 16;
}  // namespace

void resetCoverageMask() {
    // The whole storage, not only the in-use words: a frame after a resize to
    // a larger size then starts with every pixel free as well.
    std::memset(coverageMask, 0xFF, sizeof coverageMask);
    std::memset(drawnTiles, 0, sizeof drawnTiles);
}

bool boxFullyDrawn(int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
    const int32_t words = frameBuffer.width >> 5;
    const int32_t w0 = x0 >> 5, w1 = (x1 - 1) >> 5;
    const uint32_t head = 0xFFFFFFFFu << (x0 & 31);
    const uint32_t tail = 0xFFFFFFFFu >> (31 - ((x1 - 1) & 31));
    if (w0 == w1 && y1 - y0 <= DIRECT_BOX_ROWS) {
        // As the boxes of a distant rock's triangles are.
        const uint32_t inside = head & tail;
        const uint32_t* word = coverageMask + y0 * words + w0;
        for (int32_t y = y0; y < y1; y++, word += words) {
            if ((*word & inside) != 0) return false;
        }
        return true;
    }
    if (drawnTilesWidth != frameBuffer.width) {
        // Tiles seen at another width say nothing about this one.
        std::memset(drawnTiles, 0, sizeof drawnTiles);
        drawnTilesWidth = frameBuffer.width;
    }
    const uint32_t columns = (0xFFFFFFFFu >> (31 - w1)) & (0xFFFFFFFFu << w0);
    for (int32_t t = y0 / COARSE_TILE_ROWS; t * COARSE_TILE_ROWS < y1; t++) {
        const int32_t tileTop = t * COARSE_TILE_ROWS;
        const int32_t tileEnd = tileTop + COARSE_TILE_ROWS < frameBuffer.height ? tileTop + COARSE_TILE_ROWS
                                                                                 : frameBuffer.height;
        for (uint32_t open = columns & ~drawnTiles[t]; open != 0; open &= open - 1) {
            const int32_t w = __builtin_ctz(open);
            const uint32_t* word = coverageMask + tileTop * words + w;
            int32_t r = tileTop;
            while (r < tileEnd && *word == 0) {
                r++;
                word += words;
            }
            if (r == tileEnd) {
                drawnTiles[t] |= 1u << w;
                continue;
            }
            // The tile still has free pixels: are any of them inside the box?
            const uint32_t inside = (w == w0 ? head : 0xFFFFFFFFu) & (w == w1 ? tail : 0xFFFFFFFFu);
            const int32_t top = y0 > tileTop ? y0 : tileTop, end = y1 < tileEnd ? y1 : tileEnd;
            for (int32_t y = top; y < end; y++) {
                if ((coverageMask[y * words + w] & inside) != 0) return false;
            }
        }
    }
    return true;
}

bool frameDrawable() {
    const FrameBuffer& f = frameBuffer;
    return f.pixels != nullptr && f.width > 0 && (f.width & 31) == 0 && f.width <= MAX_VIEW_WIDTH &&
           f.height > 0 && f.height <= MAX_VIEW_HEIGHT && f.pitch >= f.width;
}

uint32_t* maskRow(int32_t y) { return coverageMask + y * (frameBuffer.width >> 5); }

namespace {
// The range [x0, x1) as word indices and edge masks. tail is 0 when x1 is a
// multiple of 32: word w1 then lies past the range and is never read.
struct RangeMasks {
    int32_t w0, w1;
    uint32_t head, tail;
};

RangeMasks rangeMasks(int32_t x0, int32_t x1) {
    RangeMasks r;
    r.w0 = x0 >> 5;
    r.w1 = x1 >> 5;
    r.head = 0xFFFFFFFFu << (x0 & 31);
    r.tail = (1u << (x1 & 31)) - 1u;
    if (r.w0 == r.w1) r.head &= r.tail;
    return r;
}
}  // namespace

int32_t testRange(const uint32_t* row, int32_t x0, int32_t x1) {
    RangeMasks r = rangeMasks(x0, x1);
    uint32_t bits = row[r.w0] & r.head;
    if (bits == 0) {
        if (r.w0 == r.w1) return -1;
        for (int32_t w = r.w0 + 1; w < r.w1; w++) {
            if (row[w] != 0) return 0;
        }
        if (r.tail == 0) return -1;
        return (row[r.w1] & r.tail) == 0 ? -1 : 0;
    }
    if (bits == r.head) {
        if (r.w0 == r.w1) return 1;
        for (int32_t w = r.w0 + 1; w < r.w1; w++) {
            if (row[w] != 0xFFFFFFFFu) return 0;
        }
        if (r.tail == 0) return 1;
        return (row[r.w1] & r.tail) == r.tail ? 1 : 0;
    }
    return 0;
}

void clearRange(uint32_t* row, int32_t x0, int32_t x1) {
    RangeMasks r = rangeMasks(x0, x1);
    row[r.w0] &= ~r.head;
    if (r.w0 == r.w1) return;
    for (int32_t w = r.w0 + 1; w < r.w1; w++) row[w] = 0;
    if (r.tail != 0) row[r.w1] &= ~r.tail;
}

void findRun(const uint32_t* row, int32_t& start, int32_t end, int32_t& runEnd) {
    if (start >= end) {
        start = end;
        runEnd = end;
        return;
    }
    // First free pixel at or after start: lowest set bit, word by word.
    int32_t w = start >> 5;
    uint32_t bits = row[w] & (0xFFFFFFFFu << (start & 31));
    while (bits == 0) {
        w++;
        if (w * 32 >= end) {
            start = end;
            runEnd = end;
            return;
        }
        bits = row[w];
    }
    int32_t first = w * 32 + __builtin_ctz(bits);
    if (first >= end) {
        start = end;
        runEnd = end;
        return;
    }
    start = first;
    // The run ends at the first drawn pixel after it, or at end.
    uint32_t drawn = ~row[w] & (0xFFFFFFFFu << (first & 31));
    while (drawn == 0) {
        w++;
        if (w * 32 >= end) {
            runEnd = end;
            return;
        }
        drawn = ~row[w];
    }
    int32_t stop = w * 32 + __builtin_ctz(drawn);
    runEnd = stop < end ? stop : end;
}

namespace {
// The first word of row from i on that is not all free, or words: four
// words at a time where SSE2 is there (rows of the planes are mostly free).
int32_t freeWordsEnd(const uint32_t* row, int32_t i, int32_t words) {
#if defined(__SSE2__)
    const __m128i all = _mm_set1_epi32(-1);
    for (; i + 4 <= words; i += 4) {
        const int32_t free = _mm_movemask_ps(
            _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i)), all)));
        if (free != 0xF) return i + __builtin_ctz(~free);
    }
#endif
    while (i < words && row[i] == 0xFFFFFFFFu) i++;
    return i;
}
}  // namespace

void findPlaneRun(const uint32_t* row, int32_t& pos, int32_t& runEnd) {
    const int32_t width = frameBuffer.width;
    const int32_t words = width >> 5;
    if (pos < 0) pos = 0;
    int32_t i = pos >> 5;
    while (i < words && row[i] == 0) i++;
    if (i >= words) {
        pos = width;
        runEnd = width;
        return;
    }
    if (row[i] == 0xFFFFFFFFu) {
        pos = 32 * i;
        i = freeWordsEnd(row, i + 1, words);
        runEnd = 32 * i;
        return;
    }
    if (32 * i > pos) pos = 32 * i;
    int32_t end = 32 * (i + 1);
    findRun(row, pos, end, runEnd);
}
