// The clock handshake: the leader measures round trips and shifts its clock onto the follower's.
#include "net/handshake.h"

#include <chrono>
#include <cstring>

#include "net/packets.h"
#include "net/meet_link.h"
#include "net/peer.h"
#include "net/watchdog.h"
#include "core/clock.h"
#include "platform/sockets.h"

Handshake handshake;

namespace {

// Whether a outweighs b, the last byte of the address (in network order)
// weighing most: for IPv4 the last octet of the dotted form.
bool outweighs(const NetAddress& a, const NetAddress& b) {
    if (a.family != b.family) return false;
    for (int32_t i = addressBytes(a) - 1; i >= 0; --i) {
        if (a.bytes[i] != b.bytes[i]) return a.bytes[i] > b.bytes[i];
    }
    return false;
}

uint32_t readWord(const uint8_t* bytes) {
    uint32_t v = 0;
    for (int32_t k = 0; k < 4; ++k) v |= static_cast<uint32_t>(bytes[k]) << (8 * k);
    return v;
}

void writeWord(uint32_t v, uint8_t* bytes) {
    for (int32_t k = 0; k < 4; ++k) bytes[k] = static_cast<uint8_t>(v >> (8 * k));
}

// Only breaks ties between two copies, so it need not be strong, only unlike
// the other copy's: the clock's nanoseconds and where this process was loaded.
uint32_t drawToken() {
    uint64_t x = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    x ^= static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) * 0x9E3779B97F4A7C15ull;
    x ^= reinterpret_cast<uintptr_t>(&handshake);
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBull;
    x ^= x >> 31;
    return static_cast<uint32_t>(x) | TOKEN_MARK;
}

// A copy that waits to be pinged says hello every 100 ms, or less often when
// the budget would not carry that.
uint32_t helloInterval() {
    int32_t budget = peerLink.sendBudget > 0 ? peerLink.sendBudget : 1;
    uint32_t paced = static_cast<uint32_t>((HELLO_BYTES + PACKET_OVERHEAD_BYTES) * 1000 / budget);
    return paced > PING_INTERVAL_MS ? paced : PING_INTERVAL_MS;
}

bool sentInSequence(uint8_t sequence) {
    if (handshake.sequence >= 256) return true;
    return sequence < handshake.sequence;
}

void lead() {
    handshake.leads = true;
    handshake.sequence = 0;
    handshake.answers = 0;
    peerLink.nextSendTime = 0;
}

void follow() {
    handshake.leads = false;
    handshake.pinged = false;
    handshake.answers = 0;
    peerLink.nextSendTime = 0;
    peerLink.minimumRoundTrip = UNMEASURED_ROUND_TRIP;
    setClockOffset(0);
}

// With the synchronised time: in the handshake a follower's clockOffset is
// 0, so that is its localTime; in a match it is the clock a restarted copy
// has to join.
void answer(SyncPing ping) {
    ping.time = syncedTime();
    uint8_t bytes[SYNC_PING_BYTES];
    writeSyncPing(ping, bytes);
    sendToPeer(bytes, SYNC_PING_BYTES);
    handshake.pinged = true;
}

void sendPing(uint32_t now) {
    uint8_t slot = static_cast<uint8_t>(handshake.sequence);
    peerLink.nextSendTime = now + PING_INTERVAL_MS;
    peerLink.pingSendTimes[slot] = now;
    uint8_t ping[SYNC_PING_BYTES];
    writeSyncPing(SyncPing{slot, handshake.token}, ping);
    sendToPeer(ping, SYNC_PING_BYTES);
    handshake.sequence += 1;
}

bool isStatePacket(const uint8_t* bytes, int32_t length) {
    static StatePacket packet;
    return checkStatePacket(bytes, length, &packet) == STATE_PACKET_OK;
}

// A state packet that tells of a match in progress, not the end of our handshake.
bool showsMatchInProgress(const uint8_t* bytes, int32_t length) {
    return !(!handshake.leads && handshake.pinged) && isStatePacket(bytes, length);
}

void sendHello(uint32_t now) {
    uint8_t hello[HELLO_BYTES];
    writeHello(handshake.token, hello);
    sendToPeer(hello, HELLO_BYTES);
    handshake.nextHelloTime = now + helloInterval();
}

// How long the follower waits for a ping before it looks at Escape and the
// link's deadline again.
constexpr uint32_t FOLLOWER_WAIT_MS = 20;

// The handshake waits on the socket rather than spinning: a datagram ends
// the wait at once, so the round trips it times are not lengthened. The
// wait lasts until the next ping or hello is due, at most FOLLOWER_WAIT_MS
// for a copy that only listens.
void waitForPeer(uint32_t now) {
    uint32_t ms = FOLLOWER_WAIT_MS;
    if (handshake.leads) {
        ms = static_cast<int32_t>(peerLink.nextSendTime - now) < 0 ? 0 : peerLink.nextSendTime - now + 1;
        if (ms > PING_INTERVAL_MS) ms = PING_INTERVAL_MS;
    } else if (!handshake.pinged) {
        int32_t untilHello = static_cast<int32_t>(handshake.nextHelloTime - now);
        if (untilHello < static_cast<int32_t>(ms)) ms = untilHello < 0 ? 0 : static_cast<uint32_t>(untilHello);
    }
    if (ms > 0) socketWait(peerLink.socket, static_cast<int32_t>(ms));
}

}  // namespace

void writeSyncPing(const SyncPing& ping, uint8_t* bytes) {
    bytes[0] = ping.sequence;
    writeWord(ping.time, bytes + 1);
}

SyncPing readSyncPing(const uint8_t* bytes) {
    SyncPing ping;
    ping.sequence = bytes[0];
    ping.time = readWord(bytes + 1);
    return ping;
}

void writeHello(uint32_t token, uint8_t* bytes) {
    bytes[0] = 'Z';
    bytes[1] = 'H';
    bytes[2] = HELLO_VERSION;
    bytes[3] = 0;
    writeWord(token, bytes + 4);
}

uint32_t readHello(const uint8_t* bytes, int32_t length) {
    if (bytes == nullptr || length != HELLO_BYTES || bytes[0] != 'Z' || bytes[1] != 'H' || bytes[2] != HELLO_VERSION)
        return 0;
    uint32_t token = readWord(bytes + 4);
    return (token & TOKEN_MARK) != 0 ? token : 0;
}

uint32_t handshakeToken(const uint8_t* bytes, int32_t length) {
    if (length == SYNC_PING_BYTES) return readSyncPing(bytes).time;
    return readHello(bytes, length);
}

bool isHandshakeDatagram(const uint8_t* bytes, int32_t length) {
    return length == SYNC_PING_BYTES || readHello(bytes, length) != 0;
}

bool isClockLeader() { return handshake.settled ? handshake.leads : clockRuleLeads(); }

bool clockRuleLeads() {
    // Met by code, the server decided, and told each copy its own side.
    if (peerLink.meetRole != MEET_ROLE_NONE) return peerLink.meetRole == MEET_ROLE_LEAD;
    uint32_t own = static_cast<uint32_t>(peerLink.ownPort);
    uint32_t opponent = static_cast<uint32_t>(peerLink.opponentPort);
    if (opponent < own) return true;
    if (opponent > own) return false;
    return !isAnyAddress(peerLink.ownAddress) && !isAnyAddress(peerLink.opponentAddress) &&
           outweighs(peerLink.ownAddress, peerLink.opponentAddress);
}

void takeClockSample(uint32_t sent, uint32_t received, uint32_t peerTime) {
    uint32_t roundTrip = received - sent;
    if (roundTrip >= peerLink.minimumRoundTrip) return;
    peerLink.minimumRoundTrip = roundTrip;
    setClockOffset(roundTrip / 2 - received + peerTime);
}

void startHandshake(bool leads, uint32_t token) {
    handshake = Handshake{};
    handshake.token = token | TOKEN_MARK;
    if (leads) {
        lead();
    } else {
        follow();
    }
}

bool provesOpponent(const uint8_t* bytes, int32_t length) {
    if (readHello(bytes, length) != 0) return true;
    if (length != SYNC_PING_BYTES) return false;
    if (!handshake.leads) return true;
    SyncPing ping = readSyncPing(bytes);
    return (ping.time & TOKEN_MARK) != 0 || sentInSequence(ping.sequence);
}

bool takeHandshakeDatagram(const uint8_t* bytes, int32_t length, uint32_t now) {
    uint32_t token = readHello(bytes, length);
    if (token != 0) {
        handshake.opponentToken = token;
        // Both of us wait to be pinged: the larger token leads.
        if (!handshake.leads && !handshake.pinged && token < handshake.token) lead();
        return false;
    }
    if (length != SYNC_PING_BYTES) {
        if (!handshake.leads && handshake.pinged) return true;
        // The leader is done once it has had its answers, so a state packet
        // before any ping is no end of the handshake. It tells that the other
        // copy plays a match already (this one restarted): we measure its
        // clock, as a leader does, and join.
        if (showsMatchInProgress(bytes, length)) {
            if (!handshake.leads) lead();
            handshake.joining = true;
        }
        return false;
    }
    SyncPing ping = readSyncPing(bytes);
    if (!handshake.leads) {
        if ((ping.time & TOKEN_MARK) != 0) handshake.opponentToken = ping.time;
        answer(ping);
        return false;
    }
    if ((ping.time & TOKEN_MARK) != 0 && !handshake.joining) {
        // The other copy pings too: the larger token leads.
        handshake.opponentToken = ping.time;
        if (ping.time > handshake.token) {
            follow();
            answer(ping);
        }
        return false;
    }
    // Only an answer to a ping we sent counts.
    if (!sentInSequence(ping.sequence)) return false;
    takeClockSample(peerLink.pingSendTimes[ping.sequence], now, ping.time);
    handshake.answers += 1;
    return false;
}

bool takeMatchHandshakeDatagram(const uint8_t* bytes, int32_t length) {
    uint32_t token = handshakeToken(bytes, length);
    if ((token & TOKEN_MARK) == 0 || token == handshake.token) return false;
    if (token == handshake.opponentToken && !handshake.rejoining) return false;
    handshake.opponentToken = token;
    handshake.rejoining = true;
    handshake.leads = false;
    if (length == SYNC_PING_BYTES) answer(readSyncPing(bytes));
    return true;
}

bool stepHandshake() {
    uint32_t now = localTime();
    if (handshake.leads) {
        if (handshake.answers >= HANDSHAKE_SAMPLES) return true;
        if (now > peerLink.nextSendTime) {
            sendPing(now);
            checkLink(true);
        }
    } else {
        checkLink(true);
        if (!handshake.pinged && static_cast<int32_t>(now - handshake.nextHelloTime) >= 0) sendHello(now);
    }
    static uint8_t bytes[RECEIVE_BUFFER_BYTES];
    uint16_t port = 0;
    int32_t length = receiveFromPeerAnyPort(bytes, sizeof bytes, &port);
    if (length < 0) return false;
    if (port != peerLink.opponentSocketPort) {
        // The opponent's router gave it another port than the one typed:
        // once it proves itself, that port is the opponent's.
        if (!provesOpponent(bytes, length) && !showsMatchInProgress(bytes, length)) return false;
        peerLink.opponentSocketPort = port;
    }
    return takeHandshakeDatagram(bytes, length, localTime());
}

void finishHandshake() {
    handshake.settled = true;
    if (!handshake.joining) return;
    updateTickTarget();
    skipDueTicks();
}

void syncClocks() {
    checkLink(false);
    startHandshake(clockRuleLeads(), drawToken());
    while (!stepHandshake()) {
        // Nothing waiting: sleep on the socket until the next ping or hello is due.
        if (!socketWait(peerLink.socket, 0)) waitForPeer(localTime());
    }
    finishHandshake();
}
