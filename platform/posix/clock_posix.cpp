// The POSIX monotonic millisecond counter behind platform/clock.h.
