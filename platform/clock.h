// Platform service: the system millisecond counter.
#pragma once
#include <cstdint>

// Milliseconds since an arbitrary origin; wraps modulo 2^32. Read by the game
// clock (resetClock, localTime) on the main thread.
uint32_t platformTickCount();
