// Checks whether the operations the display tests lean on are built yet.
#include "hud_support.h"
#include "platform/headless/headless.h"
#include "platform/keys.h"
#include "render/camera.h"
#include "render/spans.h"
#include "sim/rocks.h"
#include "sim/world.h"

// The key script of the headless backend; these give way to the backend's own.
__attribute__((weak)) void headlessSetKey(int32_t, bool) {}
__attribute__((weak)) void headlessReleaseAllKeys() {}

namespace hudtest {

bool byteArithmeticBuilt() {
    uint8_t b[4] = {1, 1, 1, 1};
    addToBytes(b, 4, 0x01010101);
    return b[3] == 2;
}

bool rockFieldBuilt() {
    WorldState saved = world;
    world.rockGroupCount = 1;
    world.rocks[0].size = 4;
    bool built = rockAlive(0, 4);
    world = saved;
    return built;
}

bool rockTransformBuilt() {
    WorldState saved = world;
    world.rocks[0] = {5, 7, 4};
    ViewTransform t{};
    placeRockTransform(0, t);
    world = saved;
    return t.t[0] == 5.0f && t.t[2] == 7.0f && t.m[4] == 1.0f;
}

bool keyScriptBuilt() {
    headlessSetKey(KEY_CODE_F3, true);
    bool built = keyHeld(KEY_CODE_F3);
    headlessSetKey(KEY_CODE_F3, false);
    return built && !keyHeld(KEY_CODE_F3);
}

}  // namespace hudtest
