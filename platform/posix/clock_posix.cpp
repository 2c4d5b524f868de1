// The POSIX monotonic millisecond counter behind platform/clock.h.
#include "platform/clock.h"

#include <ctime>

uint32_t platformTickCount() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Taken modulo 2^32 like the counter it stands in for.
    return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u +
                                 static_cast<uint64_t>(now.tv_nsec) / 1000000u);
}
