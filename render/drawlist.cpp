// The draw list: triangle tests and insertion into depth buckets, and the
// nearest-first walk that hands each item to its filler.
#include "render/drawlist.h"

#include <cstring>

#include "render/camera.h"
#include "render/coverage.h"
#include "render/framebuffer.h"
#include "render/lines.h"
#include "render/spans.h"

DrawItem drawItems[ITEM_POOL_SIZE];
int32_t itemCount;
uint16_t bucketHeads[DEPTH_BUCKETS];
const uint8_t* currentTexture;
int32_t currentShade;

void clearDrawList() {
    std::memset(bucketHeads, 0, sizeof bucketHeads);
    itemCount = 1;
    vertexCount = 0;
}

bool usableVertex(int32_t i) { return i >= 0 && i < ADDRESSABLE_VERTICES && i < vertexCount; }

bool pushItem(int32_t key, int16_t a, int16_t b, int16_t c, const uint8_t* texture, int32_t shade) {
    if (key < 0 || key >= DEPTH_BUCKETS) return false;
    // Item 0 ends every bucket list, so it never holds an item.
    if (itemCount < 1) itemCount = 1;
    if (itemCount >= ITEM_POOL_SIZE) return false;
    DrawItem& item = drawItems[itemCount];
    item.a = a;
    item.b = b;
    item.c = c;
    item.next = bucketHeads[key];
    item.texture = texture;
    item.shade = shade;
    bucketHeads[key] = static_cast<uint16_t>(itemCount);
    itemCount++;
    return true;
}

void submitTriangle(const uint16_t tri[3]) {
    if (batchBase < 0 || batchBase >= ADDRESSABLE_VERTICES) return;
    int32_t i1 = batchBase + tri[0], i2 = batchBase + tri[1], i3 = batchBase + tri[2];
    if (!usableVertex(i1) || !usableVertex(i2) || !usableVertex(i3)) return;
    const ProjectedVertex& v1 = vertexPool[i1];
    const ProjectedVertex& v2 = vertexPool[i2];
    const ProjectedVertex& v3 = vertexPool[i3];
    if (v1.depth < 1 || v2.depth < 1 || v3.depth < 1) return;
    float w = static_cast<float>(frameBuffer.width);
    float h = static_cast<float>(frameBuffer.height);
    if (v1.sx < 0.0f && v2.sx < 0.0f && v3.sx < 0.0f) return;
    if (v1.sx >= w && v2.sx >= w && v3.sx >= w) return;
    if (v1.sy < 0.0f && v2.sy < 0.0f && v3.sy < 0.0f) return;
    if (v1.sy >= h && v2.sy >= h && v3.sy >= h) return;
    // Clockwise on the screen (y down) faces the viewer; degenerate is dropped.
    float cross = (v3.sy - v1.sy) * (v2.sx - v1.sx) - (v2.sy - v1.sy) * (v3.sx - v1.sx);
    if (!(cross > 0.0f)) return;
    addTriangle(i1, i2, i3);
}

void addTriangle(int32_t i1, int32_t i2, int32_t i3) {
    if (!usableVertex(i1) || !usableVertex(i2) || !usableVertex(i3)) return;
    const ProjectedVertex& v1 = vertexPool[i1];
    const ProjectedVertex& v2 = vertexPool[i2];
    const ProjectedVertex& v3 = vertexPool[i3];
    int32_t sum = v1.depth + v2.depth + v3.depth;
    int32_t key = static_cast<int32_t>(static_cast<float>(sum) * 0.33333334f);
    if (key < 1 || key > DEPTH_BUCKETS - 1) return;
    if (currentShade == SHADOW_SHADE) key = DEPTH_BUCKETS - 1;
    // Keep the winding, starting at the topmost vertex (ties to the earlier).
    int32_t a = i1, b = i2, c = i3;
    if (v1.sy <= v2.sy && v1.sy <= v3.sy) {
    } else if (v2.sy <= v3.sy) {
        a = i2, b = i3, c = i1;
    } else {
        a = i3, b = i1, c = i2;
    }
    pushItem(key, static_cast<int16_t>(a), static_cast<int16_t>(b), static_cast<int16_t>(c), currentTexture,
             currentShade);
}

void renderDrawList() {
    if (!frameDrawable()) return;
    for (int32_t key = 0; key < DEPTH_BUCKETS; key++) {
        // Nearest first: the first writer of a pixel is the one that stays.
        for (uint32_t i = bucketHeads[key]; i != 0 && i < ITEM_POOL_SIZE; i = drawItems[i].next) {
            const DrawItem& item = drawItems[i];
            if (item.a >= 0) {
                if (item.texture == nullptr && item.shade == 0) continue;
                currentShade = item.shade;
                currentTexture = item.texture;
                const ProjectedVertex& v1 = vertexPool[item.a];
                const ProjectedVertex& v2 = vertexPool[item.b];
                const ProjectedVertex& v3 = vertexPool[item.c];
                setCurrentTriangle(v1, v2, v3);
                fillTriangle(v1, v2, v3);
            } else if (item.a == ITEM_LINE) {
                drawLine(vertexPool[item.b], vertexPool[item.c], item.shade);
            } else if (item.a == ITEM_POINT) {
                drawPoint(vertexPool[item.b], item.shade);
            }
        }
    }
}
