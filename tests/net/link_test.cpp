// Command-line reading, send budget, leader choice, clock samples and send pacing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "net/handshake.h"
#include "net/packets.h"
#include "net/meet_link.h"
#include "net/peer.h"
#include "net/watchdog.h"
#include "platform/clock.h"
#include "platform/headless/headless.h"
#include "platform/sockets.h"
#include "shell/clock.h"

namespace {

// Only spaces count as blank here. A line holding just a tab is not blank, so it goes on to the
// field scan, which finds 0 fields in it.
TEST(CommandLine, blankMeansSinglePlayButATabDoesNot) {
    EXPECT_TRUE(isBlankCommandLine(""));
    EXPECT_TRUE(isBlankCommandLine("    "));
    EXPECT_FALSE(isBlankCommandLine("\t"));
    EXPECT_FALSE(isBlankCommandLine("  a"));
}

// The return value is the number of fields read before the first mismatch, and the fields after it
// are expected empty or 0. In "a 12b 5 6" the port ends at 12 and the rest of that word becomes
// the opponent's host, so all five fields are still found. Ports are not limited to 16 bits: -7
// and +70000 come through whole, and 4294967297, which is 2^32 + 1, wraps to 1.
TEST(CommandLine, readsFieldsLikeTheScanFormatAndStopsAtTheFirstMismatch) {
    struct Case {
        const char* text;
        int32_t fields;
        const char* ownHost;
        int32_t ownPort;
        const char* opponentHost;
        int32_t opponentPort, bits;
    } cases[] = {
        {"127.0.0.1 5000 10.0.0.2 5001 28800", 5, "127.0.0.1", 5000, "10.0.0.2", 5001, 28800},
        {"  a\t-7\n b +70000   12 trailing", 5, "a", -7, "b", 70000, 12},
        {"a 12b 5 6", 5, "a", 12, "b", 5, 6},  // a number ends where its digits end
        {"a 1 b 2", 4, "a", 1, "b", 2, 0},     // four arguments: no bits per second
        {"a x b 2 3", 1, "a", 0, "", 0, 0},    // a port that is not a number stops the reading
        {"a - b 2 3", 1, "a", 0, "", 0, 0},
        {"\t", 0, "", 0, "", 0, 0},
        {"a 4294967297 b 1 1", 5, "a", 1, "b", 1, 1},  // overlong numbers wrap instead of overflowing
    };
    // A new argument object for each case keeps fields of an earlier line from passing for fields
    // of this one.
    for (const Case& c : cases) {
        CommandLineArguments a;
        EXPECT_EQ(scanCommandLine(c.text, &a), c.fields) << c.text;
        EXPECT_STREQ(a.ownHost, c.ownHost) << c.text;
        EXPECT_EQ(a.ownPort, c.ownPort) << c.text;
        EXPECT_STREQ(a.opponentHost, c.opponentHost) << c.text;
        EXPECT_EQ(a.opponentPort, c.opponentPort) << c.text;
        EXPECT_EQ(a.bitsPerSecond, c.bits) << c.text;
        EXPECT_FALSE(a.hostTooLong) << c.text;
    }
}

// A host of exactly MAX_HOST_CHARS, 127 characters, fits without the flag. One character more sets
// the flag and is dropped, and the scan must still pass over the whole word: otherwise the surplus
// "h" would be taken for the port, and the bits per second would not come out as 3.
TEST(CommandLine, aHostOverTheLimitIsCutAndFlagged) {
    std::string limit(MAX_HOST_CHARS, 'h');
    CommandLineArguments a;
    scanCommandLine((limit + " 1 b 2 3").c_str(), &a);
    EXPECT_FALSE(a.hostTooLong);
    EXPECT_EQ(std::strlen(a.ownHost), 127u);
    scanCommandLine(("a 1 " + limit + "h 2 3").c_str(), &a);
    EXPECT_TRUE(a.hostTooLong);
    EXPECT_EQ(std::strlen(a.opponentHost), 127u);
    EXPECT_EQ(a.bitsPerSecond, 3);
}

TEST(CommandLine, budgetIsSeventyTwoPercentOfTheByteRate) {
    struct Case {
        int32_t bits, budget;
    } cases[] = {{28800, 2592}, {9600, 864}, {100000, 9000}, {1000, 90}, {12, 1}, {11, 0}};
    for (const Case& c : cases) EXPECT_EQ(sendBudgetFor(c.bits), c.budget) << c.bits;
}

NetAddress address(uint8_t a, uint8_t b, uint8_t c, uint8_t d) { return ipv4Address(a, b, c, d); }

// 2001:db8::X:Y, the last two bytes given.
NetAddress address6(uint8_t beforeLast, uint8_t last) {
    // Bytes 4 to 13 stay zero, so two addresses made here differ in their last two bytes at most,
    // the ones the leader cases compare.
    NetAddress n{};
    n.family = NET_IPV6;
    n.bytes[0] = 0x20;
    n.bytes[1] = 0x01;
    n.bytes[2] = 0x0d;
    n.bytes[3] = 0xb8;
    n.bytes[14] = beforeLast;
    n.bytes[15] = last;
    return n;
}

TEST(ClockLeader, portsDecideThenAddressesWithTheLastOctetWeighingMost) {
    struct Case {
        int32_t ownPort, opponentPort;
        NetAddress own, opponent;
        bool leads;
    } cases[] = {
        {5001, 5000, {}, {}, true},
        {5000, 5001, {}, {}, false},
        {70000, 5000, {}, {}, true},  // the full value counts, not the socket's 4464
        {4464, 70000, {}, {}, false},
        {-1, 5000, {}, {}, true},     // compared unsigned
        {5000, 5000, address(10, 0, 0, 2), address(10, 0, 0, 1), true},
        {5000, 5000, address(10, 0, 0, 1), address(10, 0, 0, 2), false},
        {5000, 5000, address(9, 0, 0, 2), address(10, 0, 0, 1), true},  // last octet first
        {5000, 5000, address(10, 0, 1, 7), address(10, 0, 0, 7), true}, // then the one before
        {5000, 5000, address(0, 0, 0, 0), address(10, 0, 0, 1), false}, // own address 0 follows
        {5000, 5000, address(10, 0, 0, 1), address(0, 0, 0, 0), false},
        {5000, 5000, address(10, 0, 0, 1), address(10, 0, 0, 1), false},
        {5000, 5000, address6(0, 2), address6(0, 1), true},  // IPv6: the last byte weighs most
        {5000, 5000, address6(9, 1), address6(0, 2), false},
        {5000, 5000, address6(1, 7), address6(0, 7), true},  // then the one before
        {5000, 5000, NetAddress{NET_IPV6, {}}, address6(0, 1), false},  // "::" follows
    };
    // peerLink is shared by the whole test program and this test has no fixture to reset it, so it
    // is copied and put back. The checks in the loop are EXPECT, not ASSERT, so a failing case
    // still reaches the line that restores it.
    PeerLink saved = peerLink;
    for (const Case& c : cases) {
        peerLink.ownPort = c.ownPort;
        peerLink.opponentPort = c.opponentPort;
        peerLink.ownAddress = c.own;
        peerLink.opponentAddress = c.opponent;
        EXPECT_EQ(isClockLeader(), c.leads) << c.ownPort << " " << c.opponentPort << " " << int(c.own.bytes[15]);
    }
    peerLink = saved;
}

// The first two rows give the ports the opposite verdict: 0 against 7412 would follow and 7412
// against 0 would lead, yet the role given decides. With MEET_ROLE_NONE the port comparison is
// back in force.
TEST(ClockLeader, metByCodeTheServersRoleStandsAgainstThePorts) {
    struct Case {
        int32_t meetRole, ownPort, opponentPort;
        bool leads;
    } cases[] = {
        {MEET_ROLE_LEAD, 0, 7412, true},
        {MEET_ROLE_FOLLOW, 7412, 0, false},
        {MEET_ROLE_NONE, 7412, 0, true},
    };
    PeerLink saved = peerLink;
    Handshake savedHandshake = handshake;
    // As long as the handshake is not settled, isClockLeader must agree with clockRuleLeads, which
    // is why both are checked in each case.
    handshake.settled = false;
    for (const Case& c : cases) {
        peerLink.meetRole = c.meetRole;
        peerLink.ownPort = c.ownPort;
        peerLink.opponentPort = c.opponentPort;
        EXPECT_EQ(clockRuleLeads(), c.leads) << c.meetRole;
        EXPECT_EQ(isClockLeader(), c.leads) << c.meetRole;
    }
    peerLink = saved;
    handshake = savedHandshake;
}

// The arguments are our time of sending, our time of receiving and the other side's time. The
// offset is half the round trip, minus the receiving time, plus the other's time: 20 - 1040 + 5000
// = 3980. All of it is unsigned arithmetic that may wrap.
TEST(ClockSample, smallestRoundTripSetsTheOffsetAndTheEarliestOfEqualOnesWins) {
    PeerLink saved = peerLink;
    uint32_t savedOffset = clockOffset;
    // Starting from the unmeasured value lets the first sample count, whatever an earlier test has
    // left as the minimum.
    peerLink.minimumRoundTrip = UNMEASURED_ROUND_TRIP;
    clockOffset = 0;
    takeClockSample(1000, 1040, 5000);
    EXPECT_EQ(peerLink.minimumRoundTrip, 40u);
    EXPECT_EQ(clockOffset, 3980u);
    // Had this sample been taken, the offset would be 20 - 2040 + 9999 = 7979.
    takeClockSample(2000, 2040, 9999);  // equal round trip: no change
    EXPECT_EQ(clockOffset, 3980u);
    takeClockSample(3000, 3090, 1);  // longer: no change
    EXPECT_EQ(clockOffset, 3980u);
    takeClockSample(4000, 4011, 100);  // shorter: 5 - 4011 + 100, wrapping
    EXPECT_EQ(peerLink.minimumRoundTrip, 11u);
    EXPECT_EQ(clockOffset, static_cast<uint32_t>(5 - 4011 + 100));
    // From 0xFFFFFFFE to 2 is 4 ms by unsigned subtraction, shorter than 11, so this sample
    // replaces the one before.
    takeClockSample(0xFFFFFFFEu, 2, 7);  // a round trip across the wrap of the clock
    EXPECT_EQ(peerLink.minimumRoundTrip, 4u);
    EXPECT_EQ(clockOffset, 2u - 2u + 7u);
    peerLink = saved;
    clockOffset = savedOffset;
}

// The bytes are compared with a written-out array as well as read back, because a writer and a
// reader that both used the wrong order would still agree with each other.
TEST(SyncPingLayout, sequenceThenTimeLeastSignificantByteFirst) {
    uint8_t bytes[SYNC_PING_BYTES];
    writeSyncPing(SyncPing{0xAB, 0x11223344}, bytes);
    const uint8_t expected[SYNC_PING_BYTES] = {0xAB, 0x44, 0x33, 0x22, 0x11};
    EXPECT_EQ(std::memcmp(bytes, expected, sizeof bytes), 0);
    SyncPing back = readSyncPing(bytes);
    EXPECT_EQ(back.sequence, 0xAB);
    EXPECT_EQ(back.time, 0x11223344u);
}

// There is no socket, but sendState still counts packets and bytes and moves nextSendTime, and
// that is what these tests read. Each test sets its own budget, first turn and rocks; the clock
// moves only when a test advances it.
struct SendPacing : ::testing::Test {
    void SetUp() override {
        resetCoreState();
        resetNetState();
        peerLink.active = true;
        peerLink.socket = SOCKET_NONE;  // sends fail quietly
    }
    void TearDown() override {
        resetNetState();
        resetCoreState();
    }
};

// The line cost is the packet's 40 bytes plus 28 more: 68000 / 2592 is 26.2, so the next turn
// comes 26 ms later.
TEST_F(SendPacing, aFortyBytePacketHoldsTheNextBackByItsLineCost) {
    // One live shot and four fresh groups: 28 + 8 + 4 = 40 bytes.
    world.rockGroupCount = 4;
    for (int32_t i = 0; i < 16; ++i) world.rocks[i].size = 4;
    world.bullets[3].life = 9;
    peerLink.sendBudget = 2592;
    peerLink.nextSendTime = localTime();
    uint32_t start = localTime();
    sendState();
    EXPECT_EQ(peerLink.packetsSent, 1u);
    EXPECT_EQ(peerLink.bytesSent, 40u);
    EXPECT_EQ(peerLink.nextSendTime, start + 26u);  // (40 + 28) * 1000 / 2592
    sendState();  // before that moment nothing goes out
    EXPECT_EQ(peerLink.packetsSent, 1u);
    // Exactly 26 ms, not 27: a packet may go out in the very millisecond its turn begins.
    headlessAdvanceClock(26);
    sendState();
    EXPECT_EQ(peerLink.packetsSent, 2u);
}

// Each packet costs 26 ms and leaves 68000 - 26 * 2592 = 608 over. After four packets 2432 has
// gathered; the fifth makes it 3040, which pays for one more millisecond and leaves 448.
TEST_F(SendPacing, theTruncatedRemaindersAddUpInsteadOfExceedingTheBudget) {
    world.rockGroupCount = 4;
    for (int32_t i = 0; i < 16; ++i) world.rocks[i].size = 4;
    world.bullets[0].life = 9;
    peerLink.sendBudget = 2592;
    peerLink.sendRemainder = 0;
    peerLink.nextSendTime = localTime();
    uint32_t start = localTime();
    for (int32_t n = 0; n < 5; ++n) {
        // Steps to exactly the next turn, by 0 ms the first time round, so that no idle time blurs
        // the sum checked at the end.
        headlessAdvanceClock(peerLink.nextSendTime - localTime());
        sendState();
    }
    EXPECT_EQ(peerLink.packetsSent, 5u);
    // 26, 26, 26, 26, then 27 ms: 5 * 68 bytes take 131.17 ms at 2592 bytes per second.
    EXPECT_EQ(peerLink.nextSendTime - start, 5u * 68u * 1000u / 2592u);
}

// A packet that carries a fresh break may leave before its turn, but its cost is added to that
// turn and not to the moment it left. Otherwise breaks could push the rate above the budget.
TEST_F(SendPacing, aBreakGoesOutAtOnceAndTheLineTimeItTookIsRepaidAfterTheTurnItJumped) {
    // 28 + 4 bytes: four large rocks, no shot.
    world.rockGroupCount = 4;
    for (int32_t i = 0; i < 16; ++i) world.rocks[i].size = 4;
    peerLink.sendBudget = 2592;
    peerLink.nextSendTime = localTime();
    uint32_t start = localTime();
    sendState();
    ASSERT_EQ(peerLink.packetsSent, 1u);
    uint32_t turn = start + 60 * 1000 / 2592;  // 23 ms
    ASSERT_EQ(peerLink.nextSendTime, turn);
    headlessAdvanceClock(5);
    sendState();  // nothing new: the packet waits for its turn
    EXPECT_EQ(peerLink.packetsSent, 1u);

    // The tick has to move on as well: an early packet in the same tick as the last one would be
    // held back.
    tickCount += 1;  // in a tick that ran since, our shot broke rock 0
    world.rocks[0].size = 2;
    world.rocks[1].size = 2;
    sendState();
    EXPECT_EQ(peerLink.packetsSent, 2u);
    EXPECT_EQ(peerLink.bytesSent, 32u + 40u);
    // The early one's 68 bytes of line time follow the turn it jumped.
    EXPECT_EQ(peerLink.nextSendTime, turn + (68 * 1000 + 60 * 1000 % 2592) / 2592);
    world.rocks[4].size = 2;  // a second break before then waits for the turn
    world.rocks[5].size = 2;
    sendState();
    EXPECT_EQ(peerLink.packetsSent, 2u);
    headlessAdvanceClock(peerLink.nextSendTime - localTime());
    sendState();
    EXPECT_EQ(peerLink.packetsSent, 3u);
}

// The peer drops a second packet of one tick, so a break sent early in that tick would be lost
// while still using up line time.
TEST_F(SendPacing, anEarlyPacketWaitsForATickAfterTheLastOnesTick) {
    world.rockGroupCount = 4;
    for (int32_t i = 0; i < 16; ++i) world.rocks[i].size = 4;
    peerLink.sendBudget = 2592;
    peerLink.nextSendTime = localTime();
    tickCount = 700;
    sendState();
    ASSERT_EQ(peerLink.packetsSent, 1u);
    world.rocks[0].size = 2;  // a break merged from the peer's packet, in the same tick
    world.rocks[1].size = 2;
    // The first packet's turn ends after 23 ms, so at 4 ms both attempts below are early and only
    // the tick tells them apart.
    headlessAdvanceClock(4);
    sendState();
    EXPECT_EQ(peerLink.packetsSent, 1u) << "the peer would drop a second packet of tick 700";
    tickCount = 701;
    sendState();
    EXPECT_EQ(peerLink.packetsSent, 2u);
}

// localTime ms below 2^32 from now on.
void setLocalTimeBelowWrap(uint32_t ms) { clockOrigin = platformTickCount() - (0u - ms); }

// The turn is due at 16 while the clock still reads close to 2^32. A plain comparison of the two
// values would find it long past and send at once, so the time has to be compared by its wrapped
// difference.
TEST_F(SendPacing, theTurnHoldsAcrossTheClocksWrap) {
    uint32_t savedOrigin = clockOrigin;
    world.rockGroupCount = 4;
    for (int32_t i = 0; i < 16; ++i) world.rocks[i].size = 4;
    world.bullets[3].life = 9;
    peerLink.sendBudget = 2592;
    setLocalTimeBelowWrap(10);
    peerLink.nextSendTime = localTime();
    sendState();
    EXPECT_EQ(peerLink.nextSendTime, 16u);  // 26 ms on, past the wrap
    // Five milliseconds on, the clock is still 5 short of the wrap and 21 short of the turn.
    headlessAdvanceClock(5);
    sendState();
    EXPECT_EQ(peerLink.packetsSent, 1u);
    headlessAdvanceClock(21);
    sendState();
    EXPECT_EQ(peerLink.packetsSent, 2u);
    clockOrigin = savedOrigin;
}

TEST(Watchdog, theThirtySecondsHoldAcrossTheClocksWrap) {
    // Cancel ends the process: whether the question came shows in the exit code.
    uint32_t savedOrigin = clockOrigin;
    uint32_t savedDeadline = peerLink.linkDeadline;
    // The answer is set beforehand because checkLink asks its question and acts on the answer
    // within a single call.
    headlessSetAnswer(MESSAGE_ANSWER_CANCEL);
    setLocalTimeBelowWrap(1000);
    peerLink.linkDeadline = localTime() + LINK_DEADLINE_MS;
    // EXPECT_EXIT runs its statement in a child process, so the clock is advanced out here, where
    // the steps add up. If no question comes, checkLink returns and the exit code is 0; if it
    // does, Cancel ends the child with another code.
    for (uint32_t step : {0u, LINK_DEADLINE_MS}) {  // at once, and on the last millisecond
        headlessAdvanceClock(step);
        EXPECT_EXIT((checkLink(true), std::exit(0)), ::testing::ExitedWithCode(0), "")
            << "asked before the thirty seconds were up";
    }
    // One millisecond past the deadline is the first moment at which the question is due.
    headlessAdvanceClock(1);
    EXPECT_EXIT(checkLink(true), ::testing::ExitedWithCode(EXIT_CONNECTION_ABORTED), "No Connection For 30 Seconds");
    // The answer outlives this test, so it is set to OK again; a later question would otherwise
    // end the whole test program.
    headlessSetAnswer(MESSAGE_ANSWER_OK);
    peerLink.linkDeadline = savedDeadline;
    clockOrigin = savedOrigin;
}

TEST_F(SendPacing, nothingIsSentOutsideNetworkPlay) {
    peerLink.active = false;
    peerLink.nextSendTime = 0;
    sendState();
    EXPECT_EQ(peerLink.packetsSent, 0u);
}

}  // namespace

namespace {

NetAddress loopback6() {
    NetAddress n{};
    n.family = NET_IPV6;
    n.bytes[15] = 1;
    return n;
}

TEST(PeerAddresses, bothEndsOfTheLinkAreOfOneFamilyAndAnAnyAddressTakesTheOpponents) {
    const NetAddress v4 = ipv4Address(127, 0, 0, 1), v6 = loopback6(), any4 = ipv4Address(0, 0, 0, 0);
    NetAddress any6{};
    any6.family = NET_IPV6;
    struct Case {
        const char* what;
        std::vector<NetAddress> own, opponent;
        bool found;
        NetAddress chosenOwn, chosenOpponent;
    } cases[] = {
        {"IPv4 to a name of both kinds", {v4}, {v6, v4}, true, v4, v4},
        {"IPv6 to a name of both kinds", {v6}, {v6, v4}, true, v6, v6},
        {"a name of both kinds to IPv4", {v6, v4}, {v4}, true, v4, v4},
        {"0.0.0.0 to an IPv6 opponent", {any4}, {v6}, true, any6, v6},
        {":: to an IPv4 opponent", {any6}, {v4}, true, any4, v4},
        {"IPv4 to an IPv6-only opponent", {v4}, {v6}, false, {}, {}},
    };
    for (const Case& c : cases) {
        NetAddress own{}, opponent{};
        bool found = choosePeerAddresses(c.own.data(), static_cast<int32_t>(c.own.size()), c.opponent.data(),
                                         static_cast<int32_t>(c.opponent.size()), &own, &opponent);
        EXPECT_EQ(found, c.found) << c.what;
        // Without a common family there is no pair to compare, and the addresses in that row are
        // mere fillers.
        if (!found) continue;
        EXPECT_TRUE(sameAddress(own, c.chosenOwn)) << c.what;
        EXPECT_TRUE(sameAddress(opponent, c.chosenOpponent)) << c.what;
    }
}

}  // namespace
