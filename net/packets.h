// State packets: this copy's state into a datagram within the byte budget, and
// the peer's datagrams checked and decoded into the state the simulation merges.
#pragma once
#include <cstdint>

#include "core/clock.h"
#include "core/world.h"

constexpr uint16_t STATE_PACKET_TAG = 0x01CE;
constexpr int32_t PACKET_OVERHEAD_BYTES = 28;        // IP and UDP headers of every datagram
constexpr int32_t STATE_HEADER_BYTES = 28;           // tag up to and including the bullet mask
constexpr int32_t STATE_BULLET_BYTES = 8;
constexpr int32_t STATE_ROCK_POSITION_BYTES = 4;
constexpr int32_t MIN_STATE_DATAGRAM_BYTES = 26;     // shorter ones are dropped unread
constexpr int32_t MAX_STATE_PACKET_BYTES =
    STATE_HEADER_BYTES + STATE_BULLET_BYTES * BULLETS_PER_PLAYER + MAX_ROCK_GROUPS +
    STATE_ROCK_POSITION_BYTES * 4 * MAX_ROCK_GROUPS;  // 619
// A packet whose tick lies further ahead of our own clock than this (four
// seconds) is dropped: both copies count ticks from one synchronised clock,
// so a real packet is ahead by the handshake's error and a frame at most,
// and one forged datagram cannot hold back the real ones for longer.
constexpr uint32_t MAX_PACKET_TICKS_AHEAD = 256;
// Datagrams of the opponent handled per frame at most, and of strangers
// drained and dropped besides them: neither a flood of the one nor of the
// other can hold the frame for long, and strangers never use the peer's share.
constexpr int32_t MAX_DATAGRAMS_PER_FRAME = 256;
constexpr int32_t MAX_STRANGER_DATAGRAMS_PER_FRAME = 8192;

// Positions travel as value * 8, velocities as value * 32, truncated toward
// zero and kept to 16 bits (a position wraps with the field: 65536 / 8 = 8192).
constexpr float POSITION_SCALE = 8.0f;
constexpr float VELOCITY_SCALE = 32.0f;
constexpr float POSITION_STEP = 0.125f;
constexpr float VELOCITY_STEP = 0.03125f;

struct PacketBullet {
    int16_t x, z, vx, vz;
};

// One StatePacket in decoded form. On the wire, least significant byte first:
//   0 tag (2)  2 tick (4)  6 group count G (1)  7 level start (4)
//   11 lives, bit 7 PEER_IDLE (1)  12 shown score (4)
//   16 ship x*8  18 ship z*8  20 vx*32  22 vz*32 (2 each, signed)
//   24 heading (2)  26 controls (1)  27 bullet mask (1)
//   28 per set mask bit, lowest first: x*8, z*8, vx*32, vz*32 (2 each)
//   then G bytes of 2-bit rock codes (slot i in byte i/4, bits 2*(i%4)..+1)
//   then per slot with code 1 or 2, lowest first: x, z (2 each, signed).
struct StatePacket {
    uint32_t tick;
    uint8_t groupCount;
    uint32_t levelStart;
    uint8_t livesAndMode;
    uint32_t shownScore;
    int16_t shipX, shipZ, shipVx, shipVz;
    uint16_t heading;
    uint8_t controls;
    uint8_t bulletMask;
    PacketBullet bullets[BULLETS_PER_PLAYER];  // by slot; meaningful where the mask bit is set
    uint8_t rockCodes[MAX_ROCKS];              // by slot, 4 * groupCount of them
    int16_t rockX[MAX_ROCKS], rockZ[MAX_ROCKS];  // by slot; meaningful where the code is 1 or 2
};

enum StatePacketCheck : int32_t {
    STATE_PACKET_OK = 0,
    STATE_PACKET_TOO_SHORT,    // 25 bytes or fewer
    STATE_PACKET_BAD_TAG,
    STATE_PACKET_TRUNCATED,    // shorter than its mask, group count and codes require
    STATE_PACKET_TOO_MANY_GROUPS,
};

// The peer's state as one accepted packet tells it, in the simulation's own
// units: positions and velocities in field units, rock sizes (4, 2, 1, 0),
// not wire codes. Rock places are given for the medium and small rocks
// (peerRockPlaced); slots from 4 * groupCount on are empty.
struct PeerBullet {
    bool alive;
    float x, z, vx, vz;
};
struct PeerState {
    Tick tick;                 // the moment the packet describes
    uint32_t groupCount;
    Tick levelStart;
    uint32_t lives;            // the peer's life byte, PEER_IDLE included
    uint32_t shownScore;
    float shipX, shipZ, shipVx, shipVz;
    uint16_t heading;
    uint8_t controls;
    PeerBullet bullets[BULLETS_PER_PLAYER];
    int32_t rockSize[MAX_ROCKS];
    int32_t rockX[MAX_ROCKS], rockZ[MAX_ROCKS];
};

// Whether the peer's packet gives a rock of this size its place.
inline bool peerRockPlaced(int32_t size) { return size == 1 || size == 2; }

// The peer's state a well-formed packet stands for.
void decodePeerState(const StatePacket& packet, PeerState* out);

// Step 3 of the frame: one state packet to the peer when the budget allows.
void sendState();

// The frame's share of the datagrams waiting in the socket: the opponent's
// and the strangers' counted apart (MAX_DATAGRAMS_PER_FRAME,
// MAX_STRANGER_DATAGRAMS_PER_FRAME). Zero at the start of each frame.
struct PeerReading {
    int32_t taken;
    int32_t strangers;
};
// The next state packet of the peer waiting in the socket, checked, accepted
// and decoded; nullptr when none waits or the frame's share is used up. The
// state stays valid until the next call.
const PeerState* nextPeerState(PeerReading* reading);

// After this long without a state packet of the peer taken, the status line
// tells that the link is waiting again.
constexpr uint32_t LINK_QUIET_MS = 3000;
// Milliseconds since a state packet of the peer was last taken, or since the
// first datagram of the peer was counted while none has been taken yet; 0
// before any datagram.
uint32_t msSinceStateTaken();

int16_t quantise(float value, float scale);
uint8_t rockCode(int32_t size);
int32_t rockCodeSize(uint8_t code);
bool isListedRockCode(uint8_t code);
// The receive and send side's own state as at process start (resetNetState).
void resetStatePackets();
// Bytes the packet takes on the wire.
int32_t statePacketLength(const StatePacket& packet);

// The packet this copy would send now, from the world and the clock.
void buildStatePacket(StatePacket* packet);
// Writes the packet into bytes; returns its length, or 0 if capacity is short.
int32_t encodeStatePacket(const StatePacket& packet, uint8_t* bytes, int32_t capacity);
// Reads a datagram into out. A pure function of the bytes: every length is
// checked before it is read. out is complete only when the result is OK.
StatePacketCheck checkStatePacket(const uint8_t* bytes, int32_t length, StatePacket* out);
bool decodeStatePacket(const uint8_t* bytes, int32_t length, StatePacket* out);
// One datagram from the opponent: counted, checked, and when it is a packet
// newer than the last one taken and not too far ahead of our clock, taken:
// its tick recorded, its echoes timed, and its state returned decoded.
// nullptr for anything else (handshake datagrams go to the handshake).
const PeerState* takeStateDatagram(const uint8_t* bytes, int32_t length);
