// The clock handshake: the leader measures round trips and shifts its clock onto the follower's.
#pragma once
#include <cstdint>

constexpr int32_t SYNC_PING_BYTES = 5;
constexpr int32_t HANDSHAKE_SAMPLES = 25;
constexpr uint32_t PING_INTERVAL_MS = 100;

// The 5-byte handshake datagram: byte 0 the sequence number, bytes 1..4 a
// localTime in milliseconds, least significant byte first (the leader's at
// sending in a ping, the follower's at answering in an answer).
struct SyncPing {
    uint8_t sequence;
    uint32_t time;
};

void writeSyncPing(const SyncPing& ping, uint8_t* bytes);
SyncPing readSyncPing(const uint8_t* bytes);

// parseCommandLine, once the link is open: returns with the clocks agreed, or
// the watchdog ends the process.
void syncClocks();
// Met by code, the role the server gave; otherwise the copy with the larger
// port leads, with equal ports the one whose address (last octet weighing
// most) is larger, both addresses being non-zero.
bool isClockLeader();
// One answered ping: the smallest round trip so far sets clockOffset so that
// the leader's synchronised time reads the follower's local time.
void takeClockSample(uint32_t sent, uint32_t received, uint32_t peerTime);
