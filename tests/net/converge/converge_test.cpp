// Long network matches on a virtual clock: the two copies' rock fields must
// agree but for the time a break needs to reach the other copy.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>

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
}

INSTANTIATE_TEST_SUITE_P(Matches, Convergence, ::testing::ValuesIn(SCENARIOS),
                         [](const ::testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

}  // namespace
