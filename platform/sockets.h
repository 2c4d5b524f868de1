// Platform service: non-blocking UDP sockets over IPv4.
#pragma once
#include <cstdint>

// Addresses are IPv4 in network byte order (first octet in the lowest byte of
// memory); ports are host-order 16-bit numbers.
constexpr int32_t SOCKET_NONE = -1;

// openPeerLink: starts the socket layer; false when it cannot be used.
bool socketStartup();

// openPeerLink: a dotted-decimal address, or else a host name looked up by
// name (first address). False when neither works.
bool socketResolve(const char* host, uint32_t* address);

// openPeerLink: a non-blocking UDP socket bound to address:port. Failures are
// not reported beyond returning SOCKET_NONE; the game goes on regardless.
int32_t socketOpenUdp(uint32_t address, uint16_t port);

// Handshake and state packets: sends one datagram; returns bytes sent or -1.
int32_t socketSendTo(int32_t socket, const uint8_t* bytes, int32_t count, uint32_t address, uint16_t port);

// Handshake and state packets: reads one waiting datagram without blocking
// into at most capacity bytes; returns its length, or -1 when none is
// waiting. The sender's address and port are stored.
int32_t socketReceiveFrom(int32_t socket, uint8_t* bytes, int32_t capacity, uint32_t* address, uint16_t* port);

// Paced main loop: true when a datagram is waiting on socket, after waiting
// at most timeoutMs milliseconds for one (0: just looks).
bool socketWait(int32_t socket, int32_t timeoutMs);

// closePeerLink: closes the socket and ends the use of the socket layer.
void socketClose(int32_t socket);
void socketCleanup();
