// The game clock: 64 ticks per second of game time and the catch-up rule.
#pragma once
#include <cstdint>

using Tick = uint32_t;

constexpr uint32_t TICKS_PER_SECOND = 64;
constexpr uint32_t MAX_CATCH_UP_TICKS = 64;
// Network play runs every due tick, but no more than this many in one frame:
// a long backlog (a clock claimed far ahead, a long pause) is carried over
// frames, so that the window, the keyboard and the watchdog stay alive. A
// tick of the simulation takes some 15 microseconds here, so a frame of them
// stays near 15 ms, and the 1000 or so ticks a connection dialog leaves due
// still run in the first frame.
constexpr uint32_t MAX_TICKS_PER_FRAME = 1024;

extern uint32_t clockOrigin;   // platform tick count when the command line was read
extern uint32_t clockOffset;   // added to the local clock; set only by the handshake
extern Tick tickCount;         // ticks run so far = number of the next tick
extern Tick ticksDue;          // ticks that should have run by the last reading
extern uint32_t ticksBehind;
extern uint32_t frameRateEstimate;

void resetClock();
// The ticks due at synchronised time ms (64 per second, the product in 64 bits).
Tick ticksAt(uint32_t ms);
uint32_t localTime();
uint32_t syncedTime();
// Once per frame, after drawing: recomputes ticksDue, ticksBehind, frameRateEstimate.
void updateTickTarget();
// Step 3 of a frame: runs every due tick through stepWorld (at most
// MAX_TICKS_PER_FRAME of them, the rest in later frames), or in single play
// drops a backlog above MAX_CATCH_UP_TICKS.
void runCatchUp();
