// The clock handshake: the leader measures round trips and shifts its clock onto the follower's.
#pragma once
#include <cstdint>

constexpr int32_t SYNC_PING_BYTES = 5;
constexpr int32_t HANDSHAKE_SAMPLES = 25;
constexpr uint32_t PING_INTERVAL_MS = 100;

// The 5-byte handshake datagram: byte 0 the sequence number, bytes 1..4 a
// 32-bit value, least significant byte first. In an answer it is the
// follower's localTime at answering. In our pings it is our token, whose top
// bit is always set: a follower's localTime never has it (it would take 24
// days of waiting), so a ping from a copy like this one never passes for an
// answer. A follower replaces the value without reading it.
struct SyncPing {
    uint8_t sequence;
    uint32_t time;
};

void writeSyncPing(const SyncPing& ping, uint8_t* bytes);
SyncPing readSyncPing(const uint8_t* bytes);

// The hello, sent by a copy that waits to be pinged so that its own router
// lets the leader's pings in: "ZH", version 1, state 0 (waiting for a ping),
// then our token, least significant byte first. Its length is neither a
// ping's nor a state packet's, so a copy that knows no hello drops it.
constexpr int32_t HELLO_BYTES = 8;
constexpr uint8_t HELLO_VERSION = 1;
constexpr uint32_t TOKEN_MARK = 0x80000000u;

void writeHello(uint32_t token, uint8_t* bytes);
// The token of a well-formed hello, or 0 for anything else.
uint32_t readHello(const uint8_t* bytes, int32_t length);
// The token a hello or a ping of a copy like this one carries; else a value
// without TOKEN_MARK.
uint32_t handshakeToken(const uint8_t* bytes, int32_t length);
// Pings, answers and hellos: never state packets, never counted as received.
bool isHandshakeDatagram(const uint8_t* bytes, int32_t length);

// Where one copy stands in the handshake.
struct Handshake {
    bool leads;               // the role now: the rule's, unless a conflict changed it
    bool pinged;              // a follower that has answered a ping
    uint32_t sequence;        // pings sent
    int32_t answers;          // answers counted
    uint32_t token;           // ours: random, TOKEN_MARK set
    uint32_t opponentToken;   // the other's, 0 until a hello or one of its pings told it
    uint32_t nextHelloTime;
    bool settled;             // the handshake is over and leads is final
    bool joining;             // we restarted: the other copy's state packets came before any ping
    bool rejoining;           // in a match: the other copy restarted, its pings are answered
};
extern Handshake handshake;

// parseCommandLine, once the link is open: returns with the clocks agreed, or
// the watchdog ends the process.
void syncClocks();
// syncClocks' loop, one pass: a ping or hello when due, one datagram read.
// True once the handshake is over.
bool stepHandshake();
// After the last step: the role is final, and a copy that joins a match in
// progress takes up the match's tick instead of catching up from 0.
void finishHandshake();
// Whether this copy leads: the role the handshake settled on once it is
// over, and the rule's until then.
bool isClockLeader();
// The rule both copies apply alike: met by code, the role the server gave;
// otherwise, from what was typed, the copy with the larger port leads; with
// equal ports the one whose address (last octet weighing most) is larger,
// both addresses being non-zero.
bool clockRuleLeads();
// One answered ping: the smallest round trip so far sets clockOffset so that
// the leader's synchronised time reads the follower's local time.
void takeClockSample(uint32_t sent, uint32_t received, uint32_t peerTime);

// The handshake's steps, for syncClocks and the tests. startHandshake takes
// the rule's role and the token; takeHandshakeDatagram handles one datagram
// from the opponent at time now and returns true when the handshake is over
// (a follower's first state packet after it was pinged). When two copies
// find that both lead (a ping of ours comes in) or both follow (a hello comes
// in while nobody has pinged us), the larger token leads.
void startHandshake(bool leads, uint32_t token);
bool takeHandshakeDatagram(const uint8_t* bytes, int32_t length, uint32_t now);
// Whether a datagram from the opponent's address but another port shows that
// it is the opponent after all: a hello, a ping while we follow, or an answer
// to a ping we sent while we lead.
bool provesOpponent(const uint8_t* bytes, int32_t length);
// A ping or hello that reaches us in a match. The other copy restarted when
// it brings a token new to us (or the one of such a restart): its pings are
// answered with our synchronised time, and we follow, so that it measures
// our clock and joins the match. Late pings of our own handshake, pings of a
// copy that carries no token and answers change nothing. True when the
// datagram told of a restart.
bool takeMatchHandshakeDatagram(const uint8_t* bytes, int32_t length);
