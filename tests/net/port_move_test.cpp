// A port that moves in a match: which runs of datagrams from other ports of
// the opponent's address make one of them its port.
#include <gtest/gtest.h>

#include <vector>

#include "core/clock.h"
#include "net/handshake.h"
#include "net/packets.h"
#include "net/peer.h"
#include "net/port_move.h"

namespace {

constexpr uint16_t OWN_PORT = 2000, NEW_PORT = 3000, OTHER_PORT = 3001;
constexpr uint32_t LAST_TAKEN = 5000;

enum Kind { GOOD, JUNK, PING };

// One datagram of a case. A PING carries no tick, so tickFromLast is ignored for it.
struct Arrival {
    uint16_t port;
    Kind kind;
    int32_t tickFromLast;  // the packet's tick, from the last one taken
};

struct PortMoves : ::testing::Test {
    void SetUp() override {
        resetCoreState();
        resetNetState();
        peerLink.opponentSocketPort = OWN_PORT;
        peerLink.lastAcceptedTick = LAST_TAKEN;
        // Our clock a few ticks past the last packet taken.
        clockOffset = (LAST_TAKEN + 4) * 1000 / TICKS_PER_SECOND + 1 - localTime();
        ticksNow();
    }
    // The link and the clock are globals, so what a test leaves in them would reach the next one.
    void TearDown() override {
        resetNetState();
        resetCoreState();
    }
};

TEST_F(PortMoves, aShortRunOfGoodPacketsInSequenceMovesThePortAndNothingElseDoes) {
    struct Case {
        const char* what;
        // Datagrams in order of arrival. Ticks count from 5000: the stale case sends 4970, 4980,
        // 5000, which do rise but are not newer than the last taken. In the junk case four packets
        // are good, yet no three follow each other. In the race the ports alternate, so a run has
        // to be kept per port.
        std::vector<Arrival> arrivals;
        uint16_t portAfter;
    } cases[] = {
        {"three in sequence", {{NEW_PORT, GOOD, 1}, {NEW_PORT, GOOD, 2}, {NEW_PORT, GOOD, 3}}, NEW_PORT},
        {"two are not enough", {{NEW_PORT, GOOD, 1}, {NEW_PORT, GOOD, 2}}, OWN_PORT},
        {"junk breaks the run",
         {{NEW_PORT, GOOD, 1}, {NEW_PORT, GOOD, 2}, {NEW_PORT, JUNK, 3}, {NEW_PORT, GOOD, 4}, {NEW_PORT, GOOD, 5}},
         OWN_PORT},
        {"a tick repeated breaks the run", {{NEW_PORT, GOOD, 1}, {NEW_PORT, GOOD, 2}, {NEW_PORT, GOOD, 2}}, OWN_PORT},
        {"ticks no newer than the last taken", {{NEW_PORT, GOOD, -30}, {NEW_PORT, GOOD, -20}, {NEW_PORT, GOOD, 0}},
         OWN_PORT},
        {"ticks too far ahead of our clock", {{NEW_PORT, GOOD, 300}, {NEW_PORT, GOOD, 301}, {NEW_PORT, GOOD, 302}},
         OWN_PORT},
        {"two ports racing: the one whose run is whole",
         {{OTHER_PORT, GOOD, 1}, {NEW_PORT, GOOD, 1}, {OTHER_PORT, JUNK, 2}, {NEW_PORT, GOOD, 2},
          {OTHER_PORT, GOOD, 3}, {NEW_PORT, GOOD, 3}},
         NEW_PORT},
        {"a ping without a token", {{NEW_PORT, PING, 0}}, OWN_PORT},
    };
    for (const Case& c : cases) {
        // Cases share the link: one that moved the port, or left a run half done, would otherwise
        // decide the next.
        peerLink.opponentSocketPort = OWN_PORT;
        forgetPortCandidates();
        for (const Arrival& a : c.arrivals) {
            uint8_t bytes[MAX_STATE_PACKET_BYTES];
            int32_t length = 0;
            if (a.kind == GOOD) {
                StatePacket p{};
                // A negative offset wraps in unsigned arithmetic and still gives the right tick:
                // -30 makes 4970.
                p.tick = LAST_TAKEN + static_cast<uint32_t>(a.tickFromLast);
                p.livesAndMode = 3;
                length = encodeStatePacket(p, bytes, sizeof bytes);
            } else if (a.kind == JUNK) {
                StatePacket p{};
                p.tick = LAST_TAKEN + static_cast<uint32_t>(a.tickFromLast);
                // Encoded while still well formed, then spoilt in byte 6, the group count. The
                // tick stays in sequence, so the bad count is what breaks the run.
                length = encodeStatePacket(p, bytes, sizeof bytes);
                bytes[6] = 200;  // more rock groups than a field has
            } else {
                writeSyncPing(SyncPing{1, 700}, bytes);
                length = SYNC_PING_BYTES;
            }
            // The result is not looked at here; the case is judged by the port left in peerLink.
            takeMovedPortDatagram(bytes, length, a.port);
        }
        EXPECT_EQ(peerLink.opponentSocketPort, c.portAfter) << c.what;
    }
}

}  // namespace
