// The other ship, wrecks, shots and debris into the vertex pool and the draw list.
#include "content/objects.h"

#include "content/assets.h"
#include "render/drawlist.h"
#include "render/framebuffer.h"
#include "render/lines.h"
#include "core/clock.h"
#include "core/controls.h"
#include "core/world.h"

int32_t liveBulletCount;

void placeShipTransform(int32_t ship, ViewTransform& t, uint16_t extra) {
    if (ship < 0 || ship >= SHIP_RECORDS) return;
    const Ship& s = world.ships[ship];
    t.t[0] = s.x;
    t.t[1] = 0.0f;
    t.t[2] = s.z;
    setObjectTransform(t, static_cast<uint16_t>(s.heading + extra));
}

namespace {

constexpr int32_t HULL_PARTS = 6;         // parts 0..5; a wreck shows only these
constexpr int32_t SHADOW_PART = 6;
constexpr int32_t FLAME_PART = 7;
constexpr int32_t FLAME_TIP = 4;
constexpr int32_t FLAME_VERTEX_CAPACITY = 8;
constexpr int32_t FLAME_BASE_LENGTH = 100;
constexpr int32_t FLAME_THRUST_LENGTH = 150;
constexpr uint32_t EVERY_BYTE = 0x01010101u;

// The flame is drawn from this copy, so the shared model is never written.
ModelVertex flameVertices[FLAME_VERTEX_CAPACITY];

// Moves a ship or wreck record to its image nearest ship 0 and into view
// space; false when its centre is behind the viewer or far outside the view.
bool placeShipInView(int32_t record, const ViewTransform& camera, ViewTransform& t) {
    placeShipTransform(record, t, 0x8000);
    wrappedDistance(t.t[0], t.t[2], world.ships[0].x, world.ships[0].z);
    composeTransform(t, t, camera);
    float radius = static_cast<float>(SHIP_CULL_RADIUS);
    float reach = t.t[2] + 2.0f * radius;
    return t.t[2] > -radius && t.t[0] >= -reach && t.t[0] <= reach;
}

// Projects one model part and submits its triangles with the current
// texture and shade; a part the addressable pool cannot hold is left out.
void drawPart(const ModelVertex* vertices, int32_t count, const ShipPart& part, const ViewTransform& t) {
    if (vertices == nullptr || count <= 0 || !reserveVertices(count)) {
        return;
    }
    projectVertices(vertices, count, t);
    for (int32_t i = 0; i < part.triangleCount; i++) {
        const uint16_t* v = part.triangles[i].v;
        if (v[0] < count && v[1] < count && v[2] < count) {
            submitTriangle(v);
        }
    }
}

// World point through the full camera matrix into the pool; false (nothing
// appended) when it is nearer than Z = 1 or the pool is full.
bool appendViewPoint(float x, float y, float z, const ViewTransform& camera) {
    const float* m = camera.m;
    float viewZ = m[6] * x + m[7] * y + m[8] * z + camera.t[2];
    if (viewZ < 1.0f || !reserveVertices(1)) {
        return false;
    }
    float viewX = m[0] * x + m[1] * y + m[2] * z + camera.t[0];
    float viewY = m[3] * x + m[4] * y + m[5] * z + camera.t[1];
    // Shots and debris project as halfWidth * (X / Z + 1), halfHeight * (1 - Y / Z).
    ProjectedVertex p = projectPoint(viewX, viewY, viewZ);
    p.sx = frameBuffer.halfWidth * (viewX / viewZ + 1.0f);
    p.sy = frameBuffer.halfHeight * (1.0f - viewY / viewZ);
    vertexPool[vertexCount] = p;
    vertexCount++;
    return true;
}

float viewDepth(float x, float y, float z, const ViewTransform& camera) {
    const float* m = camera.m;
    return m[6] * x + m[7] * y + m[8] * z + camera.t[2];
}

}  // namespace

void drawShip(int32_t ship, const ViewTransform& camera) {
    if (ship < 0 || ship >= SHIP_RECORDS) {
        return;
    }
    ViewTransform t;
    if (!placeShipInView(ship, camera, t)) {
        return;
    }
    static const uint8_t* const partTextures[HULL_PARTS] = {
        textureImages[TEXTURE_PODS],       textureImages[TEXTURE_PODS],      textureImages[TEXTURE_SKY],
        textureImages[TEXTURE_FRONT_HULL], textureImages[TEXTURE_TAIL], textureImages[TEXTURE_REAR_HULL],
    };
    for (int32_t p = 0; p < HULL_PARTS; p++) {
        currentTexture = partTextures[p];
        currentShade = 0;
        drawPart(shipParts[p].vertices, shipParts[p].vertexCount, shipParts[p], t);
    }

    currentTexture = nullptr;
    currentShade = SHADOW_SHADE;
    drawPart(shipParts[SHADOW_PART].vertices, shipParts[SHADOW_PART].vertexCount, shipParts[SHADOW_PART], t);

    // The flame flickers over 32 ticks: g climbs 0..15, falls 14..0, rests at 0.
    const ShipPart& flame = shipParts[FLAME_PART];
    int32_t g = static_cast<int32_t>(ticksDue & 31);
    if (g > 15) {
        g = 30 - g;
    }
    if (g < 0) {
        g = 0;
    }
    int32_t count = flame.vertices == nullptr ? 0 : flame.vertexCount;
    if (count > FLAME_VERTEX_CAPACITY) {
        count = FLAME_VERTEX_CAPACITY;
    }
    for (int32_t i = 0; i < count; i++) {
        flameVertices[i] = flame.vertices[i];
    }
    if (count > FLAME_TIP) {
        int32_t length = (world.ships[ship].controls & THRUST) ? FLAME_THRUST_LENGTH : FLAME_BASE_LENGTH;
        flameVertices[FLAME_TIP].z = static_cast<int16_t>(length + 2 * g);
    }
    currentShade = static_cast<int32_t>(static_cast<uint32_t>(g + 16) * EVERY_BYTE);
    drawPart(flameVertices, count, flame, t);
    currentShade = 0;
}

void drawWreck(int32_t k, const ViewTransform& camera) {
    if (k < 0 || k >= MAX_WRECKS) {
        return;
    }
    currentTexture = nullptr;
    currentShade = static_cast<int32_t>(static_cast<uint32_t>(world.wrecks[k].countdown) * EVERY_BYTE);
    ViewTransform t;
    if (placeShipInView(WRECK_SHIP_BASE + k, camera, t)) {
        for (int32_t p = 0; p < HULL_PARTS; p++) {
            drawPart(shipParts[p].vertices, shipParts[p].vertexCount, shipParts[p], t);
        }
    }
    currentShade = 0;
}

void drawWrecks(const ViewTransform& camera) {
    for (int32_t k = 0; k < MAX_WRECKS; k++) {
        if (world.wrecks[k].countdown != 0) {
            drawWreck(k, camera);
        }
    }
}

void drawBullet(int32_t slot, const ViewTransform& camera) {
    if (slot < 0 || slot >= MAX_BULLETS) {
        return;
    }
    Bullet& bullet = world.bullets[slot];
    wrappedDistance(bullet.x, bullet.z, world.ships[0].x, world.ships[0].z);
    float y = static_cast<float>(BULLET_HEIGHT);
    float ticks = static_cast<float>(BULLET_STREAK_TICKS);
    float farX = bullet.x + ticks * bullet.vx;
    float farZ = bullet.z + ticks * bullet.vz;
    // Lines are not clipped: both ends must lie in front of the viewer.
    if (viewDepth(bullet.x, y, bullet.z, camera) < 1.0f || viewDepth(farX, y, farZ, camera) < 1.0f ||
        !reserveVertices(2)) {
        return;
    }
    int32_t first = vertexCount;
    appendViewPoint(bullet.x, y, bullet.z, camera);
    appendViewPoint(farX, y, farZ, camera);
    addLine(first, first + 1, BULLET_COLOUR);
}

void drawBullets(const ViewTransform& camera) {
    liveBulletCount = 0;
    for (int32_t slot = 0; slot < MAX_BULLETS; slot++) {
        if (world.bullets[slot].life != 0) {
            drawBullet(slot, camera);
            liveBulletCount++;
        }
    }
}

void projectDebris(const ViewTransform& camera) {
    float viewerX = world.ships[0].x;
    float viewerZ = world.ships[0].z;
    for (int32_t i = 0; i < MAX_DEBRIS; i++) {
        const Debris& d = world.debris[i];
        if (d.life == 0) {
            continue;
        }
        // Seen at the image nearest ship 0, like every other object; the record keeps its position.
        float x = d.x;
        float z = d.z;
        wrappedDistance(x, z, viewerX, viewerZ);
        int32_t index = vertexCount;
        if (!appendViewPoint(x, d.y, z, camera)) {
            continue;
        }
        int32_t k = (d.life * 63) >> 7;
        if (k != 0) {
            addPoint(index, RAMP_BASE + k);
        }
    }
}
