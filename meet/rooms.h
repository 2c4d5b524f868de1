// The meeting server's rooms: pairing by code, the relay within each room's budget, abuse limits.
#pragma once
#include <cstdint>

#include "meet/protocol.h"
#include "platform/server_io.h"

// Fixed capacities; the limits below may only lower them. The fuzz build
// clears its tables for every input, so it keeps them small.
#ifdef ZOR_MEET_FUZZ_TABLES
constexpr int32_t MEET_ROOM_CAPACITY = 1024;
#else
constexpr int32_t MEET_ROOM_CAPACITY = 65536;
#endif
constexpr int32_t MEET_PAGE_CAPACITY = 4096;
constexpr int32_t MEET_OUTBOX_CAPACITY = 1024;
constexpr int32_t MEET_MAX_RELAY_BYTES = 2048;  // the game's datagram buffer
constexpr int32_t MEET_LINE_OVERHEAD_BYTES = 28;  // IP and UDP headers, counted against a room's budget

// Where a datagram came from or goes to: a UDP endpoint, or (page >= 0) the
// WebSocket of a page, whose peer address is kept for the rate limits.
struct MeetEndpoint {
    NetEndpoint where;
    int32_t page;
};

struct MeetLimits {
    int32_t maxRooms = 20000;
    uint32_t maxRoomBitsPerSecond = 115200;     // a room relays at most its line speed, and never more than this
    uint32_t maxRelayBitsPerSecond = 400000000;  // all rooms together
    uint32_t waitMs = 600000;                   // a room without a second copy lives this long
    uint32_t idleMs = 60000;                    // a paired room nobody sent to for this long is closed
    int32_t requestsPerSecond = 10;             // meet requests per source address, with twice that as a burst
    int32_t badCodesPerSecond = 50;             // join lookups that miss, per second, all sources together
    char codePrefix = '\0';                     // the first symbol of every code of this server (sharding), or none
    bool relayOnly = false;                     // name no member's endpoint to the other: relay every room
};

enum MeetDrop : int32_t {
    DROP_MALFORMED,      // meet magic but not a well-formed request
    DROP_RATE,           // over the source's request rate
    DROP_STRANGER,       // game bytes from an endpoint that is no room's member
    DROP_UNPAIRED,       // game bytes to a room without a second copy yet
    DROP_OVERSIZED,      // longer than any game datagram
    DROP_BUDGET,         // over the room's bits per second
    DROP_RELAY_CAP,      // over the server's relay total
    DROP_BAD_COOKIE,     // a request with a stale or forged cookie (answered with a new challenge)
    DROP_CODE_GUESSES,   // unknown codes beyond the server's rate, unanswered
    DROP_PAGE_BACKLOG,   // a page that does not read fast enough
    DROP_PAGE_PROTOCOL,  // a page stream that broke the protocol or its limits, closed
    DROP_OUTBOX,         // more replies in one batch than the outbox holds
    MEET_DROP_KINDS,
};

struct MeetCounters {
    uint64_t datagramsIn;
    uint64_t bytesIn;
    uint64_t relayedDatagrams;
    uint64_t relayedBytes;
    uint64_t replies;
    uint64_t roomsOpened;
    uint64_t roomsPaired;
    uint64_t roomsClosed;
    uint64_t roomsExpired;
    uint64_t pagesOpened;
    uint64_t pagesTimedOut;  // closed for a slow upgrade or a stalled reader
    uint64_t dropped[MEET_DROP_KINDS];
};

// One datagram to send: bytes point into the datagram being relayed (sent
// unchanged, not copied) or at reply.
struct MeetSend {
    MeetEndpoint to;
    const uint8_t* bytes;
    int32_t count;
    uint8_t reply[MEET_DATAGRAM_BYTES];
};

struct MeetOutbox {
    MeetSend sends[MEET_OUTBOX_CAPACITY];
    int32_t count;
};

extern MeetCounters meetCounters;

// Start-up (and tests): clears every table, takes the limits and the secret
// from which cookies and table hashes are keyed.
void meetStart(const MeetLimits& limits, const uint8_t secret[16]);

// Event loop: one datagram or page message. Meet requests are answered,
// game bytes of a paired member are relayed to the other member; everything
// else is dropped and counted. Sends go to out; the datagram's bytes must
// stay untouched until out has been sent.
void meetTakeDatagram(const MeetEndpoint& from, const uint8_t* bytes, int32_t count, uint32_t nowMs, MeetOutbox* out);

// Event loop: a page's stream ended; its room closes and the other member is told.
void meetPageClosed(int32_t page, MeetOutbox* out);

// Event loop: a request for a new stream from address; false when that source is over its rate.
bool meetAdmitSource(const NetEndpoint& address, uint32_t nowMs);

// Event loop: looks at count room slots after the last one looked at and
// closes those past their wait or idle time.
void meetSweep(uint32_t nowMs, int32_t count);

// Status line: rooms waiting for a second copy, and paired rooms.
void meetRoomFigures(int32_t* waiting, int32_t* paired);

// The short name of a drop kind, for the log.
const char* meetDropName(int32_t kind);
