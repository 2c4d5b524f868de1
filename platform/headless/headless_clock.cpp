// Headless clock: virtual milliseconds moved by presentations and waits, or the real monotonic clock.
#include "platform/clock.h"
#include "platform/headless/headless.h"
#include "platform/headless/internal.h"

#include <ctime>

namespace {

int32_t frameMs = 16;
uint64_t clockUs;         // the backend's time
uint64_t lastRealUs;      // real time at the last reading while following it
bool following;           // whether clockUs follows real time right now
bool realUntilWindow;     // a message box was shown before the window

uint64_t realUs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000u + static_cast<uint64_t>(now.tv_nsec) / 1000u;
}

// Brings clockUs up to date; switching into real time starts from the current value.
void syncClock() {
    bool follow = frameMs == 0 || (realUntilWindow && !headlessWindowExists);
    if (follow) {
        uint64_t now = realUs();
        if (following) clockUs += now - lastRealUs;
        lastRealUs = now;
    }
    following = follow;
}

}  // namespace

uint64_t headlessNowUs() {
    syncClock();
    return clockUs;
}

bool headlessClockIsReal() {
    syncClock();
    return following;
}

void headlessFollowRealTimeUntilWindow() {
    if (!headlessWindowExists) realUntilWindow = true;
    syncClock();
}

void headlessWindowCreated() {
    syncClock();
    realUntilWindow = false;
    syncClock();
}

void headlessAdvanceFrame() {
    syncClock();
    if (!following) clockUs += static_cast<uint64_t>(frameMs) * 1000u;
}

uint32_t platformTickCount() { return static_cast<uint32_t>(headlessNowUs() / 1000u); }

void headlessSetFrameMs(int32_t ms) {
    syncClock();
    frameMs = ms < 0 ? 0 : ms;
    syncClock();
}

void headlessAdvanceUs(uint64_t us) {
    syncClock();
    clockUs += us;
}

void headlessAdvanceClock(uint32_t ms) { headlessAdvanceUs(static_cast<uint64_t>(ms) * 1000u); }
