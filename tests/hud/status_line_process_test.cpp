// The status line in the running game: the first frame's mark, the single-play line, the credit chord.
#include <gtest/gtest.h>

#include "hud/status.h"
#include "hud_support.h"
#include "platform/headless/headless.h"
#include "shell/frame.h"

using namespace hudtest;

// Until the headless backend is built these stand in for its control side.
__attribute__((weak)) void headlessSetFrameHook(HeadlessFrameHook) {}
__attribute__((weak)) void headlessSetKey(int32_t, bool) {}
__attribute__((weak)) void headlessQueueEvent(WindowEvent) {}

namespace {

constexpr int32_t FRAMES = 9;
constexpr char CHORD[4] = {'K', 'M', '7', '3'};

// What each presentation showed on the status line: 0 unknown, 1 the first
// frame's mark, 2 the single-play line, 3 the credit text.
int32_t shown[FRAMES];
int32_t presented;
SegmentGlyph creditSeen[CREDIT_CAPACITY];  // the unscrambled text, kept after the game clears it

bool showsText(const SegmentGlyph* text) {
    int32_t n = textLength(text);
    float x = 0.5f - static_cast<float>(n) * 0.02f * 0.5f;
    for (int32_t k = 0; k < n; k++)
        if (readStoredGlyph(x, 0.97f, 0.02f, k, 159, 103) != text[k]) return false;
    return true;
}

// Presentation 0 is the black start-up frame; frame k of the loop is presentation k.
void onPresent(const uint8_t* pixels, int32_t, int32_t, int32_t, const uint8_t[256][4], int32_t) {
    if (creditText[0] != 0) std::memcpy(creditSeen, creditText, sizeof creditSeen);
    readFrom = pixels;
    if (presented < FRAMES) {
        if (showsText(DEFAULT_STATUS)) shown[presented] = 1;
        else if (showsText(STATUS_SINGLE)) shown[presented] = 2;
        else if (creditSeen[0] != 0 && showsText(creditSeen)) shown[presented] = 3;
    }
    readFrom = testPixels;
    // The chord is held from after presentation 3 until after presentation 5.
    if (presented == 3)
        for (char key : CHORD) headlessSetKey(key, true);
    if (presented == 5) headlessSetKey('7', false);
    presented++;
    if (presented == FRAMES) headlessQueueEvent({WINDOW_EVENT_CLOSE, 0});
}

TEST(StatusLineInTheGame, MarkFirstThenSinglePlayAndTheCreditWhileTheChordIsHeld) {
    headlessSetFrameHook(onPresent);
    int status = zorMain("");
    headlessSetFrameHook(nullptr);
    if (presented == 0) GTEST_SKIP() << "headless backend not built yet";
    ASSERT_EQ(status, 1);
    ASSERT_EQ(presented, FRAMES);
    // A text chosen in one frame is drawn in the next; the credit is chosen at
    // the end of frame 4 and 5, while the keys are held.
    const int32_t expected[FRAMES] = {0, 1, 2, 2, 2, 3, 3, 2, 2};
    for (int32_t k = 1; k < FRAMES; k++) EXPECT_EQ(shown[k], expected[k]) << "presentation " << k;
}

}  // namespace
