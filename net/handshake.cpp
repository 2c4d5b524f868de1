// The clock handshake: the leader measures round trips and shifts its clock onto the follower's.
#include "net/handshake.h"

#include <cstring>

#include "net/meet_link.h"
#include "net/peer.h"
#include "net/watchdog.h"
#include "core/clock.h"

namespace {

// The address as a number whose lowest byte is its first octet in network order.
uint32_t addressWeight(uint32_t address) {
    uint8_t octets[4];
    std::memcpy(octets, &address, sizeof octets);
    return static_cast<uint32_t>(octets[0]) | static_cast<uint32_t>(octets[1]) << 8 |
           static_cast<uint32_t>(octets[2]) << 16 | static_cast<uint32_t>(octets[3]) << 24;
}

void leadHandshake() {
    uint32_t sequence = 0;
    int32_t answers = 0;
    uint8_t ping[SYNC_PING_BYTES];
    while (answers < HANDSHAKE_SAMPLES) {
        uint32_t now = localTime();
        if (now > peerLink.nextSendTime) {
            uint8_t slot = static_cast<uint8_t>(sequence);
            peerLink.nextSendTime = now + PING_INTERVAL_MS;
            peerLink.pingSendTimes[slot] = now;
            writeSyncPing(SyncPing{slot, now}, ping);
            sendToPeer(ping, SYNC_PING_BYTES);
            checkLink(true);
            sequence += 1;
        }
        int32_t length = receiveFromPeer();
        if (length == SYNC_PING_BYTES) {
            SyncPing answer = readSyncPing(datagramBuffer);
            takeClockSample(peerLink.pingSendTimes[answer.sequence], localTime(), answer.time);
            answers += 1;
        }
    }
}

void followHandshake() {
    for (;;) {
        checkLink(true);
        int32_t length = receiveFromPeer();
        if (length < 0) continue;
        // Anything but a ping is the leader's first state packet: it is done.
        if (length != SYNC_PING_BYTES) return;
        SyncPing answer = readSyncPing(datagramBuffer);
        answer.time = localTime();
        writeSyncPing(answer, datagramBuffer);
        sendToPeer(datagramBuffer, SYNC_PING_BYTES);
    }
}

}  // namespace

void writeSyncPing(const SyncPing& ping, uint8_t* bytes) {
    bytes[0] = ping.sequence;
    for (int32_t k = 0; k < 4; ++k) bytes[1 + k] = static_cast<uint8_t>(ping.time >> (8 * k));
}

SyncPing readSyncPing(const uint8_t* bytes) {
    SyncPing ping;
    ping.sequence = bytes[0];
    ping.time = 0;
    for (int32_t k = 0; k < 4; ++k) ping.time |= static_cast<uint32_t>(bytes[1 + k]) << (8 * k);
    return ping;
}

bool isClockLeader() {
    if (peerLink.meetRole != MEET_ROLE_NONE) return peerLink.meetRole == MEET_ROLE_LEAD;  // the server decided
    uint32_t own = static_cast<uint32_t>(peerLink.ownPort);
    uint32_t opponent = static_cast<uint32_t>(peerLink.opponentPort);
    if (opponent < own) return true;
    if (opponent > own) return false;
    return peerLink.ownAddress != 0 && peerLink.opponentAddress != 0 &&
           addressWeight(peerLink.ownAddress) > addressWeight(peerLink.opponentAddress);
}

void takeClockSample(uint32_t sent, uint32_t received, uint32_t peerTime) {
    uint32_t roundTrip = received - sent;
    if (roundTrip >= peerLink.minimumRoundTrip) return;
    peerLink.minimumRoundTrip = roundTrip;
    clockOffset = roundTrip / 2 - received + peerTime;
}

void syncClocks() {
    checkLink(false);
    if (isClockLeader()) {
        leadHandshake();
    } else {
        followHandshake();
    }
}
