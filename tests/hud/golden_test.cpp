// A golden picture of the display over a mid-grey frame, stored as a PNG a person can open.
#include <gtest/gtest.h>

#include "hud/hud.h"
#include "hud/status.h"
#include "hud_support.h"
#include "net/peer.h"
#include "render/camera.h"
#include "shell/clock.h"
#include "sim/modes.h"
#include "core/world.h"
#include "tests/support/golden_png.h"

using namespace hudtest;

namespace {

constexpr const char* GOLDEN = ZOR_SOURCE_DIR "/tests/hud/golden/hud_512x384.png";

using HudGolden = GameStateFixture;

// A network game in progress: rocks of every size around ship 0, a few shots, the peer ahead.
void setUpScene() {
    resetWorld();
    world.gameMode = MODE_PLAYING;
    world.score[0] = 12350;
    world.lives[0] = 3;
    world.score[1] = 8600;
    world.lives[1] = 2;
    world.highScore = 40100;
    peerLink.active = true;
    peerLink.packetsReceived = 10;
    statusText = STATUS_RECEIVING;
    ticksDue = 300;
    viewerTransform = {{0.0f, 32.0f, 0.0f}, {1, 0, 0, 0, 1, 0, 0, 0, 1}};
    world.rockGroupCount = 4;
    const Rock rocks[16] = {{900, 1800, 4},  {0, 0, 4},      {0, 0, 4},     {0, 0, 4},
                            {-2200, 600, 2}, {-1700, 300, 2}, {0, 0, 4},     {0, 0, 4},
                            {1500, -900, 1}, {1900, -1300, 1}, {2300, -700, 1}, {1200, -1500, 1},
                            {-600, -3000, 4}, {0, 0, 4},      {0, 0, 4},     {0, 0, 4}};
    for (int32_t i = 0; i < 16; i++) world.rocks[i] = rocks[i];
    world.ships[1].x = -300.0f;
    world.ships[1].z = 2600.0f;
    world.bullets[0] = {0.0f, 400.0f, 0.0f, 16.0f, 20};
    world.bullets[1] = {0.0f, 800.0f, 0.0f, 16.0f, 20};
    world.bullets[8] = {-300.0f, 2200.0f, 0.0f, -16.0f, 20};
}

TEST_F(HudGolden, NetworkGameOverMidGreyMatchesThePicture) {
    useTestFrame(512, 384, 128);
    setUpScene();
    drawHud();
    drawText(255, statusText, 0.5f - static_cast<float>(textLength(statusText)) * 0.02f * 0.5f, 0.97f, 0.02f);

    golden::expectMatchesGolden(GOLDEN, "hud_512x384.actual.png", testPixels, 512, 384);
}

}  // namespace
