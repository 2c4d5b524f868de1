// Gentler flashes: with the setting on, the fades brighter than normal stop
// short of white; with it off (the default) the palette is as it always was.
#include <gtest/gtest.h>

#include "core/requests.h"
#include "core/settings.h"
#include "render/framebuffer.h"

namespace {

struct FlashCase {
    int32_t gentle;
    int32_t brightness, shown;
};

uint8_t greyAt(int32_t index) { return colourTable[index][0]; }

}  // namespace

TEST(GentleFlashes, BrightnessAboveNormalIsScaledBelowTheLimit) {
    const FlashCase cases[] = {
        {0, 0, 0},   {0, 128, 128}, {0, 200, 200}, {0, 256, 256},
        {1, 0, 0},   {1, 64, 64},   {1, 128, 128}, {1, 129, 128}, {1, 192, 152}, {1, 256, GENTLE_FLASH_LIMIT},
    };
    for (const FlashCase& c : cases) {
        settings.gentleFlashes = c.gentle;
        EXPECT_EQ(shownBrightness(c.brightness), c.shown) << c.gentle << " " << c.brightness;
    }
    settings = DEFAULT_SETTINGS;
}

// A death's flash: white at once, then back to normal over 128 ticks.
TEST(GentleFlashes, DeathFlashStopsShortOfWhiteOnlyWithTheSetting) {
    for (int32_t gentle : {0, 1}) {
        settings.gentleFlashes = gentle;
        fadeTo(FADE_NORMAL, FADE_STEP, FADE_WHITE);
        if (gentle == 0) {
            for (int32_t i = 0; i < 256; i++) ASSERT_EQ(greyAt(i), 255) << i;
        } else {
            EXPECT_EQ(greyAt(0), 2 * GENTLE_FLASH_LIMIT - 256);  // the black band turns mid grey
            EXPECT_LT(greyAt(96), 255);
        }
        for (int32_t tick = 0; tick < 128; tick++) fadeTo(-1, 0, -1);
        EXPECT_EQ(fadeState.level, FADE_NORMAL);
        EXPECT_EQ(greyAt(0), 0);
        EXPECT_EQ(greyAt(200), 255);
    }
    settings = DEFAULT_SETTINGS;
}

TEST(GentleFlashes, SwitchingTheSettingRedrawsAHeldWhite) {
    settings.gentleFlashes = 0;
    fadeTo(FADE_WHITE, 0, FADE_WHITE);
    EXPECT_EQ(greyAt(0), 255);
    settings.gentleFlashes = 1;
    rebuildPalette();
    EXPECT_EQ(greyAt(0), 2 * GENTLE_FLASH_LIMIT - 256);
    settings = DEFAULT_SETTINGS;
    rebuildPalette();
    EXPECT_EQ(greyAt(0), 255);
    fadeTo(FADE_NORMAL, 0, FADE_NORMAL);
}
