// Rocks into the draw list: one 17 x 17 height grid per visible rock, nearest kept when the pool runs short.
#include "content/rockmesh.h"

#include "content/assets.h"
#include "content/rockshapes.h"
#include "render/drawlist.h"
#include "render/framebuffer.h"
#include "sim/rocks.h"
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

// Appends the 289 grid vertices of one rock and submits the triangles of the
// cells that touch its disc. The caller has checked that the pool holds them.
void meshRock(const VisibleRock& rock) {
    int32_t size = world.rocks[rock.slot].size;
    int32_t half = rockHalfSide(size);
    int32_t step = (256 * size) / 17;
    int32_t shift = size >= 4 ? 0 : (size >= 2 ? 1 : 2);
    int32_t shape = (rock.slot + 16 * static_cast<int32_t>(world.rockGroupCount)) & 255;
    const ViewTransform& t = rock.transform;
    float hw = frameBuffer.halfWidth;
    float hh = frameBuffer.halfHeight;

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
    uint8_t codes[ROCK_GRID_VERTICES];  // each vertex's side of the frame, tested once
    uint8_t* code = codes;
    const float width = static_cast<float>(frameBuffer.width), height = static_cast<float>(frameBuffer.height);
    for (int32_t r = 0; r <= SHAPE_SPAN; r++) {
        float z = static_cast<float>(-half + r * step);
        float rowX = t.m[2] * z;
        float rowZ = t.m[8] * z;
        for (int32_t c = 0; c <= SHAPE_SPAN; c++) {
            int32_t y = (2 * rockShapeCell(shape, r, c)) >> shift;
            float viewX = columnX[c] + rowX;
            float viewZ = columnZ[c] + rowZ;
            float viewY = t.t[1] + static_cast<float>(y);
            float inverse = 1.0f / viewZ;
            out->sx = hw * (viewX * inverse + 1.0f);
            out->sy = hh * (1.0f - viewY * inverse);
            out->depth = static_cast<int16_t>(static_cast<int32_t>(viewZ));
            out->u = static_cast<int16_t>(128 * c);
            out->v = static_cast<int16_t>(128 * r);
            out->aux = static_cast<int16_t>(y);
            *code++ = static_cast<uint8_t>(vertexOutcode(*out, width, height));
            out++;
        }
    }
    vertexCount += ROCK_GRID_VERTICES;

    // Only cells with a corner inside the disc (aux non-zero) reach the list,
    // as one item group: a rock hidden behind nearer ones is passed over whole.
    currentGroup = beginItemGroup(batchBase, vertexCount);
    const ProjectedVertex* grid = vertexPool + batchBase;
    for (int32_t r = 0; r < SHAPE_SPAN; r++) {
        for (int32_t c = 0; c < SHAPE_SPAN; c++) {
            const int32_t k = 17 * r + c, i = batchBase + k;
            if (grid[k].aux != 0 || grid[k + 1].aux != 0 || grid[k + 17].aux != 0) {
                submitCodedTriangle(i, i + 17, i + 1, codes[k], codes[k + 17], codes[k + 1]);
            }
            if (grid[k + 1].aux != 0 || grid[k + 18].aux != 0 || grid[k + 17].aux != 0) {
                submitCodedTriangle(i + 1, i + 17, i + 18, codes[k + 1], codes[k + 17], codes[k + 18]);
            }
        }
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

}  // namespace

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

    // Pass 2: shade and mesh.
    for (int32_t i = 0; i < visibleRockCount; i++) {
        if (!reserveVertices(ROCK_GRID_VERTICES)) {
            break;
        }
        currentShade = rockShade(visibleRocks[i].distance);
        meshRock(visibleRocks[i]);
    }
}
