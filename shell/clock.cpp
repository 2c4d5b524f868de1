// The tick catch-up rule: every due tick is simulated, but for a long stall
// in single play.
#include "shell/clock.h"

#include "core/world.h"
#include "net/peer.h"
#include "shell/frame.h"

void runCatchUp() {
    if (!peerLink.active && ticksDue - tickCount > MAX_CATCH_UP_TICKS) {
        skipDueTicks();  // not simulated
        return;
    }
    // Compared as wrapping counters: the tick number runs on through 2^32.
    for (uint32_t run = 0; tickAfter(ticksDue, tickCount) && run < MAX_TICKS_PER_FRAME; ++run) {
        stepWorld();
        countTick();
    }
}

uint32_t msUntilNextTick(uint32_t limitMs) {
    // The first millisecond at which ticksAt passes tickCount.
    uint64_t dueAt = ((static_cast<uint64_t>(tickCount) + 1) * 1000u + TICKS_PER_SECOND - 1) / TICKS_PER_SECOND;
    uint64_t now = syncedTime();
    if (dueAt <= now) return 0;
    return dueAt - now < limitMs ? static_cast<uint32_t>(dueAt - now) : limitMs;
}
