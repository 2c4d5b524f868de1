// The game clock arithmetic, the catch-up rule and the keyboard layouts.
#include <gtest/gtest.h>

#include "net/peer.h"
#include "platform/clock.h"
#include "platform/headless/headless.h"
#include "tests/support/test_window.h"
#include "platform/keys.h"
#include "render/framebuffer.h"
#include "shell/clock.h"
#include "shell/frame.h"
#include "shell/keyboard.h"
#include "core/world.h"

namespace {
// Pins syncedTime to ms: the headless clock only moves at presentation.
void setSyncedTime(uint32_t ms) {
    resetClock();
    clockOffset = ms;
}

// Every tick steps the palette fade once; a fade from 0 with step 1 towards
// far away counts the ticks run.
void startTickCounter() {
    fadeTo(0x7FFFFFFF, 1, 0);
}
int32_t ticksCounted() { return fadeState.level; }

class ClockTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetCoreState();
        resetNetState();
        world.gameMode = 1;  // not playing: the keyboard is not read by ticks
    }
    void TearDown() override { resetNetState(); }
};
}  // namespace

TEST_F(ClockTest, TicksDueFromSyncedTime) {
    struct Case { uint32_t ms, due; } cases[] = {{1000, 64}, {15, 0}, {16, 1}, {999, 63}, {0, 0}};
    for (const Case& c : cases) {
        setSyncedTime(c.ms);
        updateTickTarget();
        EXPECT_EQ(ticksDue, c.due) << c.ms;
    }
}

TEST_F(ClockTest, TheProductDoesNotWrapAfterTwoToTheTwentySixMilliseconds) {
    // In 32 bits 2^26 * 64 wraps to 0 and the ticks would stall for 18.6 hours.
    struct Case { uint32_t ms, due; } cases[] = {
        {(1u << 26) - 16, 4294966}, {1u << 26, 4294967}, {(1u << 26) + 1000, 4295031}, {0xFFFFFFFFu, 274877906}};
    for (const Case& c : cases) {
        setSyncedTime(c.ms);
        updateTickTarget();
        EXPECT_EQ(ticksDue, c.due) << c.ms;
    }
}

TEST_F(ClockTest, AClockClaimedJustBelowTheWrapLetsTheGameTickOn) {
    peerLink.active = true;
    setSyncedTime((1u << 26) - 200);
    updateTickTarget();
    tickCount = ticksDue;  // caught up
    uint32_t start = tickCount;
    startTickCounter();
    for (int32_t frame = 0; frame < 25; ++frame) {
        headlessAdvanceClock(16);  // 400 ms across the 2^26 ms mark
        updateTickTarget();
        runCatchUp();
    }
    EXPECT_EQ(tickCount, ticksDue);
    EXPECT_GE(tickCount - start, 25u);
    EXPECT_EQ(ticksCounted(), static_cast<int32_t>(tickCount - start));
}

namespace {
// Moves the headless platform counter on to ms (modulo 2^32).
void setPlatformCounter(uint32_t ms) { headlessAdvanceClock(ms - platformTickCount()); }
}  // namespace

TEST_F(ClockTest, TicksRunOnThroughTheClocksWrap) {
    // The platform counter, the synchronised sum, or both, a second below 2^32 ms.
    struct Case { const char* name; uint32_t counter, synced; bool network; } cases[] = {
        {"counter, single", 0xFFFFFC00u, 5000, false},
        {"counter, network", 0xFFFFFC00u, 5000, true},
        {"synced, single", 5000, 0xFFFFFC00u, false},
        {"synced, network", 5000, 0xFFFFFC00u, true},
        {"both, network", 0xFFFFFE00u, 0xFFFFFC00u, true},
    };
    for (const Case& c : cases) {
        peerLink.active = c.network;
        setPlatformCounter(c.counter);
        setSyncedTime(c.synced);
        updateTickTarget();
        tickCount = ticksDue;  // caught up
        uint32_t start = tickCount;
        startTickCounter();
        for (int32_t frame = 0; frame < 125; ++frame) {  // two seconds
            headlessAdvanceClock(16);
            uint32_t before = tickCount;
            runCatchUp();
            ASSERT_LE(tickCount - before, 2u) << c.name << ", frame " << frame;
            updateTickTarget();
        }
        // 2000 ms are 128 ticks; all but the last frame's are run, none skipped.
        EXPECT_EQ(ticksDue - start, 128u) << c.name;
        EXPECT_EQ(ticksCounted(), static_cast<int32_t>(tickCount - start)) << c.name;
        EXPECT_GE(tickCount - start, 126u) << c.name;
    }
}

TEST_F(ClockTest, FrameRateEstimateFromTicksBehind) {
    tickCount = 100;
    setSyncedTime(103 * 1000 / 64 + 1);  // 3 ticks ahead
    updateTickTarget();
    EXPECT_EQ(ticksBehind, 3u);
    EXPECT_EQ(frameRateEstimate, 21u);
    tickCount = ticksDue;
    updateTickTarget();  // nothing became due: the estimate stays
    EXPECT_EQ(frameRateEstimate, 21u);
    tickCount = 0;
    setSyncedTime(70 * 1000 / 64 + 1);
    updateTickTarget();
    EXPECT_EQ(frameRateEstimate, 0u);  // more than 64 behind
}

TEST_F(ClockTest, SinglePlayRunsUpTo64AndDropsMore) {
    startTickCounter();
    tickCount = 10;
    ticksDue = 74;
    runCatchUp();
    EXPECT_EQ(tickCount, 74u);
    EXPECT_EQ(ticksCounted(), 64);

    startTickCounter();
    ticksDue = tickCount + 65;
    runCatchUp();
    EXPECT_EQ(tickCount, ticksDue);
    EXPECT_EQ(ticksCounted(), 0);

    startTickCounter();
    runCatchUp();  // nothing due: no tick
    EXPECT_EQ(ticksCounted(), 0);
}

TEST_F(ClockTest, ALongNetworkCatchUpIsSpreadOverFramesAndDropsNothing) {
    peerLink.active = true;
    startTickCounter();
    tickCount = 7;
    ticksDue = 7 + 2 * MAX_TICKS_PER_FRAME + 5;
    int32_t frames = 0;
    for (; tickCount != ticksDue && frames < 10; ++frames) {
        uint32_t before = tickCount;
        runCatchUp();
        EXPECT_LE(tickCount - before, MAX_TICKS_PER_FRAME);
    }
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(ticksCounted(), static_cast<int32_t>(2 * MAX_TICKS_PER_FRAME + 5));
}

TEST_F(ClockTest, NetworkPlayRunsEveryDueTick) {
    peerLink.active = true;
    startTickCounter();
    tickCount = 5;
    ticksDue = 1005;
    runCatchUp();
    EXPECT_EQ(tickCount, 1005u);
    EXPECT_EQ(ticksCounted(), 1000);
}

namespace {
struct LayoutCase {
    int32_t layout;
    const char* keys;
    int32_t expected;
};
}  // namespace

TEST(Keyboard, LayoutsMapKeysToControls) {
    ensureTestWindow();
    const LayoutCase cases[] = {
        {0, "OP", 0x21}, {1, "OP", 0x0A}, {0, "QW", 0x0A}, {1, "WQ", 0x21}, {0, "12", 0xC0}, {1, " ", 0x10}, {0, "ZX", 0},
    };
    windowActive = 1;
    for (const LayoutCase& c : cases) {
        headlessReleaseAllKeys();
        for (const char* k = c.keys; *k; k++) headlessSetKey(*k, true);
        keyLayout = c.layout;
        pollKeyboard();
        EXPECT_EQ(keyboardControls, c.expected) << c.layout << " " << c.keys;
    }
    headlessReleaseAllKeys();
    keyLayout = 0;
}

TEST(Keyboard, InactiveWindowReadsNoKey) {
    ensureTestWindow();
    headlessSetKey('O', true);
    headlessSetKey('P', true);
    windowActive = 0;
    pollKeyboard();
    EXPECT_EQ(keyboardControls, 0);
    windowActive = 1;
    pollKeyboard();
    EXPECT_EQ(keyboardControls, 0x21);
    headlessReleaseAllKeys();
}
