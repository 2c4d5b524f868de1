// Fuzz target: sequences of arbitrary datagrams from the opponent through the
// receive path (check, decode and merge), into a world eighteen minutes into a match.
//
// Input: records of a 2-byte length (least significant byte first; the top
// bit set: the datagram comes from another port of the opponent's address)
// and that many datagram bytes, at most MAX_DATAGRAMS of them; between two records the
// game runs one frame's worth of clock (16 ms) and one tick, so that a record
// may name a tick behind, at or ahead of ours. A record longer than the rest
// of the input takes what is left.
#include <cstddef>
#include <cstdint>

#include "net/handshake.h"
#include "net/packets.h"
#include "net/port_move.h"
#include "net/peer.h"
#include "platform/headless/headless.h"
#include "shell/clock.h"
#include "sim/merge.h"
#include "sim/modes.h"
#include "sim/rocks.h"

namespace {

// A game in network play at tick START_TICK on a level of five groups begun
// 100 ticks before, a few rocks already broken, one packet of the peer
// accepted; our clock reads the same tick.
WorldState startWorld;
PeerLink startLink;
Handshake startHandshakeState;
constexpr Tick START_TICK = 18 * 60 * TICKS_PER_SECOND + 1000;
constexpr Tick LEVEL_TICK = START_TICK - 100;
// Each datagram's work is bounded; so is their number, and with it the work
// of an input (run with a small -timeout).
constexpr int32_t MAX_DATAGRAMS = 64;
constexpr uint32_t FRAME_MS = 16;

void prepare() {
    resetWorld();
    peerLink.active = true;
    world.gameMode = MODE_PLAYING;
    world.lives[0] = 3;
    world.rockGroupCount = 5;
    world.levelStartTick = LEVEL_TICK;
    startLevel(5, LEVEL_TICK);
    tickCount = LEVEL_TICK;
    for (; tickCount < START_TICK; ++tickCount) stepRocks();
    splitRock(0, 0);
    splitRock(4, 1);
    splitRock(4, 1);
    peerLink.lastAcceptedTick = START_TICK - 10;
    startHandshake(false, 0x1234);
    handshake.opponentToken = TOKEN_MARK | 0x5678;
    handshake.settled = true;
    startHandshakeState = handshake;
    startWorld = world;
    startLink = peerLink;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    prepare();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    world = startWorld;
    peerLink = startLink;
    handshake = startHandshakeState;
    forgetPortCandidates();
    tickCount = START_TICK;
    // Our clock at START_TICK again; the platform clock runs on from input to input.
    clockOffset = START_TICK * 1000 / TICKS_PER_SECOND + 1 - localTime();
    size_t at = 0;
    for (int32_t n = 0; n < MAX_DATAGRAMS && at + 2 <= size; ++n) {
        bool movedPort = (data[at + 1] & 0x80) != 0;
        size_t length = static_cast<size_t>(data[at] | (data[at + 1] & 0x7F) << 8);
        at += 2;
        if (length > size - at) length = size - at;
        // The socket read never hands over more than the datagram buffer holds.
        if (length > static_cast<size_t>(RECEIVE_BUFFER_BYTES)) length = RECEIVE_BUFFER_BYTES;
        const uint8_t* bytes = data + at;
        int32_t count = static_cast<int32_t>(length);
        uint16_t port = static_cast<uint16_t>(peerLink.opponentSocketPort + 1);
        if (!movedPort || takeMovedPortDatagram(bytes, count, port)) {
            if (const PeerState* peer = takeStateDatagram(bytes, count)) mergePeerState(*peer);
        }
        at += length;
        tickCount += 1;
        headlessAdvanceClock(FRAME_MS);
    }
    return 0;
}
