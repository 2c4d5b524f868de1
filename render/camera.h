// Transforms, the camera and projection into the per-frame vertex pool.
#pragma once
#include <cstdint>

struct ViewTransform {
    float t[3];  // translation x, y, z
    float m[9];  // rows: M00 M01 M02, M10 M11 M12, M20 M21 M22
};

struct ModelVertex {
    int16_t x, y, z;
    int16_t u, v;
};

struct ProjectedVertex {
    float sx, sy;
    int16_t depth;  // view-space z truncated toward zero
    int16_t u, v;
    int16_t aux;    // free for the producer (rock height)
};

constexpr int32_t VERTEX_POOL_SIZE = 65536;
constexpr int32_t ADDRESSABLE_VERTICES = 32768;  // draw items use signed 16-bit indices

extern ProjectedVertex vertexPool[VERTEX_POOL_SIZE];
extern int32_t vertexCount;
extern int32_t batchBase;

extern ViewTransform viewerTransform;  // ship 0 raised by CAMERA_HEIGHT
extern ViewTransform cameraTransform;  // inverse of viewerTransform

// T.M = turn by a about the vertical axis; T.t untouched.
void setObjectTransform(ViewTransform& t, uint16_t a);
// out = camera after object; out may alias either input.
void composeTransform(ViewTransform& out, const ViewTransform& object, const ViewTransform& camera);
// cameraTransform = inverse of the viewer's rigid transform.
void setCamera(const ViewTransform& viewer);
// True when n more vertices fit in the part of the pool that draw items can
// address (vertexCount + n <= ADDRESSABLE_VERTICES). Producers that append
// vertices with their own loops ask this first and skip the object when false.
bool reserveVertices(int32_t n);
// Appends count projected vertices at vertexCount; batchBase = first of them.
// A batch that does not fit (reserveVertices(count) false) is refused whole:
// nothing is appended and batchBase = vertexCount, so every triangle then
// submitted for it refers past vertexCount and is refused by submitTriangle.
void projectVertices(const ModelVertex* vertices, int32_t count, const ViewTransform& t);
// The projection of one view-space point (X, Y, Z): sx, sy and depth as
// projectVertices computes them; u, v and aux are left zero.
ProjectedVertex projectPoint(float x, float y, float z);
