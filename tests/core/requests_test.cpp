// Requested fades: carried out in order, and a full table ends in the same fade.
#include <gtest/gtest.h>

#include <cstring>

#include "core/requests.h"
#include "render/framebuffer.h"

namespace {

// Runs the same list of fades twice, once straight through fadeTo and once through requestFade and
// applyFadeRequests, and expects both ways to leave the same fadeState and colourTable. Requests
// are held back until applyFadeRequests, so the level must not move before it. The request count
// and the fade are globals, so the fixture clears the one and puts back the other around each
// test.
struct Fade {
    int32_t target, step, start;
};

// More requests than the table holds, with and without a start level.
constexpr Fade FADES[] = {
    {FADE_NORMAL, FADE_STEP, FADE_WHITE}, {FADE_WHITE, 0, FADE_WHITE},       {FADE_NORMAL, FADE_STEP, FADE_FROM_PRESENT},
    {FADE_NORMAL, FADE_STEP, FADE_BLACK}, {FADE_BLACK, 3, FADE_FROM_PRESENT}, {FADE_WHITE, 7, 0x340000},
    {FADE_NORMAL, 1, FADE_FROM_PRESENT},  {FADE_BLACK, FADE_STEP, FADE_NORMAL}, {FADE_WHITE, 2, FADE_FROM_PRESENT},
    {FADE_NORMAL, 5, FADE_FROM_PRESENT},  {FADE_BLACK, 9, 0x120000},          {FADE_NORMAL, FADE_STEP, FADE_FROM_PRESENT},
};
constexpr int32_t FADE_COUNT = sizeof FADES / sizeof FADES[0];
static_assert(FADE_COUNT > FADE_REQUEST_CAPACITY, "the table must overflow");

class FadeRequests : public ::testing::Test {
protected:
    void SetUp() override {
        savedFade = fadeState;
        fadeRequestCount = 0;
    }
    void TearDown() override {
        fadeRequestCount = 0;
        fadeTo(savedFade.target, savedFade.step, savedFade.level);
    }
    FadeState savedFade{};
};

TEST_F(FadeRequests, aFullTableEndsInTheFadeOfEveryRequestCarriedOut) {
    for (int32_t n : {1, FADE_REQUEST_CAPACITY, FADE_COUNT}) {
        // Both passes start from level 0x400000 with step 0, so a fade that starts from the
        // present level finds the same one each time.
        fadeTo(FADE_NORMAL, 0, 0x400000);
        for (int32_t k = 0; k < n; k++) fadeTo(FADES[k].target, FADES[k].step, FADES[k].start);
        // The direct result is copied here because the second pass writes the same globals.
        FadeState direct = fadeState;
        uint8_t directColours[256][4];
        std::memcpy(directColours, colourTable, sizeof directColours);

        fadeTo(FADE_NORMAL, 0, 0x400000);
        for (int32_t k = 0; k < n; k++) requestFade(FADES[k].target, FADES[k].step, FADES[k].start);
        // With n at FADE_COUNT more is requested than the table holds, and the count must still
        // stay within it.
        EXPECT_LE(fadeRequestCount, FADE_REQUEST_CAPACITY);
        EXPECT_EQ(fadeState.level, 0x400000) << "nothing happens before the requests are carried out";
        applyFadeRequests();
        EXPECT_EQ(fadeRequestCount, 0);
        EXPECT_EQ(fadeState.level, direct.level) << n;
        EXPECT_EQ(fadeState.target, direct.target) << n;
        EXPECT_EQ(fadeState.step, direct.step) << n;
        EXPECT_EQ(std::memcmp(colourTable, directColours, sizeof directColours), 0) << n;
    }
}

}  // namespace
