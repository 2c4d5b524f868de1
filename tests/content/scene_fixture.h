// A small scene for the content tests: 512 x 384 view, eye 32 above the ground at the origin looking along +z.
#pragma once
#include <cstdint>

#include "render/camera.h"
#include "render/drawlist.h"
#include "render/framebuffer.h"
#include "shell/clock.h"
#include "core/world.h"

struct SceneItem {
    int32_t key;
    int32_t index;
    DrawItem item;
};

constexpr int32_t SCENE_ITEM_CAPACITY = ITEM_POOL_SIZE;

// Every queued item, walked bucket by bucket; returns how many.
inline int32_t collectItems(SceneItem* out) {
    int32_t n = 0;
    for (int32_t key = 0; key < DEPTH_BUCKETS; key++) {
        for (uint16_t i = bucketHeads[key]; i != 0 && n < SCENE_ITEM_CAPACITY; i = drawItems[i].next) {
            out[n++] = {key, i, drawItems[i]};
        }
    }
    return n;
}

// World at its start, ship 0 at (viewerX, 0), the camera on ship 0 facing +z
// with the eye CAMERA_HEIGHT up, clock at tick `tick`, empty draw list.
inline void setUpScene(float viewerX = 0.0f, uint32_t tick = 0) {
    resetWorld();
    world.ships[0].x = viewerX;
    world.ships[0].z = 0.0f;
    frameBuffer.width = 512;
    frameBuffer.height = 384;
    frameBuffer.pitch = 512;
    frameBuffer.halfWidth = 256.0f;
    frameBuffer.halfHeight = 192.0f;
    cameraTransform = {{-viewerX, -static_cast<float>(CAMERA_HEIGHT), 0.0f}, {1, 0, 0, 0, 1, 0, 0, 0, 1}};
    ticksDue = tick;
    tickCount = tick;
    clearDrawList();
    currentTexture = nullptr;
    currentShade = 0;
}
