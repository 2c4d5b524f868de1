// Platform service for the meeting server: waiting on many sockets at once.
#pragma once
#include <cstdint>

// Server start-up: the waiter, or -1.
int32_t waiterOpen();
// Event loop: watch socket for reading (and for writing when wantWrite);
// token comes back with its events. Watching a socket again changes its set.
bool waiterWatch(int32_t waiter, int32_t socket, uint32_t token, bool wantWrite);
// Event loop: stops watching socket (before it is closed).
void waiterForget(int32_t waiter, int32_t socket);
// Event loop: waits up to timeoutMs for events; writes at most capacity
// tokens of ready sockets and returns how many (0 on timeout or signal).
int32_t waiterWait(int32_t waiter, uint32_t* tokens, int32_t capacity, int32_t timeoutMs);
