// The game clock: milliseconds since the command line was read, shifted in
// network play to the follower's clock, and the tick catch-up rule.
#include "shell/clock.h"

#include "net/peer.h"
#include "platform/clock.h"
#include "shell/frame.h"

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

void runCatchUp() {
    if (!peerLink.active && ticksDue - tickCount > MAX_CATCH_UP_TICKS) {
        tickCount = ticksDue;  // skipped, not simulated
        return;
    }
    for (uint32_t run = 0; tickCount < ticksDue && run < MAX_TICKS_PER_FRAME; ++run) {
        stepWorld();
        tickCount = tickCount + 1;
    }
}
