// Object transforms, the camera, and projection into the frame's vertex pool.
#include "render/camera.h"

#include "render/framebuffer.h"
#include "core/geometry.h"

ProjectedVertex vertexPool[VERTEX_POOL_SIZE];
int32_t vertexCount;
int32_t batchBase;

ViewTransform viewerTransform;
ViewTransform cameraTransform;

namespace {
// View depth as the i16 the draw list keys on: truncated toward zero, held
// inside the i16 range (far beyond the last bucket either way); NaN is
// treated as behind the eye.
int16_t depthOf(float z) {
    if (z >= 32767.0f) return 32767;
    if (z > -32768.0f) return static_cast<int16_t>(static_cast<int32_t>(z));
    return -32768;
}
}  // namespace

void setObjectTransform(ViewTransform& t, uint16_t a) {
    double theta = angleRadians(a);
    float c = static_cast<float>(worldCos(theta));
    float s = static_cast<float>(worldSin(theta));
    t.m[0] = c;
    t.m[1] = 0.0f;
    t.m[2] = -s;
    t.m[3] = 0.0f;
    t.m[4] = 1.0f;
    t.m[5] = 0.0f;
    t.m[6] = s;
    t.m[7] = 0.0f;
    t.m[8] = c;
}

void composeTransform(ViewTransform& out, const ViewTransform& object, const ViewTransform& camera) {
    ViewTransform r;
    for (int32_t i = 0; i < 3; i++) {
        for (int32_t j = 0; j < 3; j++) {
            r.m[i * 3 + j] = camera.m[i * 3 + 0] * object.m[0 * 3 + j] + camera.m[i * 3 + 1] * object.m[1 * 3 + j] +
                             camera.m[i * 3 + 2] * object.m[2 * 3 + j];
        }
        r.t[i] = camera.m[i * 3 + 0] * object.t[0] + camera.m[i * 3 + 1] * object.t[1] +
                 camera.m[i * 3 + 2] * object.t[2] + camera.t[i];
    }
    out = r;
}

void setCamera(const ViewTransform& viewer) {
    ViewTransform c;
    for (int32_t i = 0; i < 3; i++) {
        for (int32_t j = 0; j < 3; j++) c.m[i * 3 + j] = viewer.m[j * 3 + i];
    }
    for (int32_t i = 0; i < 3; i++) {
        c.t[i] = -(c.m[i * 3 + 0] * viewer.t[0] + c.m[i * 3 + 1] * viewer.t[1] + c.m[i * 3 + 2] * viewer.t[2]);
    }
    cameraTransform = c;
}

bool reserveVertices(int32_t n) {
    return n >= 0 && vertexCount >= 0 && vertexCount <= ADDRESSABLE_VERTICES - n;
}

ProjectedVertex projectPoint(float x, float y, float z) {
    ProjectedVertex p{};
    float hw = frameBuffer.halfWidth;
    float hh = frameBuffer.halfHeight;
    p.sx = hw + hw * x / z;
    p.sy = hh - hh * y / z;
    p.depth = depthOf(z);
    return p;
}

void projectVertices(const ModelVertex* vertices, int32_t count, const ViewTransform& t) {
    if (vertexCount < 0) vertexCount = 0;
    batchBase = vertexCount;
    if (vertices == nullptr || count <= 0 || !reserveVertices(count)) return;
    // Only the five entries a turn about the vertical axis can set are read.
    const float m00 = t.m[0], m02 = t.m[2], m11 = t.m[4], m20 = t.m[6], m22 = t.m[8];
    ProjectedVertex* out = vertexPool + vertexCount;
    for (int32_t i = 0; i < count; i++) {
        const ModelVertex& v = vertices[i];
        float x = v.x, y = v.y, z = v.z;
        float vz = m20 * x + m22 * z + t.t[2];
        float vx = m00 * x + m02 * z + t.t[0];
        float vy = m11 * y + t.t[1];
        out[i] = projectPoint(vx, vy, vz);
        out[i].u = v.u;
        out[i].v = v.v;
    }
    vertexCount += count;
}
