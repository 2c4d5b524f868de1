// A match that breaks and heals on the virtual clock: one copy quits and
// starts again, or a router moves a copy's port. Both copies must hear each
// other again within five seconds, and their rock fields agree afterwards.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>

#include "core/clock.h"
#include "core/world.h"
#include "net/packets.h"
#include "tests/net/converge/match.h"

namespace {

constexpr uint32_t BREAK_MS = 30000;
constexpr uint32_t DOWN_MS = 1500;
constexpr uint16_t MOVED_PORT = 40123;
constexpr uint32_t HEARD_AGAIN_MS = 5000;
// Twenty seconds of fields compared, from five seconds after the break.
constexpr uint32_t FROM_TICK = (BREAK_MS + HEARD_AGAIN_MS) * TICKS_PER_SECOND / 1000;
constexpr uint32_t END_TICK = FROM_TICK + 20 * TICKS_PER_SECOND;

enum Stranger : int32_t {
    NO_STRANGER,
    // Around the move: another address sends well-formed packets, in
    // sequence and announcing a new level, from the port the copy moves to;
    // the opponent's own address sends stale ones from a third port.
    STRANGERS_RACE,
};

struct HealCase {
    const char* name;
    bool restart;
    int32_t copy;     // the one that restarts or whose port moves: 0 A (leads), 1 B
    bool portMoves;
    Stranger stranger;
};

const HealCase CASES[] = {
    {"LeaderRestarts", true, 0, false, NO_STRANGER},
    {"FollowerRestarts", true, 1, false, NO_STRANGER},
    {"LeaderRestartsOnAnotherPort", true, 0, true, NO_STRANGER},
    {"FollowerRestartsOnAnotherPort", true, 1, true, NO_STRANGER},
    {"LeadersPortMoves", false, 0, true, NO_STRANGER},
    {"FollowersPortMoves", false, 1, true, NO_STRANGER},
    {"FollowersPortMovesWhileStrangersRace", false, 1, true, STRANGERS_RACE},
};

void PrintTo(const HealCase& c, std::ostream* os) { *os << c.name; }

std::vector<uint8_t> forgedPacket(uint32_t tick, uint32_t levelStart) {
    StatePacket p{};
    p.tick = tick;
    p.groupCount = 4;
    p.levelStart = levelStart;
    p.livesAndMode = 3;
    uint8_t bytes[MAX_STATE_PACKET_BYTES];
    int32_t length = encodeStatePacket(p, bytes, sizeof bytes);
    return std::vector<uint8_t>(bytes, bytes + length);
}

class Healing : public ::testing::TestWithParam<HealCase> {};

TEST_P(Healing, bothCopiesHearEachOtherAgainAndTheirFieldsAgree) {
    const HealCase& c = GetParam();
    MatchPlan plan{};
    plan.a = {PILOT_RIGHT_TURNS, 8, 4};
    plan.b = {PILOT_LEFT_TURNS, 23, 11};
    plan.channel = {20, 10, 0, 0, 0, 0};
    plan.bitsPerSecond = 28800;
    plan.leaderSkewMs = 3;
    plan.endTick = END_TICK;
    plan.fromTick = FROM_TICK;
    plan.seed = 11;
    if (c.restart) plan.restart = {true, c.copy, BREAK_MS, DOWN_MS};
    if (c.portMoves) plan.portMove = {c.copy, BREAK_MS, MOVED_PORT};
    if (c.stranger == STRANGERS_RACE) {
        int32_t listener = 1 - c.copy;
        plan.injector = [listener](int32_t copy, uint32_t tick, std::vector<Injected>& out) {
            uint32_t breakTick = BREAK_MS * TICKS_PER_SECOND / 1000;
            if (copy != listener || tick + 64 < breakTick || tick > breakTick + 3 * TICKS_PER_SECOND) return;
            out.push_back({matchAddress() + (1u << 24), MOVED_PORT, forgedPacket(tick + 1, tick)});
            out.push_back({matchAddress(), static_cast<uint16_t>(MOVED_PORT + 1), forgedPacket(tick - 400, tick)});
        };
    }
    MatchFigures f = playMatch(plan);
    std::printf("%s: heard again after %u ms (A) and %u ms (B); %s\n", c.name, f.heardAgainMs[0], f.heardAgainMs[1],
                f.describe().c_str());
    ASSERT_EQ(f.failure, "");
    EXPECT_LE(f.heardAgainMs[0], HEARD_AGAIN_MS);
    EXPECT_LE(f.heardAgainMs[1], HEARD_AGAIN_MS);
    EXPECT_GE(f.agreeingShare(), 0.90);
}

INSTANTIATE_TEST_SUITE_P(Breaks, Healing, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<HealCase>& info) { return info.param.name; });

}  // namespace
