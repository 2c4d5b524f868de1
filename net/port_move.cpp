// A port that moves in a match: new ports of the opponent's address prove themselves by a run of good packets.
#include "net/port_move.h"

#include "net/handshake.h"
#include "net/packets.h"
#include "net/peer.h"
#include "core/clock.h"

namespace {

struct PortCandidate {
    uint16_t port;
    int32_t run;        // good packets in a row from it
    uint32_t lastTick;  // of the last of them
};
PortCandidate candidates[PORT_CANDIDATES];

PortCandidate& candidateFor(uint16_t port) {
    PortCandidate* weakest = &candidates[0];
    for (PortCandidate& c : candidates) {
        if (c.run > 0 && c.port == port) return c;
        if (c.run < weakest->run) weakest = &c;
    }
    *weakest = PortCandidate{port, 0, 0};
    return *weakest;
}

// One more in the port's run: newer than anything taken and than its own
// last, and no further ahead of our clock than a packet may be.
bool continuesRun(const PortCandidate& c, const StatePacket& packet) {
    if (!tickAfter(packet.tick, peerLink.lastAcceptedTick)) return false;
    if (c.run > 0 && !tickAfter(packet.tick, c.lastTick)) return false;
    return static_cast<int32_t>(packet.tick - ticksNow()) <= static_cast<int32_t>(MAX_PACKET_TICKS_AHEAD);
}

void adoptPort(uint16_t port) {
    peerLink.opponentSocketPort = port;
    forgetPortCandidates();
}

}  // namespace

void forgetPortCandidates() {
    for (PortCandidate& c : candidates) c = PortCandidate{};
}

bool takeMovedPortDatagram(const uint8_t* bytes, int32_t length, uint16_t port) {
    if (isHandshakeDatagram(bytes, length)) {
        // A restarted opponent whose router gave it a new port: answered
        // there once the old one has gone quiet.
        if (msSinceStateTaken() < RESTART_QUIET_MS) return false;
        uint32_t token = handshakeToken(bytes, length);
        if ((token & TOKEN_MARK) == 0 || token == handshake.token) return false;
        adoptPort(port);
        return true;
    }
    static StatePacket packet;
    PortCandidate& c = candidateFor(port);
    if (checkStatePacket(bytes, length, &packet) != STATE_PACKET_OK || !continuesRun(c, packet)) {
        c.run = 0;
        return false;
    }
    c.run += 1;
    c.lastTick = packet.tick;
    if (c.run < PORT_PROOF_PACKETS) return false;
    adoptPort(port);
    return true;
}
