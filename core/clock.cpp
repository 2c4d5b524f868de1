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

namespace {
uint32_t lastSyncedReading;
uint64_t syncedWide;
bool syncedRead;  // false until the first reading after resetClock
}  // namespace

void resetClock() {
    clockOrigin = platformTickCount();
    clockOffset = 0;
    syncedRead = false;
}

uint32_t localTime() { return platformTickCount() - clockOrigin; }

uint32_t syncedTime() { return localTime() + clockOffset; }

uint64_t syncedTimeWide() {
    uint32_t now = syncedTime();
    if (!syncedRead) {
        syncedWide = now;
        syncedRead = true;
    } else {
        // A step back (a new clock offset) moves the wide clock back too, but
        // not below 0.
        int64_t wide = static_cast<int64_t>(syncedWide) + static_cast<int32_t>(now - lastSyncedReading);
        syncedWide = wide > 0 ? static_cast<uint64_t>(wide) : 0;
    }
    lastSyncedReading = now;
    return syncedWide;
}

Tick ticksAt(uint64_t ms) {
    // The product is taken in 64 bits on both copies of a network game: in 32
    // it would wrap after 2^26 ms (18.6 hours) and stall the ticks; and the
    // time itself is carried past 2^32 ms, where a 32-bit clock falls back to
    // 0 and the ticks would wait for it for 49.7 days.
    return static_cast<Tick>(ms * TICKS_PER_SECOND / 1000u);
}

Tick ticksNow() { return ticksAt(syncedTimeWide()); }

void setClockOffset(uint32_t offset) { clockOffset = offset; }

void countTick() { tickCount = tickCount + 1; }

void skipDueTicks() { tickCount = ticksDue; }

void updateTickTarget() {
    ticksDue = ticksNow();
    ticksBehind = ticksDue - tickCount;
    if (ticksBehind != 0) frameRateEstimate = TICKS_PER_SECOND / ticksBehind;
}
