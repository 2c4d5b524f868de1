// Network play without a network or a real clock: two copies of the game, each
// in a process of its own on a virtual clock, joined by a packet channel whose
// delay, jitter, loss, duplication and reordering the test sets. The copies
// run their frames in the order of their clocks; a run is a function of its
// plan alone, so it gives the same figures every time.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum Pilot : int32_t {
    PILOT_TITLE,         // no key: the copy stays on its title and attract sequence
    PILOT_RIGHT_TURNS,   // starts a game, turns right, thrusts now and then, fires every 40 ticks
    PILOT_LEFT_TURNS,    // the same turning left, firing every 52 ticks
};

struct CopyPlan {
    Pilot pilot;
    uint32_t frameMs;    // clock time each frame takes
    uint32_t jitterMs;   // up to this much more, drawn per frame
};

struct ChannelPlan {
    uint32_t delayMs;
    uint32_t jitterMs;        // up to this much more per datagram
    int32_t lossPercent;
    int32_t duplicatePercent;
    int32_t reorderPercent;   // held back by reorderMs, so that younger ones pass it
    uint32_t reorderMs;
};

// A datagram the test slips into a copy's socket before one of its frames.
struct Injected {
    uint32_t address;  // network byte order
    uint16_t port;
    std::vector<uint8_t> bytes;
};
// Called before every frame of copy 0 (A) or 1 (B) with its tick count; what
// it adds to out arrives before that frame's reads, ahead of the channel's.
using Injector = std::function<void(int32_t copy, uint32_t tick, std::vector<Injected>& out)>;

struct MatchPlan {
    CopyPlan a, b;             // A leads the clock (its port is the larger), B follows
    ChannelPlan channel;
    int32_t bitsPerSecond;
    uint32_t leaderSkewMs;     // the leader's clock error left by the handshake
    uint32_t endTick;          // both copies play up to here
    uint32_t fromTick;         // the rock fields are compared from here on
    uint32_t seed;             // jitter, loss and the rest
    uint32_t startTick;        // both clocks begin this many ticks in (a clock claimed far ahead)
    uint32_t counterStartMs[2];  // A's and B's platform millisecond counters at start
    // A's and B's uplinks: bytes per second the line carries (0: as fast as
    // sent), headers included, and the bytes its queue holds; a datagram
    // that finds the queue full is dropped.
    uint32_t uplinkBytesPerSecond[2];
    uint32_t uplinkQueueBytes;
    Injector injector;
    // A router that moves a copy's port: from clock atMs on, what copy sends
    // arrives from port instead (port 0: it never moves).
    struct PortMove {
        int32_t copy;
        uint32_t atMs;
        uint16_t port;
    } portMove;
    // A copy that quits at clock atMs and starts again downMs later: its
    // own handshake, then the match it finds.
    struct Restart {
        bool active;
        int32_t copy;
        uint32_t atMs, downMs;
    } restart;
};

// The local address and ports of the two copies.
constexpr uint16_t MATCH_PORT_A = 2001;
constexpr uint16_t MATCH_PORT_B = 2000;
uint32_t matchAddress();

struct CopyRecord {
    uint32_t frames;
    uint32_t packetsSent, packetsReceived;
    uint32_t lastAcceptedTick;
    uint32_t playingFrames;         // frames shown in play (not the title)
    uint32_t mostTicksInAFrame;
    uint64_t worstFrameMicros;      // the longest frame, on this machine's clock
    uint32_t lastTick;
    uint32_t longestUnheard;        // most ticks in a row without a packet of the peer taken
    uint32_t sameTickPackets;       // state packets sent with the tick of the one before (the peer drops them)
    uint32_t droppedAtQueue;        // datagrams the full uplink queue dropped
};

struct MatchFigures {
    std::string failure;        // empty when both copies ran to the end
    uint32_t commonTicks;       // ticks from fromTick shown by both copies
    uint32_t agreeingTicks;     // of those, ticks with the same rock field on both
    uint32_t longestApart;      // longest run of shown ticks with different rock fields
    uint32_t longestApartFrom;  // where it began
    CopyRecord copies[2];
    // After the restart or the port move: clock ms until A and B took a
    // packet of the other again (UINT32_MAX: never).
    uint32_t heardAgainMs[2];
    double agreeingShare() const { return commonTicks == 0 ? 0.0 : double(agreeingTicks) / commonTicks; }
    std::string describe() const;
};

MatchFigures playMatch(const MatchPlan& plan);
