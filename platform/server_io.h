// Platform service for the meeting server: batched UDP, TCP streams, readiness, random bytes.
#pragma once
#include <cstdint>

#include "platform/sockets.h"

// An endpoint as the server sees it: an IPv4 or IPv6 address (IPv4 also for
// the mapped ::ffff:a.b.c.d its dual-stack sockets report) and a host-order port.
struct NetEndpoint {
    NetAddress address;
    uint16_t port;
};

// One datagram of a batch: the caller points bytes at capacity bytes of its
// own; a receive fills peer and count, a send reads them.
struct DatagramSlot {
    NetEndpoint peer;
    uint8_t* bytes;
    int32_t capacity;
    int32_t count;
};

constexpr int32_t IO_WOULD_BLOCK = -1;  // nothing to read, or no room to write, now
constexpr int32_t IO_CLOSED = -2;       // the stream ended or failed

// Server start-up: a non-blocking dual-stack UDP socket (IPv4 and IPv6) bound
// to port on every address, or -1. Port 0 takes a free port; ioBoundPort says which.
int32_t ioOpenUdp(uint16_t port);
// Server start-up: a non-blocking listening TCP socket, dual-stack, or -1.
int32_t ioListenStream(uint16_t port, int32_t backlog);
// Server start-up and tests: the local port a socket is bound to.
uint16_t ioBoundPort(int32_t socket);

// Event loop: reads up to count waiting datagrams without blocking; returns
// how many (0 when none). Datagrams longer than a slot's capacity are cut
// and marked by count = capacity + 1.
int32_t ioReceiveBatch(int32_t socket, DatagramSlot* slots, int32_t count);
// Event loop: sends count datagrams; returns how many the system took.
int32_t ioSendBatch(int32_t socket, const DatagramSlot* slots, int32_t count);

// Event loop: a waiting connection as a non-blocking stream (its peer in
// *peer), or IO_WOULD_BLOCK.
int32_t ioAccept(int32_t listener, NetEndpoint* peer);
// Event loop: bytes read or written (more than 0), IO_WOULD_BLOCK or IO_CLOSED.
int32_t ioStreamRead(int32_t stream, uint8_t* bytes, int32_t capacity);
int32_t ioStreamWrite(int32_t stream, const uint8_t* bytes, int32_t count);
// Event loop and shut-down: closes any socket.
void ioClose(int32_t socket);

// Event loop: a monotonic millisecond counter, wrapping modulo 2^32.
uint32_t ioMilliseconds();
// Server start-up: fills count bytes from the system's secure generator.
bool ioSecureRandom(uint8_t* bytes, int32_t count);
