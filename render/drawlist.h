// The draw list: items in 4096 depth buckets, walked nearest first.
#pragma once
#include <cstdint>

#include "render/camera.h"

constexpr int32_t DEPTH_BUCKETS = 4096;
constexpr int32_t ITEM_POOL_SIZE = 32768;  // item 0 is never used
constexpr int16_t ITEM_LINE = -2;
constexpr int16_t ITEM_POINT = -3;
constexpr int32_t SHADOW_SHADE = static_cast<int32_t>(0xF7F7F7F8u);  // -8 in every byte

struct DrawItem {
    int16_t a, b, c;
    uint16_t next;
    const uint8_t* texture;
    int32_t shade;
    uint16_t group;  // 0, or the item group the triangle belongs to
    uint16_t key;    // the depth bucket it was pushed onto
};

// Triangles of one object can be queued as an item group: the screen box of
// the group's vertices is kept, and once that box is found fully drawn the
// group's remaining triangles are passed over unwalked (they could not reach
// a pixel).
constexpr int32_t ITEM_GROUP_CAPACITY = 256;  // group 0 is never used

extern DrawItem drawItems[ITEM_POOL_SIZE];
extern int32_t itemCount;
extern uint16_t bucketHeads[DEPTH_BUCKETS];

// Submission state of the scene code (and of the triangle being filled).
extern const uint8_t* currentTexture;
extern int32_t currentShade;
// The group triangles queued by addTriangle join; 0 for none.
extern uint16_t currentGroup;

// Empties the buckets, the item pool (itemCount = 1), the item groups and the
// vertex pool.
void clearDrawList();
// Tests a triangle of the current batch (indices relative to batchBase) and
// queues it when it is on screen, near enough and facing the viewer. A
// triangle using a vertex at or past vertexCount or ADDRESSABLE_VERTICES is
// refused, as is every new item once the pool holds ITEM_POOL_SIZE - 1.
void submitTriangle(const uint16_t tri[3]);
// Where a projected vertex lies against the frame: left of it, right of it,
// above, below, and nearer than depth 1. A triangle whose vertices share a
// side is off screen; one with a vertex too near is dropped.
constexpr uint32_t OUT_LEFT = 1, OUT_RIGHT = 2, OUT_ABOVE = 4, OUT_BELOW = 8, OUT_NEAR = 16;
inline uint32_t vertexOutcode(const ProjectedVertex& v, float width, float height) {
    return (v.sx < 0.0f ? OUT_LEFT : 0u) | (v.sx >= width ? OUT_RIGHT : 0u) | (v.sy < 0.0f ? OUT_ABOVE : 0u) |
           (v.sy >= height ? OUT_BELOW : 0u) | (v.depth < 1 ? OUT_NEAR : 0u);
}
// submitTriangle for absolute pool indices whose vertices' outcodes, taken at
// the frame's width and height, are given: the same tests, the same item. Meshes
// that share vertices between many triangles test each vertex once this way.
void submitCodedTriangle(int32_t i1, int32_t i2, int32_t i3, uint32_t code1, uint32_t code2, uint32_t code3);
// Queues a triangle of absolute pool indices with its topmost vertex first,
// keyed by its mean depth; no visibility test.
void addTriangle(int32_t i1, int32_t i2, int32_t i3);
// Pushes item number itemCount onto the head of bucket key and fills in its
// link; false (nothing queued) when the pool is full.
bool pushItem(int32_t key, int16_t a, int16_t b, int16_t c, const uint8_t* texture, int32_t shade);
// A new item group over the pool's vertices [first, end), already projected,
// for the triangles addTriangle queues while it is currentGroup; a triangle
// with a vertex outside the range is queued outside the group. 0 (no group)
// for an empty or unusable range or once ITEM_GROUP_CAPACITY - 1 groups are
// in use this frame.
uint16_t beginItemGroup(int32_t first, int32_t end);
// True when i is a vertex of this frame that an item can refer to.
bool usableVertex(int32_t i);
// Draws every queued item, nearest bucket first, through the coverage mask.
// Triangle items with neither texture nor shade are skipped.
void renderDrawList();
// Draws the items of the buckets below key not yet drawn this frame, as
// renderDrawList would reach them; items can no longer be queued there, and
// renderDrawList then goes on from key. Lets a scene part test the mask for
// what the nearer buckets already cover before it queues farther things.
void renderBucketsBelow(int32_t key);
