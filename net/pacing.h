// Pacing state packets to what the line really carries: the peer's packets
// echo our rock breaks, and the ticks between our packet and the echo time
// our uplink. A line slower than the budget fills a queue somewhere on the
// way; the echoes grow late, and the rate drops until they are on time again.
#pragma once
#include <cstdint>

#include "net/packets.h"

// Echoes later than the quickest one seen by more than a packet interval of
// each copy and this slack (a sixteenth of a second) are a queue building up
// on our uplink.
constexpr int32_t PACING_SLACK_TICKS = 4;
// After a cut, half a second before the next: the queue needs that long to
// show what the cut did.
constexpr uint32_t PACING_CUT_SPACING_TICKS = 32;
// The paced rate climbs back to the budget in steps of a thirty-second of it,
// one per echo on time at most every quarter of a second, or one per ten
// seconds without an echo; it never drops below one step.
constexpr int32_t PACING_STEPS = 32;
constexpr uint32_t PACING_STEP_SPACING_TICKS = 16;
constexpr uint32_t PACING_IDLE_STEP_TICKS = 640;
// Breaks of ours waiting for their echo at most; more are not timed.
constexpr int32_t PACING_PENDING_BREAKS = 8;
// An echo that has not come after this many ticks is no longer awaited.
constexpr uint32_t PACING_ECHO_WAIT_TICKS = 1024;

// Network play starts: the full budget, nothing awaited.
void resetPacing();
// sendState, for a packet that goes out: its breaks are awaited.
void noteSentPacket(const StatePacket& packet);
// takeStateDatagram, for every packet taken, before it is merged: the echoes
// it carries time our uplink.
void noteReceivedPacket(const StatePacket& packet);
// The bytes per second the next packet is paced at: the budget, or less
// while the echoes tell of a queue.
int32_t pacedBudget(int32_t budget);
