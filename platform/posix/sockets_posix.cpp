// POSIX UDP sockets behind platform/sockets.h.
