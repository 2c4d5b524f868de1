// UDP sockets through Windows Sockets 2, IPv4 and IPv6.
#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0600  // inet_pton and the IPv6 lookups: Vista and later
#endif
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstring>

#include "platform/socket_addresses.h"
#include "platform/sockets.h"

using namespace socket_addresses;

// Opens non-blocking UDP sockets and moves datagrams through them, with NetAddress values turned
// into Winsock's address structures and back by the socket_addresses helpers. socketStartup must
// succeed before the calls that use Winsock, and socketCleanup balances it at the end. A socket
// from socketOpenUdp travels as an int32_t id, which the send, receive, wait and close functions
// cast back to SOCKET after ruling out SOCKET_NONE.
bool socketStartup() {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

int32_t socketResolve(const char* host, NetAddress* addresses, int32_t capacity) {
    if (host == nullptr || host[0] == '\0' || addresses == nullptr || capacity <= 0) return 0;
    char text[256];
    if (!unbracket(host, text, sizeof text)) return 0;
    NetAddress literal{};
    // The classic dotted forms ("10.0.0.1", also "127.1") need no lookup.
    unsigned long dotted = inet_addr(text);
    if (dotted != INADDR_NONE) {
        literal.family = NET_IPV4;
        std::memcpy(literal.bytes, &dotted, 4);
        addresses[0] = literal;
        return 1;
    }
    return resolveIpv6OrName(text, addresses, capacity);
}

bool socketRoutes(const NetAddress& address) {
    if (address.family != NET_IPV4 && address.family != NET_IPV6) return false;
    SOCKET s = socket(familyOf(address), SOCK_DGRAM, 0);
    if (s == INVALID_SOCKET) return false;
    sockaddr_storage to;
    int length = toSockaddr(address, 9, &to);
    // Connecting a datagram socket only picks the route; nothing is sent.
    bool routes = connect(s, reinterpret_cast<const sockaddr*>(&to), length) == 0;
    closesocket(s);
    return routes;
}

int32_t socketOpenUdp(const NetAddress& address, uint16_t port, SocketFailure* failure) {
    SocketFailure why = SOCKET_OTHER_FAILURE;
    SOCKET s = INVALID_SOCKET;
    if (address.family == NET_IPV4 || address.family == NET_IPV6) s = socket(familyOf(address), SOCK_DGRAM, 0);
    if (s != INVALID_SOCKET) {
        u_long nonBlocking = 1;
        sockaddr_storage own;
        int length = toSockaddr(address, port, &own);
        if (ioctlsocket(s, FIONBIO, &nonBlocking) == 0) {
            if (bind(s, reinterpret_cast<const sockaddr*>(&own), length) == 0) {
                if (failure != nullptr) *failure = SOCKET_OK;
                return static_cast<int32_t>(s);
            }
            // Read before closesocket, which may replace the thread's last error.
            int error = WSAGetLastError();
            if (error == WSAEADDRNOTAVAIL) why = SOCKET_ADDRESS_NOT_HERE;
            if (error == WSAEADDRINUSE || error == WSAEACCES) why = SOCKET_PORT_IN_USE;
        }
        closesocket(s);
    }
    if (failure != nullptr) *failure = why;
    return SOCKET_NONE;
}

int32_t socketSendTo(int32_t socketId, const uint8_t* bytes, int32_t count, const NetAddress& address, uint16_t port) {
    // A count of 0 passes and sends an empty datagram.
    if (socketId == SOCKET_NONE || bytes == nullptr || count < 0) return -1;
    sockaddr_storage to;
    int length = toSockaddr(address, port, &to);
    int sent = sendto(static_cast<SOCKET>(socketId), reinterpret_cast<const char*>(bytes), count, 0,
                      reinterpret_cast<const sockaddr*>(&to), length);
    return sent == SOCKET_ERROR ? -1 : sent;
}

// Returns -1 also when nothing is waiting, since sockets from socketOpenUdp do not block; 0 means
// an empty datagram arrived.
int32_t socketReceiveFrom(int32_t socketId, uint8_t* bytes, int32_t capacity, NetAddress* address, uint16_t* port) {
    if (socketId == SOCKET_NONE || bytes == nullptr || capacity <= 0) return -1;
    sockaddr_storage from;
    std::memset(&from, 0, sizeof from);
    int fromLength = sizeof from;
    int got = recvfrom(static_cast<SOCKET>(socketId), reinterpret_cast<char*>(bytes), capacity, 0,
                       reinterpret_cast<sockaddr*>(&from), &fromLength);
    // A datagram longer than the buffer is cut to it, as on POSIX.
    if (got == SOCKET_ERROR) {
        if (WSAGetLastError() != WSAEMSGSIZE) return -1;
        // Winsock reports an overlong datagram as an error although it has filled the buffer: 1500
        // bytes arriving for a capacity of 512 return 512, and the rest is lost.
        got = capacity;
    }
    storeSender(from, static_cast<socklen_t>(fromLength), address, port);
    return got;
}

bool socketWait(int32_t socketId, int32_t timeoutMs) {
    if (socketId == SOCKET_NONE) return false;
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(static_cast<SOCKET>(socketId), &readable);
    // timeval holds seconds and microseconds: 1500 ms becomes 1 s and 500000 microseconds. A
    // timeout of 0 polls without blocking.
    timeval wait = {timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    // Winsock ignores the first argument. A timeout gives 0 and an error a negative value, so both
    // come back as false.
    return select(0, &readable, nullptr, nullptr, &wait) > 0;
}

void socketClose(int32_t socketId) {
    if (socketId != SOCKET_NONE) closesocket(static_cast<SOCKET>(socketId));
}

void socketCleanup() { WSACleanup(); }

// No port mapping on Windows yet: the player forwards the port on the router.
bool socketMapPort(uint16_t, uint32_t) { return false; }
// Nothing to undo, since socketMapPort never maps a port.
void socketUnmapPort() {}
