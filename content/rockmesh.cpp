// Rocks into the draw list: one 17 x 17 height grid per visible rock, nearest kept when the pool runs short.
#include "content/rockmesh.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "content/assets.h"
#include "content/rockshapes.h"
#include "render/coverage.h"
#include "render/drawlist.h"
#include "render/framebuffer.h"
#include "core/clock.h"
#include "core/world.h"

void placeRockTransform(int32_t rock, ViewTransform& t) {
    if (rock < 0 || rock >= MAX_ROCKS) return;
    const Rock& r = world.rocks[rock];
    t.t[0] = static_cast<float>(r.x);
    t.t[1] = 0.0f;
    t.t[2] = static_cast<float>(r.z);
    uint32_t spin = static_cast<uint32_t>(5 - r.size) * (ticksDue * 64u);
    if (rock & 1) spin = 0u - spin;
    setObjectTransform(t, static_cast<uint16_t>(spin));
}

namespace {

struct VisibleRock {
    int32_t slot;
    float distance;  // to ship 0, across the field's edges
    ViewTransform transform;  // rock to view space
};

VisibleRock visibleRocks[MAX_ROCKS];
int32_t visibleRockCount;

int32_t rockHalfSide(int32_t size) {
    return ROCK_RADIUS_PER_SIZE * size;
}

// Rocks farther than ROCK_DIM_START lose one grey step per 16 units, down to 63.
int32_t rockShade(float distance) {
    if (!(distance > static_cast<float>(ROCK_DIM_START))) {
        return 0;
    }
    int32_t v = ((static_cast<int32_t>(distance) - ROCK_DIM_START) * 64) >> 10;
    if (v < 0) {
        v = 0;
    }
    if (v > 63) {
        v = 63;
    }
    return static_cast<int32_t>(0u - static_cast<uint32_t>(v) * 0x01010101u);
}

// One row of a rock's grid in view space: X = columnX[c] + rowX, Z =
// columnZ[c] + rowZ, Y = viewY + the cell's height, with the frame's half
// sizes and sizes for the projection and the frame sides.
struct GridRow {
    const float* columnX;
    const float* columnZ;
    float rowX, rowZ, viewY;
    float hw, hh, width, height;
    const uint8_t* heights;  // the row's 17 cells
    int32_t shift;           // heights are 2 x cell >> shift
    int32_t r;
};

// What the cell tests read of a grid's vertices, in arrays by vertex: the
// screen position, the side of the frame (vertexOutcode) and 0xFF where the
// vertex has a height (aux not 0), else 0.
struct GridScreen {
    float x[ROCK_GRID_VERTICES], y[ROCK_GRID_VERTICES];
    uint8_t codes[ROCK_GRID_VERTICES];
    uint8_t inDisc[ROCK_GRID_VERTICES];
};

// Vertex c of the row, projected, into out and screen entry k.
void projectGridVertex(const GridRow& g, int32_t c, ProjectedVertex& out, GridScreen& screen, int32_t k) {
    int32_t y = (2 * g.heights[c]) >> g.shift;
    float viewX = g.columnX[c] + g.rowX;
    float viewZ = g.columnZ[c] + g.rowZ;
    float viewY = g.viewY + static_cast<float>(y);
    float inverse = 1.0f / viewZ;
    out.sx = g.hw * (viewX * inverse + 1.0f);
    out.sy = g.hh * (1.0f - viewY * inverse);
    out.depth = static_cast<int16_t>(static_cast<int32_t>(viewZ));
    out.u = static_cast<int16_t>(128 * c);
    out.v = static_cast<int16_t>(128 * g.r);
    out.aux = static_cast<int16_t>(y);
    screen.x[k] = out.sx;
    screen.y[k] = out.sy;
    screen.codes[k] = static_cast<uint8_t>(vertexOutcode(out, g.width, g.height));
    screen.inDisc[k] = y != 0 ? 0xFF : 0;
}

#if defined(__SSE2__)
// Four vertices from column c: the same operations lane by lane, which IEEE
// arithmetic makes the same numbers, and the truncation of Z to its low 16
// bits as the one-at-a-time cast gives it.
void projectFourGridVertices(const GridRow& g, int32_t c, ProjectedVertex* out, GridScreen& screen, int32_t k) {
    const __m128 one = _mm_set1_ps(1.0f);
    int32_t cells;
    std::memcpy(&cells, g.heights + c, sizeof cells);
    const __m128i zero = _mm_setzero_si128();
    const __m128i height = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(cells), zero), zero);
    const __m128i y = _mm_sra_epi32(_mm_slli_epi32(height, 1), _mm_cvtsi32_si128(g.shift));
    const __m128 viewX = _mm_add_ps(_mm_loadu_ps(g.columnX + c), _mm_set1_ps(g.rowX));
    const __m128 viewZ = _mm_add_ps(_mm_loadu_ps(g.columnZ + c), _mm_set1_ps(g.rowZ));
    const __m128 viewY = _mm_add_ps(_mm_set1_ps(g.viewY), _mm_cvtepi32_ps(y));
    const __m128 inverse = _mm_div_ps(one, viewZ);
    const __m128 sx = _mm_mul_ps(_mm_set1_ps(g.hw), _mm_add_ps(_mm_mul_ps(viewX, inverse), one));
    const __m128 sy = _mm_mul_ps(_mm_set1_ps(g.hh), _mm_sub_ps(one, _mm_mul_ps(viewY, inverse)));
    const __m128i z = _mm_cvttps_epi32(viewZ);
    const __m128i depth = _mm_srai_epi32(_mm_slli_epi32(z, 16), 16);
    const __m128i u = _mm_slli_epi32(_mm_add_epi32(_mm_set1_epi32(c), _mm_setr_epi32(0, 1, 2, 3)), 7);
    // depth and u, v and aux: the two 32-bit words after sx and sy.
    const __m128i depthU = _mm_or_si128(_mm_and_si128(z, _mm_set1_epi32(0xFFFF)), _mm_slli_epi32(u, 16));
    const __m128i vAux = _mm_or_si128(_mm_set1_epi32(128 * g.r), _mm_slli_epi32(y, 16));
    const __m128 xy01 = _mm_unpacklo_ps(sx, sy), xy23 = _mm_unpackhi_ps(sx, sy);
    const __m128i rest01 = _mm_unpacklo_epi32(depthU, vAux), rest23 = _mm_unpackhi_epi32(depthU, vAux);
    auto store = [](ProjectedVertex* p, __m128 xy, __m128i rest, bool high) {
        const __m128i v = high ? _mm_unpackhi_epi64(_mm_castps_si128(xy), rest)
                               : _mm_unpacklo_epi64(_mm_castps_si128(xy), rest);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
    };
    store(out + c, xy01, rest01, false);
    store(out + c + 1, xy01, rest01, true);
    store(out + c + 2, xy23, rest23, false);
    store(out + c + 3, xy23, rest23, true);
    _mm_storeu_ps(screen.x + k, sx);
    _mm_storeu_ps(screen.y + k, sy);
    // Sides as vertexOutcode gives them: comparisons with not a number fail.
    const __m128 width = _mm_set1_ps(g.width), height4 = _mm_set1_ps(g.height), origin = _mm_setzero_ps();
    const __m128i sides = _mm_or_si128(
        _mm_or_si128(_mm_and_si128(_mm_castps_si128(_mm_cmplt_ps(sx, origin)), _mm_set1_epi32(OUT_LEFT)),
                     _mm_and_si128(_mm_castps_si128(_mm_cmpge_ps(sx, width)), _mm_set1_epi32(OUT_RIGHT))),
        _mm_or_si128(_mm_and_si128(_mm_castps_si128(_mm_cmplt_ps(sy, origin)), _mm_set1_epi32(OUT_ABOVE)),
                     _mm_and_si128(_mm_castps_si128(_mm_cmpge_ps(sy, height4)), _mm_set1_epi32(OUT_BELOW))));
    const __m128i near = _mm_and_si128(_mm_cmplt_epi32(depth, _mm_set1_epi32(1)), _mm_set1_epi32(OUT_NEAR));
    // Bytes 0-3 the sides, 4-7 the disc flags (-1 saturates to 0xFF).
    const __m128i inDisc = _mm_xor_si128(_mm_cmpeq_epi32(y, zero), _mm_set1_epi32(-1));
    const __m128i packed = _mm_packs_epi16(_mm_packs_epi32(_mm_or_si128(sides, near), inDisc), zero);
    const int32_t sideBytes = _mm_cvtsi128_si32(packed), discBytes = _mm_cvtsi128_si32(_mm_srli_si128(packed, 4));
    std::memcpy(screen.codes + k, &sideBytes, sizeof sideBytes);
    std::memcpy(screen.inDisc + k, &discBytes, sizeof discBytes);
}

// The cells of grid row r whose triangles pass submitCodedTriangle's tests
// and touch the disc, sixteen at a time: bit c of first for the triangle
// (k, k + 17, k + 1) of cell c, of second for (k + 1, k + 17, k + 18), with
// k = 17 r + c. The facing test is its cross product lane by lane.
void cellsToQueue(const GridScreen& s, int32_t r, uint32_t& first, uint32_t& second) {
    const int32_t k = 17 * r;
    auto bytes = [k](const uint8_t* p, int32_t o) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k + o)); };
    const __m128i zero = _mm_setzero_si128(), near = _mm_set1_epi8(static_cast<char>(OUT_NEAR));
    // No vertex too near and no side of the frame that all three are beyond.
    auto onScreen = [&](__m128i a, __m128i b, __m128i c) {
        const __m128i refused = _mm_or_si128(_mm_and_si128(_mm_or_si128(_mm_or_si128(a, b), c), near),
                                             _mm_and_si128(_mm_and_si128(a, b), c));
        return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(refused, zero)));
    };
    auto touches = [&](__m128i a, __m128i b, __m128i c) {
        return static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), c)));
    };
    const __m128i c0 = bytes(s.codes, 0), c1 = bytes(s.codes, 1), c17 = bytes(s.codes, 17), c18 = bytes(s.codes, 18);
    const __m128i d0 = bytes(s.inDisc, 0), d1 = bytes(s.inDisc, 1), d17 = bytes(s.inDisc, 17),
                  d18 = bytes(s.inDisc, 18);
    uint32_t facingFirst = 0, facingSecond = 0;
    for (int32_t q = 0; q < SHAPE_SPAN; q += 4) {
        auto at = [k, q](const float* p, int32_t o) { return _mm_loadu_ps(p + k + q + o); };
        const __m128 x0 = at(s.x, 0), x1 = at(s.x, 1), x17 = at(s.x, 17), x18 = at(s.x, 18);
        const __m128 y0 = at(s.y, 0), y1 = at(s.y, 1), y17 = at(s.y, 17), y18 = at(s.y, 18);
        // Vertices a, b, c in submission order: (c.y - a.y)(b.x - a.x) - (b.y - a.y)(c.x - a.x) > 0.
        auto facing = [](__m128 ax, __m128 ay, __m128 bx, __m128 by, __m128 cx, __m128 cy) {
            const __m128 cross = _mm_sub_ps(_mm_mul_ps(_mm_sub_ps(cy, ay), _mm_sub_ps(bx, ax)),
                                            _mm_mul_ps(_mm_sub_ps(by, ay), _mm_sub_ps(cx, ax)));
            return static_cast<uint32_t>(_mm_movemask_ps(_mm_cmpgt_ps(cross, _mm_setzero_ps())));
        };
        facingFirst |= facing(x0, y0, x17, y17, x1, y1) << q;
        facingSecond |= facing(x1, y1, x17, y17, x18, y18) << q;
    }
    first = onScreen(c0, c17, c1) & touches(d0, d1, d17) & facingFirst;
    second = onScreen(c1, c17, c18) & touches(d1, d18, d17) & facingSecond;
}
#endif

// The row's 17 vertices into out, and into screen from entry 17 r.
void projectGridRow(const GridRow& g, ProjectedVertex* out, GridScreen& screen) {
    const int32_t k = 17 * g.r;
    int32_t c = 0;
#if defined(__SSE2__)
    for (; c + 4 <= SHAPE_SPAN + 1; c += 4) projectFourGridVertices(g, c, out, screen, k + c);
#endif
    for (; c <= SHAPE_SPAN; c++) projectGridVertex(g, c, out[c], screen, k + c);
}

// Appends the 289 grid vertices of one rock and submits the triangles of the
// cells that touch its disc. The caller has checked that the pool holds them.
constexpr int32_t GRID_CENTRE = SHAPE_SPAN / 2;  // the centre row and column

int32_t rockShapeOf(int32_t slot) {
    return (slot + 16 * static_cast<int32_t>(world.rockGroupCount)) & 255;
}

int32_t rockStep(int32_t size) {
    return (256 * size) / 17;
}

int32_t rockHeightShift(int32_t size) {
    return size >= 4 ? 0 : (size >= 2 ? 1 : 2);
}

void meshRock(const VisibleRock& rock) {
    int32_t size = world.rocks[rock.slot].size;
    int32_t half = rockHalfSide(size);
    int32_t step = rockStep(size);
    int32_t shift = rockHeightShift(size);
    int32_t shape = rockShapeOf(rock.slot);
    const ViewTransform& t = rock.transform;

    // Per column and per row terms of X = tx + M00 x + M02 z, Z = tz + M20 x + M22 z.
    float columnX[SHAPE_SPAN + 1];
    float columnZ[SHAPE_SPAN + 1];
    for (int32_t c = 0; c <= SHAPE_SPAN; c++) {
        float x = static_cast<float>(-half + c * step);
        columnX[c] = t.t[0] + t.m[0] * x;
        columnZ[c] = t.t[2] + t.m[6] * x;
    }

    batchBase = vertexCount;
    ProjectedVertex* out = vertexPool + vertexCount;
    GridScreen screen;
    GridRow row;
    row.columnX = columnX;
    row.columnZ = columnZ;
    row.viewY = t.t[1];
    row.hw = frameBuffer.halfWidth;
    row.hh = frameBuffer.halfHeight;
    row.width = static_cast<float>(frameBuffer.width);
    row.height = static_cast<float>(frameBuffer.height);
    row.shift = shift;
    for (int32_t r = 0; r <= SHAPE_SPAN; r++) {
        float z = static_cast<float>(-half + r * step);
        row.rowX = t.m[2] * z;
        row.rowZ = t.m[8] * z;
        row.heights = rockShapeRow(shape, r);
        row.r = r;
        projectGridRow(row, out + 17 * r, screen);
    }
    vertexCount += ROCK_GRID_VERTICES;

    // Only cells with a corner inside the disc (aux non-zero) reach the list,
    // as one item group: a rock hidden behind nearer ones is passed over whole.
    currentGroup = beginItemGroup(batchBase, vertexCount);
    for (int32_t r = 0; r < SHAPE_SPAN; r++) {
#if defined(__SSE2__)
        uint32_t first, second;
        cellsToQueue(screen, r, first, second);
        for (uint32_t cells = first | second; cells != 0; cells &= cells - 1) {
            const int32_t c = __builtin_ctz(cells), i = batchBase + 17 * r + c;
            if ((first >> c) & 1) addTriangle(i, i + 17, i + 1);
            if ((second >> c) & 1) addTriangle(i + 1, i + 17, i + 18);
        }
#else
        const uint8_t* code = screen.codes;
        for (int32_t c = 0; c < SHAPE_SPAN; c++) {
            const int32_t k = 17 * r + c, i = batchBase + k;
            if ((screen.inDisc[k] | screen.inDisc[k + 1] | screen.inDisc[k + 17]) != 0) {
                submitCodedTriangle(i, i + 17, i + 1, code[k], code[k + 17], code[k + 1]);
            }
            if ((screen.inDisc[k + 1] | screen.inDisc[k + 18] | screen.inDisc[k + 17]) != 0) {
                submitCodedTriangle(i + 1, i + 17, i + 18, code[k + 1], code[k + 17], code[k + 18]);
            }
        }
#endif
    }
    currentGroup = 0;
}

// Stable insertion sort of the visible rocks by distance, nearest first.
void sortVisibleRocks() {
    for (int32_t i = 1; i < visibleRockCount; i++) {
        VisibleRock moving = visibleRocks[i];
        int32_t j = i;
        while (j > 0 && visibleRocks[j - 1].distance > moving.distance) {
            visibleRocks[j] = visibleRocks[j - 1];
            j--;
        }
        visibleRocks[j] = moving;
    }
}

// What a rock's mesh can reach before it is built: no depth key below
// nearestKey, no pixel outside [x0, x1) x [y0, y1) (clipped to the frame).
struct RockReach {
    int32_t nearestKey;
    int32_t x0, x1, y0, y1;
};

// A screen coordinate held to [0, limit]; not a number gives 0.
int32_t reachCoord(float f, int32_t limit) {
    if (!(f > 0.0f)) return 0;
    if (f >= static_cast<float>(limit)) return limit;
    return static_cast<int32_t>(f);
}

// Every triangle of a grid has a vertex with a height and its other two
// within one row and one column of it. So the vertices used lie within
// grid steps D of the centre (rows and columns added), D being two more
// than the farthest cell with a height, and the mesh within the prism over
// that octagon from the ground up to the highest cell: it projects inside
// the box of the prism's corners, and lies no nearer than its nearest
// corner, up to rounding, for which box and key keep two pixels and one
// unit of room. False for a rock reaching nearer than two units or farther
// than a depth can hold: its keys are not bounded so.
bool rockReach(const VisibleRock& rock, RockReach& reach) {
    const int32_t size = world.rocks[rock.slot].size;
    const int32_t shape = rockShapeOf(rock.slot);
    const RockShapeSummary& summary = rockShapeSummaries[shape];
    const uint8_t tallest = summary.tallest;
    const int32_t farthest = summary.farthest;
    if (farthest < 0) {
        // No cell with a height: no triangle.
        reach = RockReach{};
        return true;
    }
    const int32_t d = farthest + 2 < 2 * GRID_CENTRE ? farthest + 2 : 2 * GRID_CENTRE;
    const int32_t along = d < GRID_CENTRE ? d : GRID_CENTRE, across = d - along;
    // The octagon's corners as (column, row) steps from the centre.
    const int32_t corners[8][2] = {{-along, -across}, {-along, across}, {along, -across}, {along, across},
                                   {-across, -along}, {across, -along}, {-across, along}, {across, along}};
    const ViewTransform& t = rock.transform;
    const float bottom = t.t[1], top = t.t[1] + static_cast<float>((2 * tallest) >> rockHeightShift(size));
    float nearZ = 3.0e38f;
    float left = 3.0e38f, right = -3.0e38f, above = 3.0e38f, below = -3.0e38f;
    const float hw = frameBuffer.halfWidth, hh = frameBuffer.halfHeight;
    const int32_t half = rockHalfSide(size), step = rockStep(size);
    for (const auto& corner : corners) {
        const float x = static_cast<float>(-half + (GRID_CENTRE + corner[0]) * step);
        const float z = static_cast<float>(-half + (GRID_CENTRE + corner[1]) * step);
        const float viewX = (t.t[0] + t.m[0] * x) + t.m[2] * z;
        const float viewZ = (t.t[2] + t.m[6] * x) + t.m[8] * z;
        if (!(viewZ >= 2.0f) || !(viewZ < 30000.0f)) return false;
        nearZ = viewZ < nearZ ? viewZ : nearZ;
        const float inverse = 1.0f / viewZ;
        const float sx = hw * (viewX * inverse + 1.0f);
        const float syBottom = hh * (1.0f - bottom * inverse), syTop = hh * (1.0f - top * inverse);
        left = sx < left ? sx : left;
        right = sx > right ? sx : right;
        above = syTop < above ? syTop : above;
        below = syBottom > below ? syBottom : below;
    }
    reach.nearestKey = static_cast<int32_t>(nearZ) - 1;
    reach.x0 = reachCoord(left - 2.0f, frameBuffer.width);
    reach.x1 = reachCoord(right + 3.0f, frameBuffer.width);
    reach.y0 = reachCoord(above - 2.0f, frameBuffer.height);
    reach.y1 = reachCoord(below + 3.0f, frameBuffer.height);
    return true;
}

// Meshes the first count visible rocks in their order, but passes over every
// rock that nearer things already hide. No rock still to come queues into
// the buckets below the least nearest key of those rocks, so these buckets
// are drawn before a rock's box is tested against the mask; what is drawn
// then can only grow, so a rock found hidden could not have shown.
void meshUnhiddenRocks(int32_t count) {
    static RockReach reaches[MAX_ROCKS];
    static bool bounded[MAX_ROCKS];
    static int32_t drawable[MAX_ROCKS + 1];  // the least nearest key from rock i on
    drawable[count] = DEPTH_BUCKETS;
    for (int32_t i = count - 1; i >= 0; i--) {
        bounded[i] = rockReach(visibleRocks[i], reaches[i]);
        const int32_t key = bounded[i] ? reaches[i].nearestKey : 0;
        drawable[i] = key < drawable[i + 1] ? key : drawable[i + 1];
    }
    hiddenRocksPassed = 0;
    for (int32_t i = 0; i < count; i++) {
        const RockReach& reach = reaches[i];
        if (bounded[i]) {
            renderBucketsBelow(drawable[i]);
            if (reach.x0 >= reach.x1 || reach.y0 >= reach.y1 ||
                boxFullyDrawn(reach.x0, reach.x1, reach.y0, reach.y1)) {
                hiddenRocksPassed++;
                continue;
            }
        }
        // Drawing the buckets changed the submission state.
        currentTexture = textureImages[TEXTURE_ROCK];
        currentShade = rockShade(visibleRocks[i].distance);
        meshRock(visibleRocks[i]);
    }
    currentTexture = textureImages[TEXTURE_ROCK];
    if (count > 0) currentShade = rockShade(visibleRocks[count - 1].distance);
}

}  // namespace

bool passHiddenRocks = true;
int32_t hiddenRocksPassed;

void drawRocks(const ViewTransform& camera) {
    currentTexture = textureImages[TEXTURE_ROCK];
    float viewerX = world.ships[0].x;
    float viewerZ = world.ships[0].z;

    // Pass 1: place every live rock and keep those whose centre can reach into view.
    visibleRockCount = 0;
    for (int32_t slot = 0; slot < MAX_ROCKS; slot++) {
        if (!rockAlive(slot, world.rocks[slot].size)) {
            continue;
        }
        VisibleRock& rock = visibleRocks[visibleRockCount];
        ViewTransform& t = rock.transform;
        placeRockTransform(slot, t);
        rock.slot = slot;
        rock.distance = wrappedDistance(t.t[0], t.t[2], viewerX, viewerZ);
        composeTransform(t, t, camera);
        float half = static_cast<float>(rockHalfSide(world.rocks[slot].size));
        float reach = t.t[2] + 2.0f * half;
        if (t.t[2] > -half && t.t[0] < reach && t.t[0] > -reach) {
            visibleRockCount++;
        }
    }

    // The draw list addresses only the first ADDRESSABLE_VERTICES of the pool.
    // When the visible rocks do not all fit, mesh the nearest first and stop at
    // the first that no longer fits; otherwise keep slot order.
    if (!reserveVertices(visibleRockCount * ROCK_GRID_VERTICES)) {
        sortVisibleRocks();
    }
    int32_t fitting = 0;
    while (fitting < visibleRockCount && reserveVertices((fitting + 1) * ROCK_GRID_VERTICES)) fitting++;

    // Pass 2: shade and mesh, passing over hidden rocks where the frame can be
    // drawn.
    if (passHiddenRocks && frameDrawable()) {
        meshUnhiddenRocks(fitting);
        return;
    }
    hiddenRocksPassed = 0;
    for (int32_t i = 0; i < fitting; i++) {
        currentShade = rockShade(visibleRocks[i].distance);
        meshRock(visibleRocks[i]);
    }
}
