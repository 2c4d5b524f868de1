// The paced main loop on the virtual clock: it sleeps until the next tick is
// due, never longer, and wakes at once for a key, a window event or a datagram.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include "core/clock.h"
#include "core/world.h"
#include "net/peer.h"
#include "platform/headless/headless.h"
#include "platform/sockets.h"
#include "shell/frame.h"
#include "tests/support/bound_port.h"

namespace {

// Each presentation moves the virtual clock by this much: a frame far
// shorter than a tick, as on a real machine.
constexpr int32_t FRAME_MS = 1;
// A pass that neither draws nor waits would spin; no test needs this many.
constexpr int32_t PASS_LIMIT = 1000;

// The first synchronised millisecond at which tick `tick` may run.
uint32_t dueMs(Tick tick) { return static_cast<uint32_t>((static_cast<uint64_t>(tick) * 1000 + 63) / 64); }

class PacedLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        headlessSetFrameMs(FRAME_MS);
        pacedFrames = 1;
        tickCount = ticksDue = 0;  // as at process start, for every test of the binary
        ASSERT_EQ(zorStart(""), 0);
        // Into the running game: a few ticks and their frames.
        while (tickCount < 4) ASSERT_TRUE(mainLoopPass());
    }
    void TearDown() override {
        if (peerLink.active) socketClose(peerLink.socket);
        peerLink.active = false;
        zorStop();
    }
    // Passes until the next presentation; false if none came.
    bool untilNextFrame() {
        uint32_t before = headlessFramesPresented();
        for (int32_t pass = 0; pass < PASS_LIMIT; pass++) {
            if (!mainLoopPass()) return false;
            if (headlessFramesPresented() != before) return true;
        }
        return false;
    }
    // The frame that runs the next tick, with nothing else arriving.
    void settleOnTick() {
        while (ticksDue != tickCount) ASSERT_TRUE(untilNextFrame());
    }
};

TEST_F(PacedLoopTest, SleepsUntilTheNextTickIsDueAndNoLonger) {
    // Ticks 1000/64 ms apart fall on whole milliseconds unevenly: 15 or 16 ms.
    for (int32_t k = 0; k < 8; k++) {
        settleOnTick();
        Tick next = tickCount + 1;
        ASSERT_TRUE(untilNextFrame());
        EXPECT_EQ(tickCount, next);
        // The frame began the moment the tick was due: the clock moved on by the frame alone.
        EXPECT_EQ(syncedTime(), dueMs(next) + FRAME_MS) << "tick " << next;
    }
}

TEST_F(PacedLoopTest, AKeyOrAWindowEventBringsAFrameAtOnce) {
    struct Case {
        const char* what;
        void (*arrive)();
    } cases[] = {
        // A key the title screen ignores: the game must not start.
        {"key down", [] { headlessSetKey('X', true); }},
        {"key up", [] { headlessSetKey('X', false); }},
        {"window event", [] { headlessQueueEvent({WINDOW_EVENT_ACTIVATE, 1}); }},
    };
    for (const Case& c : cases) {
        settleOnTick();
        uint32_t before = syncedTime();
        Tick ticks = tickCount;
        c.arrive();
        ASSERT_TRUE(untilNextFrame()) << c.what;
        EXPECT_EQ(syncedTime(), before + FRAME_MS) << c.what;
        EXPECT_EQ(tickCount, ticks) << c.what << ": no tick was due";
        // And with nothing more arriving, the next frame waits for its tick again.
        ASSERT_TRUE(untilNextFrame()) << c.what;
        EXPECT_EQ(tickCount, ticks + 1) << c.what;
    }
}

TEST_F(PacedLoopTest, ADatagramBringsAFrameAtOnce) {
    const NetAddress loopback = ipv4Address(127, 0, 0, 1);
    int32_t own = socketOpenUdp(loopback, 0, nullptr);
    int32_t other = socketOpenUdp(loopback, 0, nullptr);
    ASSERT_NE(own, SOCKET_NONE);
    ASSERT_NE(other, SOCKET_NONE);
    // Network play as far as the wait sees it, on a line so fast that every
    // frame may send: no turn of ours to wait for.
    peerLink.active = true;
    peerLink.socket = own;
    peerLink.opponentAddress = loopback;
    peerLink.opponentPort = boundPort(other);
    peerLink.sendBudget = 1 << 30;
    peerLink.nextSendTime = 0;
    settleOnTick();
    uint32_t before = syncedTime();
    const uint8_t stray[4] = {1, 2, 3, 4};
    ASSERT_EQ(socketSendTo(other, stray, sizeof stray, loopback, boundPort(own)), 4);
    ASSERT_TRUE(socketWait(own, 1000));
    ASSERT_TRUE(untilNextFrame());
    EXPECT_EQ(syncedTime(), before + FRAME_MS);
    // The frame read the datagram; the next one waits for its tick.
    Tick next = tickCount + 1;
    ASSERT_TRUE(untilNextFrame());
    EXPECT_EQ(tickCount, next);
    EXPECT_EQ(syncedTime(), dueMs(next) + FRAME_MS);
    socketClose(other);
}

// A key pressed at any moment between two ticks is flown by the very next
// tick: no later than one tick after the press, paced or spinning.
TEST_F(PacedLoopTest, AKeyReachesTheNextTickPacedOrSpinning) {
    constexpr uint32_t ONE_TICK_MS = 16;  // 1000 / 64, rounded up
    world.gameMode = MODE_PLAYING;        // the keyboard flies ship 0
    for (int32_t paced = 0; paced <= 1; paced++) {
        pacedFrames = paced;
        for (uint32_t phase = 0; phase < ONE_TICK_MS; phase++) {
            headlessSetKey('O', false);
            settleOnTick();
            ASSERT_TRUE(untilNextFrame());  // the key's release flown
            settleOnTick();
            headlessAdvanceClock(phase);
            uint32_t pressedAt = syncedTime();
            headlessSetKey('O', true);
            bool flown = false;
            for (int32_t frame = 0; frame < PASS_LIMIT && !flown; frame++) {
                Tick before = tickCount;
                ASSERT_TRUE(untilNextFrame());
                flown = tickCount != before && world.ships[0].controls != 0;
            }
            ASSERT_TRUE(flown);
            // The tick ran in the frame just presented, which began FRAME_MS ago.
            uint32_t delay = syncedTime() - FRAME_MS - pressedAt;
            EXPECT_LE(delay, ONE_TICK_MS) << (paced ? "paced" : "spinning") << ", pressed " << phase
                                          << " ms after a tick";
        }
    }
}

}  // namespace
