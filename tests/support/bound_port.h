// Tests: the port the system gave a socket bound to port 0.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>

// IPv4 or IPv6: the port sits at the same place in both kinds of address.
inline uint16_t boundPort(int32_t socket) {
    sockaddr_in6 address = {};
    socklen_t length = sizeof address;
    getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin6_port);
}
