// What a hostile or broken peer can send, in a running match on the virtual
// clock: the game's frames stay short and the real peer's packets get through.
#include <gtest/gtest.h>

#include <cstdio>

#include "net/packets.h"
#include "core/world.h"
#include "tests/net/converge/match.h"

namespace {

MatchPlan shortMatch(uint32_t endTick) {
    MatchPlan plan{};
    plan.a = {PILOT_TITLE, 16, 4};
    plan.b = {PILOT_TITLE, 16, 4};
    plan.channel = {0, 0, 0, 0, 0, 0};
    plan.bitsPerSecond = 28800;
    plan.endTick = endTick;
    plan.fromTick = 200;
    plan.seed = 5;
    return plan;
}

bool attacking(int32_t copy, uint32_t tick, uint32_t from, uint32_t to) { return copy == 1 && tick >= from && tick < to; }

// The costliest well-formed packets, 256 before each of B's frames for a
// while, from A's address: each announces a newer level of 31 groups begun
// long ago, lists every slot as a small rock, has eight shots and the thrust
// on, and carries a tick just old enough to be replayed in full.
TEST(HostilePeer, aStreamOfCostlyPacketsKeepsEveryFrameShort) {
    MatchPlan plan = shortMatch(2600);
    static uint32_t levelStart = 100;
    plan.injector = [](int32_t copy, uint32_t tick, std::vector<Injected>& out) {
        if (!attacking(copy, tick, 2300, 2340)) return;
        static StatePacket p;
        static uint8_t bytes[MAX_STATE_PACKET_BYTES];
        for (uint32_t n = 0; n < 256; ++n) {
            p = StatePacket{};
            p.tick = tick - 64 + n;  // replayed in full: the bound is 64 ticks
            p.groupCount = MAX_ROCK_GROUPS;
            p.levelStart = levelStart++;
            p.controls = 0x01 | 0x08;
            p.bulletMask = 0xFF;
            for (int32_t i = 0; i < 4 * MAX_ROCK_GROUPS; ++i) {
                p.rockCodes[i] = 1;
                p.rockX[i] = static_cast<int16_t>(37 * i);
                p.rockZ[i] = static_cast<int16_t>(-41 * i);
            }
            int32_t length = encodeStatePacket(p, bytes, sizeof bytes);
            out.push_back({matchAddress(), MATCH_PORT_A, std::vector<uint8_t>(bytes, bytes + length)});
        }
    };
    MatchFigures f = playMatch(plan);
    std::printf("costly packets: B's worst frame %.2f ms (A's %.2f ms); %s\n", f.copies[1].worstFrameMicros / 1000.0,
                f.copies[0].worstFrameMicros / 1000.0, f.describe().c_str());
    ASSERT_EQ(f.failure, "");
    EXPECT_GE(f.copies[1].lastTick, plan.endTick);
    // Seconds a frame before; a few milliseconds now. The bound leaves room
    // for a machine many times slower or busier.
    EXPECT_LT(f.copies[1].worstFrameMicros, 250000u);
}

// A flood of small datagrams from strangers, 3000 before each of B's frames,
// ahead of A's packets in the socket.
TEST(HostilePeer, aStrangersFloodDoesNotStarveThePeersPackets) {
    MatchPlan plan = shortMatch(1600);
    plan.injector = [](int32_t copy, uint32_t tick, std::vector<Injected>& out) {
        if (!attacking(copy, tick, 300, 1300)) return;
        for (int32_t n = 0; n < 3000; ++n)
            out.push_back({matchAddress() + (1u << 24), static_cast<uint16_t>(3000 + n % 7), std::vector<uint8_t>(28, 0xCE)});
    };
    MatchFigures f = playMatch(plan);
    std::printf("stranger flood: B went %u ticks at most without a packet of A; %s\n", f.copies[1].longestUnheard,
                f.describe().c_str());
    ASSERT_EQ(f.failure, "");
    EXPECT_LE(f.copies[1].longestUnheard, 16u);
    // A thousand ticks are too few for the long-run share; what the flood
    // must not do is keep the fields apart for longer than a few packets.
    EXPECT_LE(f.longestApart, 16u);
    EXPECT_GE(f.agreeingShare(), 0.8);
}

}  // namespace
