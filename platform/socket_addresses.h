// Between NetAddress and the socket layer's own address records, for the
// backends whose sockets are the Berkeley kind (POSIX and Windows Sockets 2).
// Include after the system's socket headers.
#pragma once
#include <cstring>

#include "platform/sockets.h"

namespace socket_addresses {

inline int familyOf(const NetAddress& address) { return address.family == NET_IPV6 ? AF_INET6 : AF_INET; }

inline socklen_t toSockaddr(const NetAddress& address, uint16_t port, sockaddr_storage* out) {
    std::memset(out, 0, sizeof *out);
    if (address.family == NET_IPV6) {
        sockaddr_in6* a = reinterpret_cast<sockaddr_in6*>(out);
        a->sin6_family = AF_INET6;
        a->sin6_port = htons(port);
        std::memcpy(&a->sin6_addr, address.bytes, 16);
        return sizeof *a;
    }
    sockaddr_in* a = reinterpret_cast<sockaddr_in*>(out);
    a->sin_family = AF_INET;
    a->sin_port = htons(port);
    std::memcpy(&a->sin_addr, address.bytes, 4);
    return sizeof *a;
}

// False for a family other than the two, or a record too short for its family.
inline bool fromSockaddr(const sockaddr* from, socklen_t length, NetAddress* address, uint16_t* port) {
    NetAddress a{};
    uint16_t p = 0;
    if (from->sa_family == AF_INET && length >= static_cast<socklen_t>(sizeof(sockaddr_in))) {
        const sockaddr_in* v4 = reinterpret_cast<const sockaddr_in*>(from);
        a.family = NET_IPV4;
        std::memcpy(a.bytes, &v4->sin_addr, 4);
        p = ntohs(v4->sin_port);
    } else if (from->sa_family == AF_INET6 && length >= static_cast<socklen_t>(sizeof(sockaddr_in6))) {
        const sockaddr_in6* v6 = reinterpret_cast<const sockaddr_in6*>(from);
        a.family = NET_IPV6;
        std::memcpy(a.bytes, &v6->sin6_addr, 16);
        p = ntohs(v6->sin6_port);
    } else {
        return false;
    }
    if (address != nullptr) *address = a;
    if (port != nullptr) *port = p;
    return true;
}

// The sender of a received datagram; none when its family is unknown.
inline void storeSender(const sockaddr_storage& from, socklen_t length, NetAddress* address, uint16_t* port) {
    if (fromSockaddr(reinterpret_cast<const sockaddr*>(&from), length, address, port)) return;
    if (address != nullptr) *address = NetAddress{};
    if (port != nullptr) *port = 0;
}

// "[...]" around a literal: the text inside, or the text itself. False when
// it does not fit or nothing is left.
inline bool unbracket(const char* host, char* out, size_t capacity) {
    size_t length = std::strlen(host);
    if (length >= capacity) return false;
    if (length >= 2 && host[0] == '[' && host[length - 1] == ']') {
        std::memcpy(out, host + 1, length - 2);
        out[length - 2] = '\0';
    } else {
        std::memcpy(out, host, length + 1);
    }
    return out[0] != '\0';
}

// A name's addresses in the order the lookup gives them (best first), each once.
inline int32_t lookUp(const char* name, NetAddress* addresses, int32_t capacity) {
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &found) != 0 || found == nullptr) return 0;
    int32_t count = 0;
    for (addrinfo* entry = found; entry != nullptr && count < capacity; entry = entry->ai_next) {
        NetAddress a;
        if (!fromSockaddr(entry->ai_addr, static_cast<socklen_t>(entry->ai_addrlen), &a, nullptr)) continue;
        bool seen = false;
        for (int32_t k = 0; k < count; ++k) seen = seen || sameAddress(addresses[k], a);
        if (!seen) addresses[count++] = a;
    }
    freeaddrinfo(found);
    return count;
}

// After the IPv4 literals, which each backend reads in its own classic way:
// an IPv6 literal, or else a name.
inline int32_t resolveIpv6OrName(const char* text, NetAddress* addresses, int32_t capacity) {
    NetAddress literal{};
    if (inet_pton(AF_INET6, text, literal.bytes) == 1) {
        literal.family = NET_IPV6;
        addresses[0] = literal;
        return 1;
    }
    return lookUp(text, addresses, capacity);
}

}  // namespace socket_addresses
