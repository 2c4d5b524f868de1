// State packets: building and sending this copy's snapshot, reading and decoding the peer's.
#include "net/packets.h"

#include "net/handshake.h"
#include "net/pacing.h"
#include "net/peer.h"
#include "net/port_move.h"
#include "core/clock.h"
#include "core/controls.h"

namespace {

// Reads and writes least significant byte first over a buffer whose length
// the caller has checked.
void put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void put32(uint8_t* p, uint32_t v) {
    for (int32_t k = 0; k < 4; ++k) p[k] = static_cast<uint8_t>(v >> (8 * k));
}

uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

uint32_t get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

int16_t getSigned16(const uint8_t* p) { return static_cast<int16_t>(get16(p)); }

int32_t bulletCount(uint8_t mask) {
    int32_t n = 0;
    for (int32_t b = 0; b < BULLETS_PER_PLAYER; ++b) n += (mask >> b) & 1;
    return n;
}

uint8_t slotCode(const uint8_t* codes, int32_t slot) {
    return static_cast<uint8_t>((codes[slot / 4] >> (2 * (slot % 4))) & 3);
}

float dequantise(int16_t value, float step) { return static_cast<float>(value) * step; }

StatePacket received;   // the datagram being taken; no allocation per frame
PeerState receivedState;  // and the state it tells
// Datagrams are read into and written from these; nothing else holds them.
uint8_t receiveBuffer[RECEIVE_BUFFER_BYTES];
uint8_t sendBuffer[MAX_STATE_PACKET_BYTES];

// When the peer was last heard from: a state packet taken, or before any,
// the first datagram counted.
struct LastHeard {
    bool counted;
    uint32_t at;  // localTime
};
LastHeard lastHeard;

}  // namespace

int16_t quantise(float value, float scale) {
    float scaled = value * scale;
    int32_t whole = 0;
    // Out-of-range and NaN values would make the conversion undefined.
    if (scaled > -2147483648.0f && scaled < 2147483648.0f) whole = static_cast<int32_t>(scaled);
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(whole)));
}

uint8_t rockCode(int32_t size) {
    switch (size) {
        case 1: return 1;
        case 2: return 2;
        case 4: return 3;
        default: return 0;
    }
}

int32_t rockCodeSize(uint8_t code) {
    static const int32_t SIZES[4] = {0, 1, 2, 4};
    return SIZES[code & 3];
}

bool isListedRockCode(uint8_t code) { return code == 1 || code == 2; }

int32_t statePacketLength(const StatePacket& packet) {
    int32_t listed = 0;
    int32_t slots = 4 * packet.groupCount;
    for (int32_t i = 0; i < slots && i < MAX_ROCKS; ++i) listed += isListedRockCode(packet.rockCodes[i]) ? 1 : 0;
    return STATE_HEADER_BYTES + STATE_BULLET_BYTES * bulletCount(packet.bulletMask) + packet.groupCount +
           STATE_ROCK_POSITION_BYTES * listed;
}

void buildStatePacket(StatePacket* packet) {
    const Ship& ship = world.ships[0];
    bool playing = world.gameMode == MODE_PLAYING;
    uint32_t groups = world.rockGroupCount;
    if (groups > static_cast<uint32_t>(MAX_ROCK_GROUPS)) groups = MAX_ROCK_GROUPS;
    packet->tick = tickCount;
    packet->groupCount = static_cast<uint8_t>(groups);
    packet->levelStart = world.levelStartTick;
    packet->livesAndMode = static_cast<uint8_t>((world.lives[0] & 0x7F) | (playing ? 0 : PEER_IDLE));
    packet->shownScore = playing ? world.score[0] : world.highScore;
    packet->shipX = quantise(ship.x, POSITION_SCALE);
    packet->shipZ = quantise(ship.z, POSITION_SCALE);
    packet->shipVx = quantise(ship.vx, VELOCITY_SCALE);
    packet->shipVz = quantise(ship.vz, VELOCITY_SCALE);
    packet->heading = ship.heading;
    // The frame clears ship 0's controls outside play before its ticks run;
    // the peer flies the ship with the controls it last acted on.
    packet->controls = flownControls[0];
    packet->bulletMask = 0;
    for (int32_t n = 0; n < BULLETS_PER_PLAYER; ++n) {
        const Bullet& bullet = world.bullets[n];
        PacketBullet& out = packet->bullets[n];
        if (bullet.life == 0) {
            out = PacketBullet{};
            continue;
        }
        packet->bulletMask = static_cast<uint8_t>(packet->bulletMask | 1u << n);
        out.x = quantise(bullet.x, POSITION_SCALE);
        out.z = quantise(bullet.z, POSITION_SCALE);
        out.vx = quantise(bullet.vx, VELOCITY_SCALE);
        out.vz = quantise(bullet.vz, VELOCITY_SCALE);
    }
    for (int32_t i = 0; i < MAX_ROCKS; ++i) {
        const Rock& rock = world.rocks[i];
        // Every medium and small rock of the level is alive and listed with
        // its position. Large rocks and empty slots carry none: both copies
        // place and move the large rocks of a level alike.
        uint8_t code = i < 4 * static_cast<int32_t>(groups) ? rockCode(rock.size) : 0;
        bool listed = isListedRockCode(code);
        packet->rockCodes[i] = code;
        packet->rockX[i] = listed ? static_cast<int16_t>(rock.x) : 0;
        packet->rockZ[i] = listed ? static_cast<int16_t>(rock.z) : 0;
    }
}

int32_t encodeStatePacket(const StatePacket& packet, uint8_t* bytes, int32_t capacity) {
    int32_t length = statePacketLength(packet);
    if (packet.groupCount > MAX_ROCK_GROUPS || length > capacity) return 0;
    put16(bytes + 0, STATE_PACKET_TAG);
    put32(bytes + 2, packet.tick);
    bytes[6] = packet.groupCount;
    put32(bytes + 7, packet.levelStart);
    bytes[11] = packet.livesAndMode;
    put32(bytes + 12, packet.shownScore);
    put16(bytes + 16, static_cast<uint16_t>(packet.shipX));
    put16(bytes + 18, static_cast<uint16_t>(packet.shipZ));
    put16(bytes + 20, static_cast<uint16_t>(packet.shipVx));
    put16(bytes + 22, static_cast<uint16_t>(packet.shipVz));
    put16(bytes + 24, packet.heading);
    bytes[26] = packet.controls;
    bytes[27] = packet.bulletMask;
    int32_t at = STATE_HEADER_BYTES;
    for (int32_t n = 0; n < BULLETS_PER_PLAYER; ++n) {
        if ((packet.bulletMask >> n & 1) == 0) continue;
        const PacketBullet& b = packet.bullets[n];
        put16(bytes + at + 0, static_cast<uint16_t>(b.x));
        put16(bytes + at + 2, static_cast<uint16_t>(b.z));
        put16(bytes + at + 4, static_cast<uint16_t>(b.vx));
        put16(bytes + at + 6, static_cast<uint16_t>(b.vz));
        at += STATE_BULLET_BYTES;
    }
    uint8_t* codes = bytes + at;
    for (int32_t k = 0; k < packet.groupCount; ++k) codes[k] = 0;
    at += packet.groupCount;
    for (int32_t i = 0; i < 4 * packet.groupCount; ++i) {
        uint8_t code = packet.rockCodes[i] & 3;
        codes[i / 4] = static_cast<uint8_t>(codes[i / 4] | code << (2 * (i % 4)));
        if (!isListedRockCode(code)) continue;
        put16(bytes + at + 0, static_cast<uint16_t>(packet.rockX[i]));
        put16(bytes + at + 2, static_cast<uint16_t>(packet.rockZ[i]));
        at += STATE_ROCK_POSITION_BYTES;
    }
    return at;
}

StatePacketCheck checkStatePacket(const uint8_t* bytes, int32_t length, StatePacket* out) {
    if (bytes == nullptr || length < MIN_STATE_DATAGRAM_BYTES) return STATE_PACKET_TOO_SHORT;
    if (get16(bytes) != STATE_PACKET_TAG) return STATE_PACKET_BAD_TAG;
    if (length < STATE_HEADER_BYTES) return STATE_PACKET_TRUNCATED;
    *out = StatePacket{};
    out->tick = get32(bytes + 2);
    out->groupCount = bytes[6];
    out->levelStart = get32(bytes + 7);
    out->livesAndMode = bytes[11];
    out->shownScore = get32(bytes + 12);
    out->shipX = getSigned16(bytes + 16);
    out->shipZ = getSigned16(bytes + 18);
    out->shipVx = getSigned16(bytes + 20);
    out->shipVz = getSigned16(bytes + 22);
    out->heading = get16(bytes + 24);
    out->controls = bytes[26];
    out->bulletMask = bytes[27];
    if (out->groupCount > MAX_ROCK_GROUPS) return STATE_PACKET_TOO_MANY_GROUPS;

    int32_t at = STATE_HEADER_BYTES;
    int32_t codesEnd = at + STATE_BULLET_BYTES * bulletCount(out->bulletMask) + out->groupCount;
    if (length < codesEnd) return STATE_PACKET_TRUNCATED;
    for (int32_t n = 0; n < BULLETS_PER_PLAYER; ++n) {
        if ((out->bulletMask >> n & 1) == 0) continue;
        PacketBullet& b = out->bullets[n];
        b.x = getSigned16(bytes + at + 0);
        b.z = getSigned16(bytes + at + 2);
        b.vx = getSigned16(bytes + at + 4);
        b.vz = getSigned16(bytes + at + 6);
        at += STATE_BULLET_BYTES;
    }
    const uint8_t* codes = bytes + at;
    at = codesEnd;
    for (int32_t i = 0; i < 4 * out->groupCount; ++i) {
        uint8_t code = slotCode(codes, i);
        out->rockCodes[i] = code;
        if (!isListedRockCode(code)) continue;
        if (length < at + STATE_ROCK_POSITION_BYTES) return STATE_PACKET_TRUNCATED;
        out->rockX[i] = getSigned16(bytes + at + 0);
        out->rockZ[i] = getSigned16(bytes + at + 2);
        at += STATE_ROCK_POSITION_BYTES;
    }
    return STATE_PACKET_OK;
}

bool decodeStatePacket(const uint8_t* bytes, int32_t length, StatePacket* out) {
    return checkStatePacket(bytes, length, out) == STATE_PACKET_OK;
}

void decodePeerState(const StatePacket& packet, PeerState* out) {
    out->tick = packet.tick;
    out->groupCount = packet.groupCount;
    out->levelStart = packet.levelStart;
    out->lives = packet.livesAndMode;
    out->shownScore = packet.shownScore;
    out->shipX = dequantise(packet.shipX, POSITION_STEP);
    out->shipZ = dequantise(packet.shipZ, POSITION_STEP);
    out->shipVx = dequantise(packet.shipVx, VELOCITY_STEP);
    out->shipVz = dequantise(packet.shipVz, VELOCITY_STEP);
    out->heading = packet.heading;
    out->controls = packet.controls;
    for (int32_t n = 0; n < BULLETS_PER_PLAYER; ++n) {
        const PacketBullet& b = packet.bullets[n];
        PeerBullet& bullet = out->bullets[n];
        bullet.alive = (packet.bulletMask >> n & 1) != 0;
        bullet.x = bullet.alive ? dequantise(b.x, POSITION_STEP) : 0.0f;
        bullet.z = bullet.alive ? dequantise(b.z, POSITION_STEP) : 0.0f;
        bullet.vx = bullet.alive ? dequantise(b.vx, VELOCITY_STEP) : 0.0f;
        bullet.vz = bullet.alive ? dequantise(b.vz, VELOCITY_STEP) : 0.0f;
    }
    int32_t slots = 4 * static_cast<int32_t>(packet.groupCount);
    for (int32_t i = 0; i < MAX_ROCKS; ++i) {
        uint8_t code = i < slots ? packet.rockCodes[i] : 0;
        bool placed = isListedRockCode(code);
        out->rockSize[i] = rockCodeSize(code);
        out->rockX[i] = placed ? packet.rockX[i] : 0;
        out->rockZ[i] = placed ? packet.rockZ[i] : 0;
    }
}

const PeerState* takeStateDatagram(const uint8_t* bytes, int32_t length) {
    // Pings, answers and hellos are no state packets: late ones of our
    // handshake, or those of an opponent that restarted and joins again.
    if (isHandshakeDatagram(bytes, length)) {
        takeMatchHandshakeDatagram(bytes, length);
        return nullptr;
    }
    if (!lastHeard.counted) lastHeard = LastHeard{true, localTime()};
    peerLink.packetsReceived += 1;
    peerLink.bytesReceived += static_cast<uint32_t>(length);
    if (checkStatePacket(bytes, length, &received) != STATE_PACKET_OK) return nullptr;
    // Ticks are wrapping counters: newer means up to 2^31 - 1 ahead.
    if (static_cast<int32_t>(received.tick - peerLink.lastAcceptedTick) <= 0) return nullptr;
    if (static_cast<int32_t>(received.tick - ticksNow()) > static_cast<int32_t>(MAX_PACKET_TICKS_AHEAD))
        return nullptr;
    noteReceivedPacket(received);
    peerLink.lastAcceptedTick = received.tick;
    forgetPortCandidates();
    lastHeard.at = localTime();
    decodePeerState(received, &receivedState);
    return &receivedState;
}

uint32_t msSinceStateTaken() { return lastHeard.counted ? localTime() - lastHeard.at : 0; }

namespace {

// What the last packet sent told of the rock field, and whether it went out
// ahead of its time.
struct SentField {
    uint32_t tick;
    uint32_t levelStart;
    uint8_t groupCount;
    uint8_t rockCodes[MAX_ROCKS];
    bool early;
};
SentField sentField;

bool rockFieldChangedSinceSent(const StatePacket& packet) {
    if (packet.levelStart != sentField.levelStart || packet.groupCount != sentField.groupCount) return true;
    for (int32_t i = 0; i < 4 * packet.groupCount && i < MAX_ROCKS; ++i) {
        if (packet.rockCodes[i] != sentField.rockCodes[i]) return true;
    }
    return false;
}

void rememberSentField(const StatePacket& packet, bool early) {
    sentField.tick = packet.tick;
    sentField.levelStart = packet.levelStart;
    sentField.groupCount = packet.groupCount;
    for (int32_t i = 0; i < MAX_ROCKS; ++i) sentField.rockCodes[i] = packet.rockCodes[i];
    sentField.early = early;
}

}  // namespace

void resetStatePackets() {
    lastHeard = LastHeard{};
    sentField = SentField{};
}

void sendState() {
    if (!peerLink.active) return;
    uint32_t now = localTime();
    // A break of ours (or a new level) goes out at once instead of waiting for
    // the packet's turn: the early packet takes the line time that follows
    // the turn it jumps, so the line is used at the budget's rate all the
    // same. One early packet at a time, until a packet goes out on its turn.
    bool early = static_cast<int32_t>(now - peerLink.nextSendTime) < 0;
    if (early && sentField.early) return;
    static StatePacket packet;
    buildStatePacket(&packet);
    if (early && !rockFieldChangedSinceSent(packet)) return;
    // The peer takes a packet only with a tick after the last one's: an
    // early one in the same tick (a break merged from the peer right after
    // our packet went out, with no tick run since) would be dropped unread,
    // so it waits for the next tick.
    if (early && packet.tick == sentField.tick && peerLink.packetsSent != 0) return;
    rememberSentField(packet, early);
    int32_t length = encodeStatePacket(packet, sendBuffer, sizeof sendBuffer);
    peerLink.packetsSent += 1;
    peerLink.bytesSent += static_cast<uint32_t>(length);
    // The packet holds the line for its bytes plus the headers' at the budget's
    // rate (or the lower one the line carries, see net/pacing.h). The remainder of the division is carried to the next packet, so
    // that truncating each delay cannot add up to more than the budget.
    noteSentPacket(packet);
    int32_t budget = pacedBudget(peerLink.sendBudget > 0 ? peerLink.sendBudget : 1);
    int32_t remainder = peerLink.sendRemainder >= 0 && peerLink.sendRemainder < budget ? peerLink.sendRemainder : 0;
    int32_t cost = (length + PACKET_OVERHEAD_BYTES) * 1000 + remainder;
    peerLink.nextSendTime = (early ? peerLink.nextSendTime : now) + static_cast<uint32_t>(cost / budget);
    peerLink.sendRemainder = cost % budget;
    sendToPeer(sendBuffer, length);
}

const PeerState* nextPeerState(PeerReading* reading) {
    if (!peerLink.active) return nullptr;
    // What is left over waits in the socket for the next frame.
    while (reading->taken < MAX_DATAGRAMS_PER_FRAME && reading->strangers < MAX_STRANGER_DATAGRAMS_PER_FRAME) {
        uint16_t port = 0;
        int32_t length = receiveFromPeerAnyPort(receiveBuffer, sizeof receiveBuffer, &port);
        if (length == PEER_NOTHING) return nullptr;
        if (length == PEER_STRANGER) {
            reading->strangers++;
            continue;
        }
        // Another port of the opponent's address shares the strangers' count
        // until it has proven itself.
        if (port != peerLink.opponentSocketPort) {
            reading->strangers++;
            if (!takeMovedPortDatagram(receiveBuffer, length, port)) continue;
        }
        reading->taken++;
        if (const PeerState* state = takeStateDatagram(receiveBuffer, length)) return state;
    }
    return nullptr;
}
