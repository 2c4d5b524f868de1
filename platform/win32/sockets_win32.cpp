// UDP sockets through Windows Sockets 1.1.
#include <winsock.h>

#include "platform/sockets.h"

bool socketStartup() {
    WSADATA data;
    return WSAStartup(MAKEWORD(1, 1), &data) == 0;
}

bool socketResolve(const char* host, uint32_t* address) {
    unsigned long dotted = inet_addr(host);
    if (dotted != INADDR_NONE) {
        *address = static_cast<uint32_t>(dotted);
        return true;
    }
    hostent* entry = gethostbyname(host);
    if (entry == nullptr || entry->h_addrtype != AF_INET || entry->h_addr_list[0] == nullptr) return false;
    const unsigned char* a = reinterpret_cast<const unsigned char*>(entry->h_addr_list[0]);
    // Network byte order in memory: the first octet in the lowest byte.
    *address = static_cast<uint32_t>(a[0]) | (static_cast<uint32_t>(a[1]) << 8) |
               (static_cast<uint32_t>(a[2]) << 16) | (static_cast<uint32_t>(a[3]) << 24);
    return true;
}

int32_t socketOpenUdp(uint32_t address, uint16_t port) {
    SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
    if (s == INVALID_SOCKET) return SOCKET_NONE;
    u_long nonBlocking = 1;
    ioctlsocket(s, FIONBIO, &nonBlocking);
    sockaddr_in own = {};
    own.sin_family = AF_INET;
    own.sin_port = htons(port);
    own.sin_addr.s_addr = address;
    bind(s, reinterpret_cast<sockaddr*>(&own), sizeof(own));
    return static_cast<int32_t>(s);
}

int32_t socketSendTo(int32_t socketId, const uint8_t* bytes, int32_t count, uint32_t address, uint16_t port) {
    if (socketId == SOCKET_NONE) return -1;
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = address;
    int sent = sendto(static_cast<SOCKET>(socketId), reinterpret_cast<const char*>(bytes), count, 0,
                      reinterpret_cast<sockaddr*>(&to), sizeof(to));
    return sent == SOCKET_ERROR ? -1 : sent;
}

int32_t socketReceiveFrom(int32_t socketId, uint8_t* bytes, int32_t capacity, uint32_t* address, uint16_t* port) {
    if (socketId == SOCKET_NONE) return -1;
    sockaddr_in from = {};
    int fromLength = sizeof(from);
    int got = recvfrom(static_cast<SOCKET>(socketId), reinterpret_cast<char*>(bytes), capacity, 0,
                       reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (got == SOCKET_ERROR) return -1;
    *address = from.sin_addr.s_addr;
    *port = ntohs(from.sin_port);
    return got;
}

bool socketWait(int32_t socketId, int32_t timeoutMs) {
    if (socketId == SOCKET_NONE) return false;
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(static_cast<SOCKET>(socketId), &readable);
    timeval wait = {timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    return select(0, &readable, nullptr, nullptr, &wait) > 0;
}

void socketClose(int32_t socketId) {
    if (socketId != SOCKET_NONE) closesocket(static_cast<SOCKET>(socketId));
}

void socketCleanup() { WSACleanup(); }
