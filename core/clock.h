// The clock values every layer reads: game time in milliseconds and the tick
// count, 64 ticks per second of game time.
#pragma once
#include <cstdint>

using Tick = uint32_t;

constexpr uint32_t TICKS_PER_SECOND = 64;

extern uint32_t clockOrigin;   // platform tick count when the command line was read
extern uint32_t clockOffset;   // added to the local clock; set only by the handshake
extern Tick tickCount;         // ticks run so far = number of the next tick
extern Tick ticksDue;          // ticks that should have run by the last reading
extern uint32_t ticksBehind;
extern uint32_t frameRateEstimate;

// Start-up, when the command line is read: localTime counts from now, clockOffset = 0.
void resetClock();
// Milliseconds since resetClock, wrapping in 32 bits.
uint32_t localTime();
// localTime + clockOffset: the time both copies of a network game agree on.
uint32_t syncedTime();
// syncedTime carried on past 2^32 ms instead of wrapping: each reading adds
// the (wrapping, signed) step from the one before; resetClock starts it over
// at the 32-bit value. Both copies of a match start near the same time, so
// they carry their wraps alike.
uint64_t syncedTimeWide();
// The ticks due at synchronised time ms (64 per second, the product in 64
// bits, the tick number wrapping in 32).
Tick ticksAt(uint64_t ms);
// The ticks due now: ticksAt(syncedTimeWide()).
Tick ticksNow();
// Whether tick a comes after tick b, as wrapping counters (up to 2^31 - 1 ahead).
inline bool tickAfter(Tick a, Tick b) { return static_cast<int32_t>(a - b) > 0; }
// Once per frame, after drawing: recomputes ticksDue, ticksBehind, frameRateEstimate.
void updateTickTarget();
// The clock's other writers go through these, so that its values change
// only here. The handshake: synchronised time = localTime + offset.
void setClockOffset(uint32_t offset);
// The catch-up ran a tick: tickCount moves on by one.
void countTick();
// The ticks due taken up without running them (a long stall in single play,
// a copy that joins a match in progress): tickCount = ticksDue.
void skipDueTicks();
