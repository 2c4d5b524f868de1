// The 256 rock height fields: midpoint displacement over a disc, generated once at start-up.
#include "content/rockshapes.h"

#include <cstring>

#include "sim/random.h"

uint8_t rockShapeStore[SHAPE_STORE_BYTES];

namespace {

constexpr int32_t SHAPE_HALF = SHAPE_SPAN / 2;
constexpr uint8_t MASKED = 1;  // outside the disc until the final mapping turns it into 0

// Byte of cell (r, c) of shape s in the packed store: shapes sit on a 16 x 16
// grid of tiles 16 cells apart, each overlapping its right and lower
// neighbours by one border cell (always 0).
int32_t cellIndex(int32_t s, int32_t r, int32_t c) {
    return (SHAPE_SPAN * (s >> 4) + r) * SHAPE_STORE_WIDTH + SHAPE_SPAN * (s & 15) + c;
}

uint8_t& cell(int32_t s, int32_t r, int32_t c) {
    return rockShapeStore[cellIndex(s, r, c)];
}

// The generator's output as a signed number shifted right by 24 + k.
int32_t randomHighBits(int32_t k) {
    return static_cast<int32_t>(randomNext()) >> (24 + k);
}

}  // namespace

void setShapePoint(int32_t shape, int32_t c, int32_t r, int32_t average, int32_t depth) {
    if (shape < 0 || shape >= SHAPE_COUNT || r < 0 || r > SHAPE_SPAN || c < 0 || c > SHAPE_SPAN) {
        return;
    }
    uint8_t& target = cell(shape, r, c);
    if (target != 0) {
        return;
    }
    int32_t v = depth < 2 ? (randomHighBits(0) & 255) : average + randomHighBits(depth - 1);
    if (v <= 128) {
        v = 129 + (randomHighBits(0) & 15);
    }
    if (v > 255) {
        v = 255;
    }
    target = static_cast<uint8_t>(v);
}

namespace {

// Square with corners (r0, c0) and (r0 + size, c0 + size): edge midpoints and
// centre from the corners only, then the four quarters depth first.
void subdivideSquare(int32_t shape, int32_t c0, int32_t r0, int32_t size, int32_t depth) {
    if (size < 2) {
        return;
    }
    int32_t h = size / 2;
    int32_t tl = cell(shape, r0, c0);
    int32_t tr = cell(shape, r0, c0 + size);
    int32_t bl = cell(shape, r0 + size, c0);
    int32_t br = cell(shape, r0 + size, c0 + size);
    setShapePoint(shape, c0 + h, r0, (tl + tr) >> 1, depth);
    setShapePoint(shape, c0 + size, r0 + h, (tr + br) >> 1, depth);
    setShapePoint(shape, c0 + h, r0 + size, (bl + br) >> 1, depth);
    setShapePoint(shape, c0, r0 + h, (tl + bl) >> 1, depth);
    setShapePoint(shape, c0 + h, r0 + h, (tl + tr + bl + br) >> 2, depth);
    subdivideSquare(shape, c0, r0, h, depth + 1);
    subdivideSquare(shape, c0 + h, r0, h, depth + 1);
    subdivideSquare(shape, c0, r0 + h, h, depth + 1);
    subdivideSquare(shape, c0 + h, r0 + h, h, depth + 1);
}

}  // namespace

void makeRockShape(int32_t shape) {
    for (int32_t r = 0; r <= SHAPE_SPAN; r++) {
        for (int32_t c = 0; c <= SHAPE_SPAN; c++) {
            int32_t dr = r - SHAPE_HALF;
            int32_t dc = c - SHAPE_HALF;
            if (dr * dr + dc * dc >= SHAPE_HALF * SHAPE_HALF) {
                cell(shape, r, c) = MASKED;
            }
        }
    }
    cell(shape, 4, 4) = static_cast<uint8_t>(160 + (randomHighBits(0) & 63));
    cell(shape, 4, 12) = static_cast<uint8_t>(160 + (randomHighBits(0) & 63));
    cell(shape, 8, 8) = static_cast<uint8_t>(240 + (randomHighBits(0) & 15));
    cell(shape, 12, 4) = static_cast<uint8_t>(160 + (randomHighBits(0) & 63));
    cell(shape, 12, 12) = static_cast<uint8_t>(160 + (randomHighBits(0) & 63));
    subdivideSquare(shape, 0, 0, SHAPE_SPAN, 0);
    // Heights 129..255 become 2..255; masked cells become 0.
    for (int32_t r = 0; r <= SHAPE_SPAN; r++) {
        for (int32_t c = 0; c <= SHAPE_SPAN; c++) {
            uint8_t& v = cell(shape, r, c);
            v = mapShapeHeight(v);
        }
    }
    summariseRockShape(shape);
}

void generateRockShapes() {
    std::memset(rockShapeStore, 0, sizeof rockShapeStore);
    for (int32_t s = 0; s < SHAPE_COUNT; s++) {
        makeRockShape(s);
    }
    // Neighbouring shapes share their edge cells.
    for (int32_t s = 0; s < SHAPE_COUNT; s++) {
        summariseRockShape(s);
    }
}

RockShapeSummary rockShapeSummaries[SHAPE_COUNT];

void summariseRockShape(int32_t shape) {
    if (shape < 0 || shape >= SHAPE_COUNT) return;
    constexpr int32_t centre = SHAPE_SPAN / 2;
    RockShapeSummary summary{0, -1};
    for (int32_t r = 0; r <= SHAPE_SPAN; r++) {
        for (int32_t c = 0; c <= SHAPE_SPAN; c++) {
            const uint8_t v = rockShapeStore[cellIndex(shape, r, c)];
            const int32_t steps = (r < centre ? centre - r : r - centre) + (c < centre ? centre - c : c - centre);
            summary.tallest = v > summary.tallest ? v : summary.tallest;
            if (v != 0 && steps > summary.farthest) summary.farthest = static_cast<int8_t>(steps);
        }
    }
    rockShapeSummaries[shape] = summary;
}

const uint8_t* rockShapeRow(int32_t s, int32_t r) {
    return rockShapeStore + cellIndex(s & (SHAPE_COUNT - 1), r < 0 ? 0 : r > SHAPE_SPAN ? SHAPE_SPAN : r, 0);
}

uint8_t rockShapeCell(int32_t s, int32_t r, int32_t c) {
    if (r < 0 || r > SHAPE_SPAN || c < 0 || c > SHAPE_SPAN) {
        return 0;
    }
    return rockShapeStore[cellIndex(s & (SHAPE_COUNT - 1), r, c)];
}

uint8_t mapShapeHeight(uint8_t v) {
    return v <= MASKED ? 0 : static_cast<uint8_t>(255 * (v - 128) / 127);
}
