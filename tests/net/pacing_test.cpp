// Pacing to the line: the echoes of our breaks in the peer's packets set the rate.
#include <gtest/gtest.h>

#include "core/clock.h"
#include "net/pacing.h"
#include "net/peer.h"

namespace {

constexpr int32_t BUDGET = 2592;
constexpr uint32_t LEVEL = 500;
constexpr int32_t SLOTS = 16;

// Both copies on a level of four large-rock groups, each sending every two
// ticks; one break of ours echoed on time has shown the line's own delay.
struct LinePacing : ::testing::Test {
    uint8_t ours[SLOTS], theirs[SLOTS];
    int32_t nextSlot;
    void SetUp() override {
        resetCoreState();
        resetNetState();
        peerLink.sendBudget = BUDGET;
        start();
    }
    void start() {
        resetPacing();
        for (int32_t i = 0; i < SLOTS; ++i) ours[i] = theirs[i] = 3;
        nextSlot = 0;
        for (tickCount = 1000; tickCount < 1020; tickCount += 2) {
            send();
            hear();
        }
        breakEchoedAfter(3);
    }
    void TearDown() override {
        resetNetState();
        resetCoreState();
    }
    static StatePacket field(const uint8_t* codes) {
        StatePacket p{};
        p.tick = tickCount;
        p.groupCount = SLOTS / 4;
        p.levelStart = LEVEL;
        for (int32_t i = 0; i < SLOTS; ++i) p.rockCodes[i] = codes[i];
        return p;
    }
    void send() { noteSentPacket(field(ours)); }
    void hear() { noteReceivedPacket(field(theirs)); }
    // A break of ours goes out now; the peer's packets show it from
    // echoTicks on. The rate when the echo came.
    int32_t breakEchoedAfter(uint32_t echoTicks) {
        int32_t slot = nextSlot++;
        ours[slot] = 2;
        send();
        uint32_t sent = tickCount;
        for (tickCount = sent + 2; tickCount - sent < echoTicks; tickCount += 2) hear();
        tickCount = sent + echoTicks;
        theirs[slot] = 2;
        hear();
        return pacedBudget(BUDGET);
    }
};

TEST_F(LinePacing, anEchoOnTimeKeepsTheBudgetAndALateOneLowersTheRate) {
    // On time: up to the quickest echo, the two intervals and the slack.
    struct Case { uint32_t echoTicks; int32_t rate; } cases[] = {
        {3, BUDGET}, {3 + 2 + 2 + PACING_SLACK_TICKS, BUDGET}, {40, BUDGET / 4 * 3}, {250, BUDGET / 4 * 3}};
    for (const Case& c : cases) {
        start();
        EXPECT_EQ(breakEchoedAfter(c.echoTicks), c.rate) << c.echoTicks;
    }
}

TEST_F(LinePacing, echoesOnTimeBringTheRateBackStepByStepAndSoDoesALongSilence) {
    int32_t rate = breakEchoedAfter(60);
    ASSERT_LT(rate, BUDGET);
    for (int32_t k = 0; k < 2; ++k) {
        tickCount += PACING_STEP_SPACING_TICKS;
        int32_t next = breakEchoedAfter(3);
        EXPECT_GT(next, rate);
        rate = next;
    }
    for (int32_t k = 0; k < 8 * PACING_STEPS && rate < BUDGET; ++k) {
        tickCount += PACING_IDLE_STEP_TICKS;
        rate = pacedBudget(BUDGET);
    }
    EXPECT_EQ(rate, BUDGET);
}

TEST_F(LinePacing, aBreakThePeerShowedFirstIsNotTimed) {
    // The peer broke slot 9 and told us; our next packet shows it merged.
    theirs[9] = 1;
    hear();
    tickCount += 2;
    ours[9] = 1;
    send();
    tickCount += 100;
    hear();
    EXPECT_EQ(pacedBudget(BUDGET), BUDGET);
}

}  // namespace
