// The frame buffer's size rule, the palette bands and the fade steps.
#include <gtest/gtest.h>

#include "platform/headless/headless.h"
#include "tests/support/test_window.h"
#include "render/framebuffer.h"

namespace {

uint8_t grey(int32_t i) { return colourTable[i][0]; }
}  // namespace

TEST(FrameBufferResize, WidthRoundsUpTo32AndCentres) {
    ensureTestWindow();
    struct Case { int32_t client, width, offset; } cases[] = {
        {512, 512, 0}, {500, 512, -6}, {501, 512, -6}, {513, 544, -16}, {300, 320, -10}, {1001, 1024, -12}};
    for (const Case& c : cases) {
        headlessSetClientSize(c.client, 300);
        resizeFrameBuffer();
        EXPECT_EQ(frameBuffer.width, c.width) << c.client;
        EXPECT_EQ(frameBuffer.pitch, c.width) << c.client;
        EXPECT_EQ(frameBuffer.blitOffsetX, c.offset) << c.client;
        EXPECT_EQ(frameBuffer.height, 300);
        EXPECT_EQ(frameBuffer.halfWidth, c.width * 0.5f);
        EXPECT_NE(frameBuffer.pixels, nullptr);
    }
}

TEST(FrameBufferResize, OversizedOrEmptyClientNeverOutgrowsStorage) {
    ensureTestWindow();
    headlessSetClientSize(1600, 1200);
    resizeFrameBuffer();
    EXPECT_EQ(frameBuffer.width, MAX_VIEW_WIDTH);
    EXPECT_EQ(frameBuffer.height, MAX_VIEW_HEIGHT);
    headlessSetClientSize(0, 0);
    resizeFrameBuffer();  // minimised: the previous bitmap stays
    EXPECT_EQ(frameBuffer.width, MAX_VIEW_WIDTH);
    EXPECT_EQ(frameBuffer.height, MAX_VIEW_HEIGHT);
    headlessSetClientSize(512, 384);
    resizeFrameBuffer();
}

TEST(Palette, NormalBrightnessBands) {
    buildPalette(128);
    for (int32_t i = 0; i <= 96; i++) EXPECT_EQ(grey(i), 0) << i;
    EXPECT_EQ(grey(97), 4);
    EXPECT_EQ(grey(100), 16);
    EXPECT_EQ(grey(127), 125);
    EXPECT_EQ(grey(158), 251);
    for (int32_t i = 159; i < 256; i++) EXPECT_EQ(grey(i), 255) << i;
    EXPECT_EQ(colourTable[130][0], colourTable[130][2]);
    EXPECT_EQ(colourTable[130][3], 0);
}

TEST(Palette, DarkerAndBrighterLevels) {
    buildPalette(64);
    EXPECT_EQ(grey(0), 0);
    EXPECT_EQ(grey(97), 2);
    EXPECT_EQ(grey(158), 125);
    EXPECT_EQ(grey(200), 127);
    buildPalette(192);
    EXPECT_EQ(grey(0), 128);
    EXPECT_EQ(grey(96), 127);
    EXPECT_EQ(grey(255), 255);
    buildPalette(0);
    for (int32_t i = 0; i < 256; i++) EXPECT_EQ(grey(i), 0) << i;
    buildPalette(256);
    for (int32_t i = 0; i < 256; i++) EXPECT_EQ(grey(i), 255) << i;
}

TEST(Fade, StepsOnePerCallAndStopsOnTarget) {
    fadeTo(0x800000, 0x10000, 0);
    EXPECT_EQ(fadeState.level, 0);
    for (int32_t i = 0; i < 128; i++) fadeTo(-1, 0, -1);
    EXPECT_EQ(fadeState.level, 0x800000);
    uint32_t builds = paletteBuildCount;
    fadeTo(-1, 0, -1);  // at the target: the colour table is not touched
    EXPECT_EQ(paletteBuildCount, builds);
    EXPECT_EQ(fadeState.level, 0x800000);

    fadeTo(0x1000000, 0, 0x1000000);
    fadeTo(0x800000, 0x10000, -1);  // from white, wherever the level is
    for (int32_t i = 0; i < 128; i++) fadeTo(-1, 0, -1);
    EXPECT_EQ(fadeState.level, 0x800000);

    fadeTo(1000, 300, 0);  // a step that does not divide the distance
    for (int32_t i = 0; i < 3; i++) fadeTo(-1, 0, -1);
    EXPECT_EQ(fadeState.level, 900);
    fadeTo(-1, 0, -1);
    EXPECT_EQ(fadeState.level, 1000);
    fadeTo(-1, 0, -1);
    EXPECT_EQ(fadeState.level, 1000);
}
