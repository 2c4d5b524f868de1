// The handshake's datagrams: what counts as an answer, who leads when the rule
// cannot tell, which datagrams prove a moved port, and what is never counted.
#include <gtest/gtest.h>

#include <cstring>

#include "net/handshake.h"
#include "net/packets.h"
#include "net/peer.h"
#include "core/clock.h"

namespace {

struct Datagram {
    uint8_t bytes[32];
    int32_t length;
};

Datagram ping(uint8_t sequence, uint32_t value) {
    Datagram d{};
    writeSyncPing(SyncPing{sequence, value}, d.bytes);
    d.length = SYNC_PING_BYTES;
    return d;
}

Datagram hello(uint32_t token) {
    Datagram d{};
    writeHello(token, d.bytes);
    d.length = HELLO_BYTES;
    return d;
}

Datagram statePacket() {
    Datagram d{};
    d.bytes[0] = STATE_PACKET_TAG & 0xFF;
    d.bytes[1] = STATE_PACKET_TAG >> 8;
    d.length = 30;
    return d;
}

constexpr uint32_t LOW = TOKEN_MARK | 0x100, HIGH = TOKEN_MARK | 0x200;

struct HandshakeSteps : ::testing::Test {
    void SetUp() override {
        resetCoreState();
        resetNetState();
        peerLink.socket = -1;  // answers go nowhere
        peerLink.sendBudget = 2592;
    }
    void TearDown() override {
        resetNetState();
        resetCoreState();
    }
};

TEST_F(HandshakeSteps, eachDatagramMovesTheRoleTheCountsAndTheEndAsItShould) {
    enum Kind { ANSWER, OUR_KIND_OF_PING, HELLO, STATE };
    struct Case {
        const char* what;
        bool leads, pinged;
        uint32_t token, pingsSent;
        Kind kind;
        uint8_t sequence;
        uint32_t value;  // the answer's time, the ping's or hello's token
        bool leadsAfter;
        int32_t answersAfter;
        bool pingedAfter, done;
    } cases[] = {
        {"an answer to a ping sent", true, false, LOW, 3, ANSWER, 2, 500, true, 1, false, false},
        {"an answer to a ping never sent", true, false, LOW, 3, ANSWER, 3, 500, true, 0, false, false},
        {"the sequence wrapped: every number was sent", true, false, LOW, 300, ANSWER, 250, 9, true, 1, false, false},
        {"the other leads too and its token is larger", true, false, LOW, 3, OUR_KIND_OF_PING, 0, HIGH, false, 0, true, false},
        {"the other leads too and its token is smaller", true, false, HIGH, 3, OUR_KIND_OF_PING, 0, LOW, true, 0, false, false},
        {"a hello to a leader", true, false, LOW, 3, HELLO, 0, HIGH, true, 0, false, false},
        {"both follow and ours is the larger token", false, false, HIGH, 0, HELLO, 0, LOW, true, 0, false, false},
        {"both follow and ours is the smaller token", false, false, LOW, 0, HELLO, 0, HIGH, false, 0, false, false},
        {"a late hello after a ping came", false, true, HIGH, 0, HELLO, 0, LOW, false, 0, true, false},
        {"a ping from a copy that marks none", false, false, LOW, 0, ANSWER, 4, 700, false, 0, true, false},
        {"a ping of ours to a follower", false, false, HIGH, 0, OUR_KIND_OF_PING, 4, LOW, false, 0, true, false},
        // The other copy plays already: this one restarted, measures its clock and joins.
        {"a state packet before any ping", false, false, LOW, 0, STATE, 0, 0, true, 0, false, false},
        {"a state packet to a leader", true, false, LOW, 3, STATE, 0, 0, true, 0, false, false},
        {"the leader's first state packet", false, true, LOW, 0, STATE, 0, 0, false, 0, true, true},
    };
    for (const Case& c : cases) {
        startHandshake(c.leads, c.token);
        handshake.pinged = c.pinged;
        handshake.sequence = c.pingsSent;
        Datagram d = c.kind == HELLO ? hello(c.value) : c.kind == STATE ? statePacket() : ping(c.sequence, c.value);
        bool done = takeHandshakeDatagram(d.bytes, d.length, 1000);
        EXPECT_EQ(handshake.leads, c.leadsAfter) << c.what;
        EXPECT_EQ(handshake.answers, c.answersAfter) << c.what;
        EXPECT_EQ(handshake.pinged, c.pingedAfter) << c.what;
        EXPECT_EQ(done, c.done) << c.what;
    }
}

// A copy that restarted and heard the other's state packets first measures
// the match's clock: the other's answers count, even with the token's mark
// (its synchronised time after 24 days), and when it is done it takes up the
// match's tick.
TEST_F(HandshakeSteps, aCopyThatFindsAMatchInProgressMeasuresItsClockAndJoinsIt) {
    uint32_t savedTick = tickCount;
    startHandshake(false, LOW);
    Datagram state = statePacket();
    EXPECT_FALSE(takeHandshakeDatagram(state.bytes, state.length, 1000));
    EXPECT_TRUE(handshake.leads);
    EXPECT_TRUE(handshake.joining);
    handshake.sequence = 2;
    Datagram answer = ping(1, HIGH);
    takeHandshakeDatagram(answer.bytes, answer.length, 1000);
    EXPECT_TRUE(handshake.leads);
    EXPECT_EQ(handshake.answers, 1);
    clockOffset = 600000;
    tickCount = 0;
    finishHandshake();
    EXPECT_TRUE(handshake.settled);
    EXPECT_EQ(tickCount, ticksNow());
    tickCount = savedTick;
}

// In a match: the pings of a copy that restarted (a token new to us, then
// the same one again) are answered and make us follow, so that it measures
// our clock; late pings of our own handshake, answers, our own token and
// pings without a token change nothing.
TEST_F(HandshakeSteps, inAMatchOnlyTheRestartedOpponentsPingsAreAnswered) {
    constexpr uint32_t NEW = TOKEN_MARK | 0x300;
    struct Case {
        const char* what;
        bool leads, rejoining;
        Datagram datagram;
        bool told, answered, leadsAfter;
    } cases[] = {
        {"a late ping of our handshake", true, false, ping(7, HIGH), false, false, true},
        {"a ping with a new token", true, false, ping(0, NEW), true, true, false},
        {"the restarted copy's next ping", false, true, ping(1, HIGH), true, true, false},
        {"a hello with a new token", true, false, hello(NEW), true, false, false},
        {"an answer", true, false, ping(3, 900), false, false, true},
        {"our own token coming back", true, false, ping(3, LOW), false, false, true},
    };
    for (const Case& c : cases) {
        startHandshake(c.leads, LOW);
        handshake.opponentToken = HIGH;
        handshake.settled = true;
        handshake.rejoining = c.rejoining;
        EXPECT_EQ(takeMatchHandshakeDatagram(c.datagram.bytes, c.datagram.length), c.told) << c.what;
        EXPECT_EQ(handshake.pinged, c.answered) << c.what;
        EXPECT_EQ(handshake.leads, c.leadsAfter) << c.what;
    }
}

// Two copies that start at once, each sending its first datagram (a ping if
// it leads by the rule, a hello if it follows) and taking the other's.
TEST_F(HandshakeSteps, twoCopiesEndInOppositeRolesWhateverTheRuleToldThem) {
    struct Case {
        bool aLeads, bLeads;
        uint32_t aToken, bToken;
    } cases[] = {
        {true, true, LOW, HIGH},   {true, true, HIGH, LOW},   // both lead: equal ports behind routers
        {false, false, LOW, HIGH}, {false, false, HIGH, LOW}, // both follow: 0.0.0.0 on both
        {true, false, LOW, HIGH},  {false, true, LOW, HIGH},  // the rule agrees: it stays
    };
    for (const Case& c : cases) {
        startHandshake(c.aLeads, c.aToken);
        Handshake a = handshake;
        startHandshake(c.bLeads, c.bToken);
        Handshake b = handshake;
        Datagram fromA = c.aLeads ? ping(0, a.token) : hello(a.token);
        Datagram fromB = c.bLeads ? ping(0, b.token) : hello(b.token);
        a.sequence = b.sequence = 1;
        handshake = b;
        takeHandshakeDatagram(fromA.bytes, fromA.length, 10);
        b = handshake;
        handshake = a;
        takeHandshakeDatagram(fromB.bytes, fromB.length, 10);
        a = handshake;
        EXPECT_NE(a.leads, b.leads) << c.aLeads << c.bLeads << " " << c.aToken;
        // The rule holds where it gives one leader; otherwise the larger token leads.
        EXPECT_EQ(a.leads, c.aLeads != c.bLeads ? c.aLeads : c.aToken > c.bToken);
    }
}

TEST_F(HandshakeSteps, onlyAWellFormedHandshakeDatagramProvesAMovedPort) {
    Datagram badVersion = hello(HIGH);
    badVersion.bytes[2] = HELLO_VERSION + 1;
    Datagram unmarked = hello(HIGH);
    unmarked.bytes[7] = 0;  // the token's top bit
    struct Case {
        const char* what;
        bool leads;
        Datagram d;
        bool proves;
    } cases[] = {
        {"a hello, to a leader", true, hello(HIGH), true},
        {"a hello, to a follower", false, hello(HIGH), true},
        {"an answer to a ping sent", true, ping(1, 40), true},
        {"an answer to a ping never sent", true, ping(9, 40), false},
        {"a ping, to a follower", false, ping(9, 40), true},
        {"a state packet", true, statePacket(), false},
        {"a state packet, to a follower", false, statePacket(), false},
        {"a hello of another version", false, badVersion, false},
        {"a hello without its token's mark", false, unmarked, false},
    };
    for (const Case& c : cases) {
        startHandshake(c.leads, LOW);
        handshake.sequence = 2;
        EXPECT_EQ(provesOpponent(c.d.bytes, c.d.length), c.proves) << c.what;
    }
}

TEST_F(HandshakeSteps, pingsAnswersAndHellosAreNeverCountedAsStatePackets) {
    struct Case {
        const char* what;
        Datagram d;
        uint32_t counted;
    } cases[] = {
        {"a ping", ping(3, LOW), 0},
        {"an answer", ping(3, 77), 0},
        {"a hello", hello(LOW), 0},
        {"a state packet", statePacket(), 1},
        {"eight bytes that are no hello", Datagram{{1, 2, 3, 4, 5, 6, 7, 8}, 8}, 1},
    };
    for (const Case& c : cases) {
        peerLink.packetsReceived = peerLink.bytesReceived = 0;
        takeStateDatagram(c.d.bytes, c.d.length);
        EXPECT_EQ(peerLink.packetsReceived, c.counted) << c.what;
    }
}

TEST(HelloLayout, tagVersionStateThenTokenLeastSignificantByteFirst) {
    uint8_t bytes[HELLO_BYTES];
    writeHello(0x81223344u, bytes);
    const uint8_t expected[HELLO_BYTES] = {'Z', 'H', HELLO_VERSION, 0, 0x44, 0x33, 0x22, 0x81};
    EXPECT_EQ(std::memcmp(bytes, expected, sizeof bytes), 0);
    EXPECT_EQ(readHello(bytes, HELLO_BYTES), 0x81223344u);
    EXPECT_EQ(readHello(bytes, HELLO_BYTES - 1), 0u);
}

}  // namespace
