// The draw list: triangle tests and insertion into depth buckets, and the
// nearest-first walk that hands each item to its filler.
#include "render/drawlist.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "render/camera.h"
#include "render/coverage.h"
#include "render/framebuffer.h"
#include "render/lines.h"
#include "render/spans.h"
#include "render/triangles.h"

DrawItem drawItems[ITEM_POOL_SIZE];
int32_t itemCount;
uint16_t bucketHeads[DEPTH_BUCKETS];
const uint8_t* currentTexture;
int32_t currentShade;
uint16_t currentGroup;

namespace {
// The box around the group's vertices [first, end) of the pool, before
// truncation and clipping; the walk counts the group's items it has met and
// tests the box again every GROUP_RECHECK_ITEMS of them.
struct ItemGroup {
    float left, right, top, bottom;
    int32_t first, end;
    int32_t met, nextTest;
    bool hidden;
};

constexpr int32_t GROUP_RECHECK_ITEMS = 32;

ItemGroup itemGroups[ITEM_GROUP_CAPACITY];
int32_t itemGroupCount = 1;

// Buckets below drawnBuckets have been walked this frame.
int32_t drawnBuckets;

// Widens g's box over vertices [first, end) of the pool. fillTriangle takes a
// coordinate that is not a number as 0: so does the box. Selections rather
// than branches: a mesh's vertices come in no order.
void boundGroup(ItemGroup& g, int32_t first, int32_t end) {
#if defined(__SSE2__)
    // sx and sy of a vertex at once, with the same selections.
    __m128 low = _mm_set_ps(0.0f, 0.0f, g.top, g.left), high = _mm_set_ps(0.0f, 0.0f, g.bottom, g.right);
    for (int32_t i = first; i < end; i++) {
        __m128 p = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(&vertexPool[i].sx));
        p = _mm_and_ps(p, _mm_cmpord_ps(p, p));
        low = _mm_min_ps(p, low);
        high = _mm_max_ps(p, high);
    }
    alignas(16) float l[4], h[4];
    _mm_store_ps(l, low);
    _mm_store_ps(h, high);
    g.left = l[0];
    g.top = l[1];
    g.right = h[0];
    g.bottom = h[1];
#else
    for (int32_t i = first; i < end; i++) {
        const ProjectedVertex& v = vertexPool[i];
        const float x = v.sx == v.sx ? v.sx : 0.0f, y = v.sy == v.sy ? v.sy : 0.0f;
        g.left = x < g.left ? x : g.left;
        g.right = x > g.right ? x : g.right;
        g.top = y < g.top ? y : g.top;
        g.bottom = y > g.bottom ? y : g.bottom;
    }
#endif
}

// A coordinate truncated toward zero, as fillTriangle takes vertices, and held
// to [0, limit]; NaN gives 0.
int32_t groupCoord(float f, int32_t limit) {
    if (!(f > 0.0f)) return 0;
    if (f >= static_cast<float>(limit)) return limit;
    return static_cast<int32_t>(f);
}

// True when nothing of the group can still reach a pixel. Every triangle's
// spans lie in the columns from its leftmost to its rightmost truncated vertex
// and the rows from its top to its bottom one, so inside the group's box; the
// mask only fills up until the frame ends, so once hidden it stays hidden.
bool groupHidden(ItemGroup& g) {
    if (g.hidden) return true;
    if (++g.met < g.nextTest) return false;
    g.nextTest = g.met + GROUP_RECHECK_ITEMS;
    const int32_t x0 = groupCoord(g.left, frameBuffer.width), x1 = groupCoord(g.right, frameBuffer.width);
    const int32_t y0 = groupCoord(g.top, frameBuffer.height), y1 = groupCoord(g.bottom, frameBuffer.height);
    g.hidden = x0 >= x1 || y0 >= y1 || boxFullyDrawn(x0, x1, y0, y1);
    return g.hidden;
}
}  // namespace

uint16_t beginItemGroup(int32_t first, int32_t end) {
    if (itemGroupCount < 1) itemGroupCount = 1;
    if (itemGroupCount >= ITEM_GROUP_CAPACITY || first < 0 || end > vertexCount || first >= end) return 0;
    ItemGroup& g = itemGroups[itemGroupCount];
    g = ItemGroup{};
    g.left = g.top = 3.0e38f;
    g.right = g.bottom = -3.0e38f;
    g.first = first;
    g.end = end;
    g.nextTest = 1;
    boundGroup(g, first, end);
    return static_cast<uint16_t>(itemGroupCount++);
}

void clearDrawList() {
    std::memset(bucketHeads, 0, sizeof bucketHeads);
    itemCount = 1;
    itemGroupCount = 1;
    vertexCount = 0;
    drawnBuckets = 0;
}

namespace {
// How many vertices of the pool items may use: below both ADDRESSABLE_VERTICES
// and vertexCount.
uint32_t usableVertexCount() {
    return static_cast<uint32_t>(vertexCount < 0                      ? 0
                                 : vertexCount < ADDRESSABLE_VERTICES ? vertexCount
                                                                      : ADDRESSABLE_VERTICES);
}

// Not negative and below usableVertexCount() (inUse): one unsigned comparison each.
bool usableVertices(int32_t i1, int32_t i2, int32_t i3, uint32_t inUse) {
    return (static_cast<uint32_t>(i1) < inUse) & (static_cast<uint32_t>(i2) < inUse) &
           (static_cast<uint32_t>(i3) < inUse);
}
}  // namespace

bool usableVertex(int32_t i) { return static_cast<uint32_t>(i) < usableVertexCount(); }

bool pushItem(int32_t key, int16_t a, int16_t b, int16_t c, const uint8_t* texture, int32_t shade) {
    // A bucket already walked would never show it.
    if (key < drawnBuckets || key >= DEPTH_BUCKETS) return false;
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
    item.group = 0;
    item.key = static_cast<uint16_t>(key);
    bucketHeads[key] = static_cast<uint16_t>(itemCount);
    itemCount++;
    return true;
}

namespace {
// Queues a triangle of usable pool indices with its topmost vertex first,
// keyed by its mean depth.
void queueTriangle(int32_t i1, int32_t i2, int32_t i3) {
    const ProjectedVertex& v1 = vertexPool[i1];
    const ProjectedVertex& v2 = vertexPool[i2];
    const ProjectedVertex& v3 = vertexPool[i3];
    int32_t sum = v1.depth + v2.depth + v3.depth;
    int32_t key = static_cast<int32_t>(static_cast<float>(sum) * 0.33333334f);
    if (key < 1 || key > DEPTH_BUCKETS - 1) return;
    if (currentShade == SHADOW_SHADE) key = DEPTH_BUCKETS - 1;
    // Keep the winding, starting at the topmost vertex (ties to the earlier);
    // chosen by selection, as which vertex is topmost follows no pattern.
    const bool firstTop = (v1.sy <= v2.sy) & (v1.sy <= v3.sy);
    const bool secondTop = !firstTop & (v2.sy <= v3.sy);
    const int32_t a = firstTop ? i1 : secondTop ? i2 : i3;
    const int32_t b = firstTop ? i2 : secondTop ? i3 : i1;
    const int32_t c = firstTop ? i3 : secondTop ? i1 : i2;
    if (!pushItem(key, static_cast<int16_t>(a), static_cast<int16_t>(b), static_cast<int16_t>(c), currentTexture,
                  currentShade)) {
        return;
    }
    if (currentGroup == 0 || currentGroup >= itemGroupCount) return;
    const ItemGroup& g = itemGroups[currentGroup];
    // Inside [first, end): one unsigned comparison each (first < end).
    const uint32_t span = static_cast<uint32_t>(g.end - g.first);
    if ((static_cast<uint32_t>(i1 - g.first) < span) & (static_cast<uint32_t>(i2 - g.first) < span) &
        (static_cast<uint32_t>(i3 - g.first) < span)) {
        drawItems[itemCount - 1].group = currentGroup;
    }
}

// Clockwise on the screen (y down) faces the viewer; degenerate is dropped.
bool facesViewer(const ProjectedVertex& v1, const ProjectedVertex& v2, const ProjectedVertex& v3) {
    float cross = (v3.sy - v1.sy) * (v2.sx - v1.sx) - (v2.sy - v1.sy) * (v3.sx - v1.sx);
    return cross > 0.0f;
}
}  // namespace

void submitTriangle(const uint16_t tri[3]) {
    if (batchBase < 0 || batchBase >= ADDRESSABLE_VERTICES) return;
    int32_t i1 = batchBase + tri[0], i2 = batchBase + tri[1], i3 = batchBase + tri[2];
    if (!usableVertices(i1, i2, i3, usableVertexCount())) return;
    const float w = static_cast<float>(frameBuffer.width), h = static_cast<float>(frameBuffer.height);
    submitCodedTriangle(i1, i2, i3, vertexOutcode(vertexPool[i1], w, h), vertexOutcode(vertexPool[i2], w, h),
                        vertexOutcode(vertexPool[i3], w, h));
}

void submitCodedTriangle(int32_t i1, int32_t i2, int32_t i3, uint32_t code1, uint32_t code2, uint32_t code3) {
    if (!usableVertices(i1, i2, i3, usableVertexCount())) return;
    // Near enough, not wholly beyond one side of the frame, and facing the viewer.
    if (((code1 | code2 | code3) & OUT_NEAR) != 0 || (code1 & code2 & code3) != 0) return;
    if (!facesViewer(vertexPool[i1], vertexPool[i2], vertexPool[i3])) return;
    queueTriangle(i1, i2, i3);
}

void addTriangle(int32_t i1, int32_t i2, int32_t i3) {
    if (!usableVertices(i1, i2, i3, usableVertexCount())) return;
    queueTriangle(i1, i2, i3);
}

namespace {
// The items in the order of the bucket lists, nearest bucket first and the
// last pushed first within a bucket, found by counting the items of each
// bucket instead of following the links: the items' addresses are then
// known ahead and their reads overlap.
uint16_t walkOrder[ITEM_POOL_SIZE];
int32_t bucketEnds[DEPTH_BUCKETS];

// A triangle item's texture, shade and vertices as the current triangle.
void makeCurrent(const DrawItem& item) {
    currentShade = item.shade;
    currentTexture = item.texture;
    setCurrentTriangle(vertexPool[item.a], vertexPool[item.b], vertexPool[item.c]);
}

int32_t orderItems() {
    const int32_t count = itemCount < 1 ? 0 : itemCount > ITEM_POOL_SIZE ? ITEM_POOL_SIZE : itemCount;
    std::memset(bucketEnds, 0, sizeof bucketEnds);
    for (int32_t i = 1; i < count; i++) bucketEnds[drawItems[i].key]++;
    int32_t end = 0;
    for (int32_t& e : bucketEnds) {
        end += e;
        e = end;
    }
    // Placed from the end of each bucket's range, first pushed last.
    for (int32_t i = 1; i < count; i++) walkOrder[--bucketEnds[drawItems[i].key]] = static_cast<uint16_t>(i);
    return end;
}

// One item to its filler. A triangle of a hidden group is passed over
// without being made current; only the last one's state would outlast the walk.
const DrawItem* passedOver;

void drawItem(const DrawItem& item) {
    if (item.a >= 0) {
        if (item.texture == nullptr && item.shade == 0) return;
        if (item.group != 0 && item.group < itemGroupCount && groupHidden(itemGroups[item.group])) {
            passedOver = &item;
            return;
        }
        passedOver = nullptr;
        makeCurrent(item);
        fillTriangleInDrawableFrame(vertexPool[item.a], vertexPool[item.b], vertexPool[item.c]);
    } else if (item.a == ITEM_LINE) {
        drawLine(vertexPool[item.b], vertexPool[item.c], item.shade);
    } else if (item.a == ITEM_POINT) {
        drawPoint(vertexPool[item.b], item.shade);
    }
}

// Buckets [from, to) along their links; empty heads passed four at a time.
void walkBuckets(int32_t from, int32_t to) {
    for (int32_t key = from; key < to;) {
        uint64_t four;
        if (key + 4 <= to && (std::memcpy(&four, bucketHeads + key, sizeof four), four == 0)) {
            key += 4;
            continue;
        }
        for (uint16_t i = bucketHeads[key]; i != 0; i = drawItems[i].next) drawItem(drawItems[i]);
        key++;
    }
}
}  // namespace

void renderBucketsBelow(int32_t key) {
    if (!frameDrawable()) return;
    key = key > DEPTH_BUCKETS ? DEPTH_BUCKETS : key;
    if (key <= drawnBuckets) return;
    passedOver = nullptr;
    walkBuckets(drawnBuckets < 0 ? 0 : drawnBuckets, key);
    if (passedOver != nullptr) makeCurrent(*passedOver);
    drawnBuckets = key;
}

void renderDrawList() {
    if (!frameDrawable()) return;
    passedOver = nullptr;
    // Nearest first: the first writer of a pixel is the one that stays. The
    // buckets walked ahead come first in the order.
    const int32_t count = orderItems();
    const int32_t from = drawnBuckets <= 0 ? 0 : drawnBuckets >= DEPTH_BUCKETS ? count : bucketEnds[drawnBuckets];
    for (int32_t k = from; k < count; k++) drawItem(drawItems[walkOrder[k]]);
    // The submission state is left as if every triangle had been made current.
    if (passedOver != nullptr) makeCurrent(*passedOver);
}
