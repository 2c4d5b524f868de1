// Platform service: non-blocking UDP sockets over IPv4 and IPv6.
#pragma once
#include <cstdint>

// An IPv4 or IPv6 address in network byte order: IPv4 in bytes[0..3] (the
// first octet first), IPv6 in all 16. All bytes 0 is the "any" address.
constexpr uint8_t NET_IPV4 = 4;
constexpr uint8_t NET_IPV6 = 6;
struct NetAddress {
    uint8_t family;  // NET_IPV4 or NET_IPV6; 0 for none
    uint8_t bytes[16];
};

constexpr int32_t SOCKET_NONE = -1;
constexpr int32_t MAX_RESOLVED_ADDRESSES = 8;

// Why socketOpenUdp failed.
enum SocketFailure : int32_t {
    SOCKET_OK = 0,
    SOCKET_ADDRESS_NOT_HERE,  // the address is none of this machine's
    SOCKET_PORT_IN_USE,
    SOCKET_OTHER_FAILURE,
};

// openPeerLink: starts the socket layer; false when it cannot be used.
bool socketStartup();

// openPeerLink: the addresses a host text stands for, best first: an IPv4
// literal (the classic dotted forms too), an IPv6 literal, either in
// brackets ("[::1]"), or a host name looked up by name (both kinds). Returns
// how many were stored, at most capacity; 0 when the text is none of these.
int32_t socketResolve(const char* host, NetAddress* addresses, int32_t capacity);

// openPeerLink: whether this machine has a route to the address, found
// without sending anything. Picks among the addresses of a name.
bool socketRoutes(const NetAddress& address);

// openPeerLink: a non-blocking UDP socket bound to address:port, or
// SOCKET_NONE with the reason in failure (which may be null).
int32_t socketOpenUdp(const NetAddress& address, uint16_t port, SocketFailure* failure);

// Handshake and state packets: sends one datagram; returns bytes sent or -1.
int32_t socketSendTo(int32_t socket, const uint8_t* bytes, int32_t count, const NetAddress& address, uint16_t port);

// Handshake and state packets: reads one waiting datagram without blocking
// into at most capacity bytes; returns its length, or -1 when none is
// waiting. The sender's address and port are stored where not null.
int32_t socketReceiveFrom(int32_t socket, uint8_t* bytes, int32_t capacity, NetAddress* address, uint16_t* port);

// Paced main loop: true when a datagram is waiting on socket, after waiting
// at most timeoutMs milliseconds for one (0: just looks).
bool socketWait(int32_t socket, int32_t timeoutMs);

// openPeerLink: asks the router in front of this machine (NAT-PMP) to let
// datagrams to the public side's UDP port in to this machine's port, waiting
// at most timeoutMs. Quiet: false when there is no such router, it says no,
// or the time runs out. IPv4 only.
bool socketMapPort(uint16_t port, uint32_t timeoutMs);
// closePeerLink: takes back a mapping socketMapPort made; nothing otherwise.
void socketUnmapPort();

// closePeerLink: closes the socket and ends the use of the socket layer.
void socketClose(int32_t socket);
void socketCleanup();

// The bytes an address of its family has: 4 or 16 (0 for none).
inline int32_t addressBytes(const NetAddress& a) {
    return a.family == NET_IPV4 ? 4 : a.family == NET_IPV6 ? 16 : 0;
}

inline NetAddress ipv4Address(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    NetAddress n{};
    n.family = NET_IPV4;
    n.bytes[0] = a;
    n.bytes[1] = b;
    n.bytes[2] = c;
    n.bytes[3] = d;
    return n;
}

inline bool sameAddress(const NetAddress& a, const NetAddress& b) {
    if (a.family != b.family) return false;
    for (int32_t i = 0; i < addressBytes(a); ++i) {
        if (a.bytes[i] != b.bytes[i]) return false;
    }
    return true;
}

inline bool isAnyAddress(const NetAddress& a) {
    for (int32_t i = 0; i < addressBytes(a); ++i) {
        if (a.bytes[i] != 0) return false;
    }
    return true;
}
