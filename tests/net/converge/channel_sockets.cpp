// Test backend of platform/sockets.h over in-process queues (see channel_sockets.h).
#include "tests/net/converge/channel_sockets.h"

#include <arpa/inet.h>

#include <cstring>

#include "platform/sockets.h"

namespace {

// Stands in for the UDP socket layer with two fixed ring buffers: what the test delivers waits in
// inbox until socketReceiveFrom reads it, and what socketSendTo sends waits in outbox until the
// test takes it. All socket numbers share this one pair of queues, and closing a socket doesn't
// empty them. Nothing is locked, so calls must not overlap between threads.
constexpr int32_t QUEUE_SLOTS = 4096;
constexpr int32_t DATAGRAM_BYTES = 2048;

struct Datagram {
    uint32_t address;
    uint16_t port;
    int32_t length;
    uint8_t bytes[DATAGRAM_BYTES];
};

// A ring: first is the oldest datagram's slot and count the number in use. With first 4095 and
// count 2, slots 4095 and 0 are taken and the next push goes to slot 1.
struct Queue {
    Datagram slots[QUEUE_SLOTS];
    int32_t first, count;
};

// Static storage starts zeroed, which is an empty queue, and keeps some 8 MB per queue off the
// stack.
Queue inbox, outbox;

bool push(Queue& q, uint32_t address, uint16_t port, const uint8_t* bytes, int32_t length) {
    // A refused datagram leaves the queue unchanged; nothing older is pushed out.
    if (q.count == QUEUE_SLOTS || length < 0 || length > DATAGRAM_BYTES) return false;
    Datagram& d = q.slots[(q.first + q.count) % QUEUE_SLOTS];
    d.address = address;
    d.port = port;
    d.length = length;
    if (length > 0) std::memcpy(d.bytes, bytes, static_cast<size_t>(length));
    q.count += 1;
    return true;
}

// The pointer leads into the freed slot, which the very next push overwrites if the queue was
// full. Callers copy the bytes out before anything else is queued.
const Datagram* pop(Queue& q) {
    if (q.count == 0) return nullptr;
    const Datagram* d = &q.slots[q.first];
    q.first = (q.first + 1) % QUEUE_SLOTS;
    q.count -= 1;
    return d;
}

// The datagram has already left the queue, so bytes beyond capacity are gone, as with a real UDP
// read.
int32_t copyOut(const Datagram& d, uint8_t* bytes, int32_t capacity) {
    int32_t n = d.length < capacity ? d.length : capacity;
    if (n > 0) std::memcpy(bytes, d.bytes, static_cast<size_t>(n));
    return n;
}

}  // namespace

bool channelDeliver(uint32_t fromAddress, uint16_t fromPort, const uint8_t* bytes, int32_t length) {
    return push(inbox, fromAddress, fromPort, bytes, length);
}

int32_t channelTakeSent(uint8_t* bytes, int32_t capacity) {
    const Datagram* d = pop(outbox);
    // -1 means nothing was sent, while 0 is an empty datagram.
    return d == nullptr ? -1 : copyOut(*d, bytes, capacity);
}

int32_t channelWaiting() { return inbox.count; }

bool socketStartup() { return true; }
void socketCleanup() {}

// The channel carries IPv4 addresses only, as a number in network byte order.
uint32_t addressNumber(const NetAddress& a) {
    uint32_t v;
    std::memcpy(&v, a.bytes, sizeof v);
    return v;
}

int32_t socketResolve(const char* host, NetAddress* addresses, int32_t capacity) {
    in_addr dotted;
    // Only numeric IPv4 text resolves, with no name lookup. The result is the number of addresses
    // written, 0 or 1.
    if (host == nullptr || addresses == nullptr || capacity <= 0 || inet_aton(host, &dotted) == 0) return 0;
    addresses[0] = NetAddress{};
    addresses[0].family = NET_IPV4;
    std::memcpy(addresses[0].bytes, &dotted.s_addr, 4);
    return 1;
}

bool socketRoutes(const NetAddress&) { return true; }

int32_t socketOpenUdp(const NetAddress&, uint16_t, SocketFailure* failure) {
    if (failure != nullptr) *failure = SOCKET_OK;
    // Any number from 0 up would do, since the other calls reject only negative sockets.
    return 3;
}

int32_t socketSendTo(int32_t socket, const uint8_t* bytes, int32_t count, const NetAddress& address, uint16_t port) {
    if (socket < 0 || bytes == nullptr || !push(outbox, addressNumber(address), port, bytes, count)) return -1;
    return count;
}

int32_t socketReceiveFrom(int32_t socket, uint8_t* bytes, int32_t capacity, NetAddress* address, uint16_t* port) {
    // Checked before pop, so a call with bad arguments doesn't use up a datagram.
    if (socket < 0 || bytes == nullptr || capacity <= 0) return -1;
    const Datagram* d = pop(inbox);
    // An empty queue fails at once instead of blocking.
    if (d == nullptr) return -1;
    if (address != nullptr) {
        *address = NetAddress{};
        address->family = NET_IPV4;
        std::memcpy(address->bytes, &d->address, 4);
    }
    if (port != nullptr) *port = d->port;
    return copyOut(*d, bytes, capacity);
}

// The queues live outside any clock: a wait only looks.
bool socketWait(int32_t socket, int32_t) { return socket >= 0 && inbox.count > 0; }

void socketClose(int32_t) {}

bool socketMapPort(uint16_t, uint32_t) { return false; }
void socketUnmapPort() {}
