// The tick catch-up rule: every due tick is simulated, but for a long stall
// in single play.
#include "shell/clock.h"

#include "core/world.h"
#include "shell/frame.h"

void runCatchUp() {
    if (!networkPlay && ticksDue - tickCount > MAX_CATCH_UP_TICKS) {
        tickCount = ticksDue;  // skipped, not simulated
        return;
    }
    while (tickCount < ticksDue) {
        stepWorld();
        tickCount = tickCount + 1;
    }
}
