// A golden picture of the display over a mid-grey frame, stored as a PNG a person can open.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>

#include "hud/hud.h"
#include "hud/status.h"
#include "hud_support.h"
#include "net/peer.h"
#include "render/camera.h"
#include "shell/clock.h"
#include "sim/modes.h"
#include "sim/world.h"

using namespace hudtest;

namespace {

constexpr const char* GOLDEN = ZOR_SOURCE_DIR "/tests/hud/golden/hud_512x384.png";

// Reads a grey PNG of exactly width x height into out; false if it is not one.
bool readGreyPng(const char* path, int32_t width, int32_t height, uint8_t* out) {
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    bool ok = false;
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, f);
        png_read_info(png, info);
        if (png_get_image_width(png, info) == static_cast<png_uint_32>(width) &&
            png_get_image_height(png, info) == static_cast<png_uint_32>(height) &&
            png_get_color_type(png, info) == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) == 8) {
            for (int32_t y = 0; y < height; y++) png_read_row(png, out + y * width, nullptr);
            ok = true;
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return ok;
}

class HudGolden : public FrameFixture {
protected:
    void SetUp() override {
        FrameFixture::SetUp();
        savedWorld = world;
        savedViewer = viewerTransform;
        savedLink = peerLink;
        savedTicksDue = ticksDue;
    }
    void TearDown() override {
        world = savedWorld;
        viewerTransform = savedViewer;
        peerLink = savedLink;
        ticksDue = savedTicksDue;
        FrameFixture::TearDown();
    }
    WorldState savedWorld{};
    ViewTransform savedViewer{};
    PeerLink savedLink{};
    Tick savedTicksDue = 0;
};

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
    if (!byteArithmeticBuilt() || !rockFieldBuilt() || !rockTransformBuilt()) {
        GTEST_SKIP() << "renderer or rock field not built yet";
    }
    useTestFrame(512, 384, 128);
    setUpScene();
    drawHud();
    drawText(255, statusText, 0.5f - static_cast<float>(textLength(statusText)) * 0.02f * 0.5f, 0.97f, 0.02f);

    if (std::getenv("ZOR_UPDATE_GOLDEN") != nullptr) {
        ASSERT_TRUE(writeFramePng(GOLDEN));
    }
    static uint8_t golden[512 * 384];
    ASSERT_TRUE(readGreyPng(GOLDEN, 512, 384, golden)) << GOLDEN;
    int32_t differing = 0;
    for (int32_t y = 0; y < 384; y++)
        for (int32_t x = 0; x < 512; x++) differing += golden[y * 512 + x] != greyOf(pixel(x, y));
    if (differing != 0) writeFramePng("hud_512x384_actual.png");
    EXPECT_EQ(differing, 0) << "see hud_512x384_actual.png in the test's working directory";
}

}  // namespace
