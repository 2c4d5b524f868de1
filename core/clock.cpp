// The game clock: milliseconds since the command line was read, shifted in
// network play to the follower's clock, and the ticks they make due.
#include "core/clock.h"

#include "platform/clock.h"

uint32_t clockOrigin;
uint32_t clockOffset;
Tick tickCount;
Tick ticksDue;
uint32_t ticksBehind;
uint32_t frameRateEstimate;

void resetClock() {
    clockOrigin = platformTickCount();
    clockOffset = 0;
}

uint32_t localTime() { return platformTickCount() - clockOrigin; }

uint32_t syncedTime() { return localTime() + clockOffset; }

Tick ticksAt(uint32_t ms) {
    // The product is taken in 64 bits on both copies of a network game: in 32
    // it would wrap after 2^26 ms (18.6 hours) and stall the ticks.
    return static_cast<Tick>(static_cast<uint64_t>(ms) * TICKS_PER_SECOND / 1000u);
}

void updateTickTarget() {
    ticksDue = ticksAt(syncedTime());
    ticksBehind = ticksDue - tickCount;
    if (ticksBehind != 0) frameRateEstimate = TICKS_PER_SECOND / ticksBehind;
}
