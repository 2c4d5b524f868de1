// Shared state of the headless backend's service files (not for the game or the harness).
#pragma once
#include <cstdint>

// The backend clock in microseconds: virtual (moved by presentations, waits and
// headlessAdvanceClock) or following the real monotonic clock; see headless_clock.cpp.
uint64_t headlessNowUs();
// Real time passes while a message box is up before the window exists: from then
// until windowCreate the clock follows real time (the network handshake is timed
// in real milliseconds against another process).
void headlessFollowRealTimeUntilWindow();
// Called by windowCreate: the clock goes back to virtual time (unless frame ms is 0).
void headlessWindowCreated();
// Called by windowPresent: one frame's worth of virtual time.
void headlessAdvanceFrame();
// Moves the clock on by us microseconds (also when it follows real time).
void headlessAdvanceUs(uint64_t us);
// True while the clock follows real time (then waits must really sleep).
bool headlessClockIsReal();

extern bool headlessWindowExists;
// A scripted key changed since the last call: a paced wait wakes for it, as
// for a key event of a real window.
bool headlessTakeKeyChange();
