// The tick catch-up rule of the main loop; the clock values are in core/clock.h.
#pragma once
#include <cstdint>

#include "core/clock.h"

constexpr uint32_t MAX_CATCH_UP_TICKS = 64;
// Network play runs every due tick, but no more than this many in one frame:
// a long backlog (a clock claimed far ahead, a long pause) is carried over
// frames, so that the window, the keyboard and the watchdog stay alive. The
// limit lies above the 1000 or so ticks a connection dialog leaves due, so
// those still run in the first frame.
constexpr uint32_t MAX_TICKS_PER_FRAME = 1024;

// The paced main loop's wait: milliseconds from now (syncedTime) until the
// clock makes tick tickCount due, at most limitMs; 0 when it is due already.
uint32_t msUntilNextTick(uint32_t limitMs);

// Runs every due tick through stepWorld (at most MAX_TICKS_PER_FRAME of
// them, the rest in later frames), or in single play drops a backlog above
// MAX_CATCH_UP_TICKS (those ticks are skipped, not simulated).
void runCatchUp();
