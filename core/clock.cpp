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

void updateTickTarget() {
    uint32_t t = syncedTime();
    // The product is taken in 32 bits on both copies of a network game.
    ticksDue = (t * TICKS_PER_SECOND) / 1000u;
    ticksBehind = ticksDue - tickCount;
    if (ticksBehind != 0) frameRateEstimate = TICKS_PER_SECOND / ticksBehind;
}
