// Long network matches on a virtual clock: the two copies' rock fields must
// agree but for the time a break needs to reach the other copy.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>

#include "core/clock.h"
#include "tests/net/converge/match.h"

namespace {

struct Scenario {
    const char* name;
    Pilot a, b;
    int32_t bitsPerSecond;
    ChannelPlan channel;
    uint32_t frameMsA, frameMsB;  // plus up to half as much again, drawn per frame
    uint32_t longestApart;        // ticks at most
    double agreeing;              // share at least
};

constexpr ChannelPlan LOSSLESS = {0, 0, 0, 0, 0, 0};
// A fifth of the datagrams lost, some duplicated or overtaken, 30 to 50 ms on the way.
constexpr ChannelPlan LOSSY = {30, 20, 20, 5, 5, 40};

// Runs of at least 14000 ticks. Mostly a fast copy against one at about 35
// frames a second, whose packets often reach the other a tick or two ahead
// of its own tick count, and which sees the other's a frame late.
constexpr uint32_t END_TICK = 15200;
constexpr uint32_t FROM_TICK = 1100;

const Scenario SCENARIOS[] = {
    {"BothPlaying28800", PILOT_RIGHT_TURNS, PILOT_LEFT_TURNS, 28800, LOSSLESS, 8, 23, 16, 0.93},
    {"OnePlaying28800", PILOT_RIGHT_TURNS, PILOT_TITLE, 28800, LOSSLESS, 8, 23, 16, 0.93},
    {"FollowerPlaying28800", PILOT_TITLE, PILOT_RIGHT_TURNS, 28800, LOSSLESS, 8, 23, 16, 0.93},
    {"OnePlaying9600", PILOT_RIGHT_TURNS, PILOT_TITLE, 9600, LOSSLESS, 8, 23, 48, 0.80},
    {"BothPlaying9600", PILOT_RIGHT_TURNS, PILOT_LEFT_TURNS, 9600, LOSSLESS, 8, 23, 48, 0.80},
    // On the title both computer pilots break rocks all the time: the slow
    // copy's frame of delay costs a few per cent of agreement.
    {"BothOnTheTitle28800", PILOT_TITLE, PILOT_TITLE, 28800, LOSSLESS, 8, 23, 16, 0.90},
    {"BothOnTheTitleFastFrames28800", PILOT_TITLE, PILOT_TITLE, 28800, LOSSLESS, 4, 6, 16, 0.93},
    // Loss only delays the next full snapshot: the fields still come together.
    {"BothPlayingLossy28800", PILOT_RIGHT_TURNS, PILOT_LEFT_TURNS, 28800, LOSSY, 8, 23, 64, 0.85},
};

void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

class Convergence : public ::testing::TestWithParam<Scenario> {};

TEST_P(Convergence, rockFieldsAgreeButForOnePacketInterval) {
    const Scenario& s = GetParam();
    MatchPlan plan{};
    plan.a = {s.a, s.frameMsA, s.frameMsA / 2};
    plan.b = {s.b, s.frameMsB, s.frameMsB / 2};
    plan.channel = s.channel;
    plan.bitsPerSecond = s.bitsPerSecond;
    plan.leaderSkewMs = 3;
    plan.endTick = END_TICK;
    plan.fromTick = FROM_TICK;
    plan.seed = 12;
    MatchFigures f = playMatch(plan);
    std::printf("%s: %s\n", s.name, f.describe().c_str());
    ASSERT_EQ(f.failure, "");
    ASSERT_GE(f.commonTicks, (END_TICK - FROM_TICK) / 2);
    EXPECT_EQ(f.copies[0].playingFrames > 0, s.a != PILOT_TITLE);
    EXPECT_EQ(f.copies[1].playingFrames > 0, s.b != PILOT_TITLE);
    EXPECT_LE(f.longestApart, s.longestApart);
    EXPECT_GE(f.agreeingShare(), s.agreeing);
    // The peer drops a packet whose tick is not after the last one's.
    EXPECT_EQ(f.copies[0].sameTickPackets, 0u);
    EXPECT_EQ(f.copies[1].sameTickPackets, 0u);
}

// Thin and lossy lines: 9600 bits per second with 5 % of the datagrams lost,
// 5 % duplicated and 0 to 30 ms of jitter; or copy A's uplink carrying 1200
// bytes per second, with four seconds of queue, under the budget of 28800.
constexpr ChannelPlan THIN_LOSSY = {0, 30, 5, 5, 0, 0};
constexpr uint32_t SLOW_UPLINK = 1200;
constexpr uint32_t SLOW_UPLINK_QUEUE = 4800;

struct ThinLine {
    const char* name;
    Pilot a, b;
    int32_t bitsPerSecond;
    ChannelPlan channel;
    uint32_t uplinkA;       // bytes per second, 0 for none
    uint32_t longestApart;  // ticks at most
};

const ThinLine THIN_LINES[] = {
    {"BothOnTheTitle9600Lossy", PILOT_TITLE, PILOT_TITLE, 9600, THIN_LOSSY, 0, 48},
    {"OnePlaying9600Lossy", PILOT_RIGHT_TURNS, PILOT_TITLE, 9600, THIN_LOSSY, 0, 48},
    {"BothPlaying9600Lossy", PILOT_RIGHT_TURNS, PILOT_LEFT_TURNS, 9600, THIN_LOSSY, 0, 48},
    // On the title A's packets are 250 bytes and more, a fifth of a second
    // each on this line: the fields come apart for a little longer.
    {"BothOnTheTitleSlowUplink", PILOT_TITLE, PILOT_TITLE, 28800, LOSSLESS, SLOW_UPLINK, 64},
    {"BothPlayingSlowUplink", PILOT_RIGHT_TURNS, PILOT_LEFT_TURNS, 28800, LOSSLESS, SLOW_UPLINK, 48},
};

void PrintTo(const ThinLine& s, std::ostream* os) { *os << s.name; }

class ThinLines : public ::testing::TestWithParam<ThinLine> {};

TEST_P(ThinLines, fieldsComeTogetherAndNothingIsLostAtTheUplink) {
    const ThinLine& s = GetParam();
    MatchPlan plan{};
    plan.a = {s.a, 8, 4};
    plan.b = {s.b, 23, 11};
    plan.channel = s.channel;
    plan.bitsPerSecond = s.bitsPerSecond;
    plan.uplinkBytesPerSecond[0] = s.uplinkA;
    plan.uplinkQueueBytes = SLOW_UPLINK_QUEUE;
    plan.leaderSkewMs = 3;
    plan.endTick = END_TICK;
    plan.fromTick = FROM_TICK;
    plan.seed = 12;
    MatchFigures f = playMatch(plan);
    std::printf("%s: %s\n", s.name, f.describe().c_str());
    ASSERT_EQ(f.failure, "");
    ASSERT_GE(f.commonTicks, (END_TICK - FROM_TICK) / 2);
    EXPECT_LE(f.longestApart, s.longestApart);
    // Paced to what the line carries, A never fills its uplink's queue.
    EXPECT_EQ(f.copies[0].droppedAtQueue, 0u);
}

INSTANTIATE_TEST_SUITE_P(Matches, ThinLines, ::testing::ValuesIn(THIN_LINES),
                         [](const ::testing::TestParamInfo<ThinLine>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Matches, Convergence, ::testing::ValuesIn(SCENARIOS),
                         [](const ::testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A match whose clocks pass 2^32 ms: the two platform counters (B's seven
// seconds ahead of A's), the synchronised time, or all of them, cross the
// wrap a few seconds in. The ticks run on and the fields agree as before.
struct WrapCase {
    const char* name;
    uint32_t counterStartMs;  // A's platform counter at start
    uint32_t syncedStartMs;   // the synchronised time at start
};

const WrapCase WRAP_CASES[] = {
    {"Counters", 0xFFFFFFFFu - 3000, 0},
    {"SyncedTime", 0, 0xFFFFFFFFu - 6000},
    {"CountersAndSyncedTime", 0xFFFFFFFFu - 9000, 0xFFFFFFFFu - 5000},
};

void PrintTo(const WrapCase& c, std::ostream* os) { *os << c.name; }

class ClockWrap : public ::testing::TestWithParam<WrapCase> {};

TEST_P(ClockWrap, ticksRunOnAndFieldsAgreeAcrossTheWrap) {
    const WrapCase& c = GetParam();
    MatchPlan plan{};
    plan.a = {PILOT_RIGHT_TURNS, 8, 4};
    plan.b = {PILOT_TITLE, 23, 11};
    plan.channel = LOSSLESS;
    plan.bitsPerSecond = 28800;
    plan.leaderSkewMs = 3;
    plan.endTick = 2400;
    plan.fromTick = 200;
    plan.seed = 7;
    plan.counterStartMs[0] = c.counterStartMs;
    plan.counterStartMs[1] = c.counterStartMs + 7000;
    // Whole ticks, so that both copies begin at the same tick.
    plan.startTick = static_cast<uint32_t>(uint64_t{c.syncedStartMs} * TICKS_PER_SECOND / 1000u);
    MatchFigures f = playMatch(plan);
    std::printf("%s: %s\n", c.name, f.describe().c_str());
    ASSERT_EQ(f.failure, "");
    EXPECT_GE(f.commonTicks, (plan.endTick - plan.fromTick) / 2);
    EXPECT_LE(f.longestApart, 16u);
    EXPECT_GE(f.agreeingShare(), 0.9);
    EXPECT_GT(f.copies[0].playingFrames, 0u);
}

INSTANTIATE_TEST_SUITE_P(Matches, ClockWrap, ::testing::ValuesIn(WRAP_CASES),
                         [](const ::testing::TestParamInfo<WrapCase>& info) { return std::string(info.param.name); });

}  // namespace
