// POSIX UDP sockets behind platform/sockets.h.
#include "platform/sockets.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

sockaddr_in socketAddress(uint32_t address, uint16_t port) {
    sockaddr_in a;
    std::memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = address;  // both in network byte order
    return a;
}

}  // namespace

// Nothing to start on POSIX: the socket calls are always there.
bool socketStartup() { return true; }

void socketCleanup() {}

bool socketResolve(const char* host, uint32_t* address) {
    if (host == nullptr || host[0] == '\0' || address == nullptr) return false;
    in_addr dotted;
    // The classic dotted forms ("10.0.0.1", also "127.1" and hex parts) need no lookup.
    if (inet_aton(host, &dotted) != 0) {
        *address = dotted.s_addr;
        return true;
    }
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || found == nullptr) return false;
    bool resolved = false;
    for (addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
        if (entry->ai_family == AF_INET && entry->ai_addrlen >= sizeof(sockaddr_in)) {
            sockaddr_in first;
            std::memcpy(&first, entry->ai_addr, sizeof first);
            *address = first.sin_addr.s_addr;
            resolved = true;
            break;
        }
    }
    freeaddrinfo(found);
    return resolved;
}

int32_t socketOpenUdp(uint32_t address, uint16_t port) {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return SOCKET_NONE;
    int flags = fcntl(fd, F_GETFL, 0);
    sockaddr_in own = socketAddress(address, port);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0 || fcntl(fd, F_SETFD, FD_CLOEXEC) < 0 ||
        bind(fd, reinterpret_cast<const sockaddr*>(&own), sizeof own) < 0) {
        // An unbound socket would send from a port the peer does not accept.
        close(fd);
        return SOCKET_NONE;
    }
    return fd;
}

int32_t socketSendTo(int32_t socket, const uint8_t* bytes, int32_t count, uint32_t address, uint16_t port) {
    if (socket < 0 || bytes == nullptr || count < 0) return -1;
    sockaddr_in to = socketAddress(address, port);
    ssize_t sent = sendto(socket, bytes, static_cast<size_t>(count), MSG_NOSIGNAL,
                          reinterpret_cast<const sockaddr*>(&to), sizeof to);
    return sent < 0 ? -1 : static_cast<int32_t>(sent);
}

int32_t socketReceiveFrom(int32_t socket, uint8_t* bytes, int32_t capacity, uint32_t* address, uint16_t* port) {
    if (socket < 0 || bytes == nullptr || capacity <= 0) return -1;
    sockaddr_in from;
    std::memset(&from, 0, sizeof from);
    socklen_t fromLength = sizeof from;
    // A datagram longer than capacity is cut to capacity; the rest is discarded.
    ssize_t got = recvfrom(socket, bytes, static_cast<size_t>(capacity), MSG_DONTWAIT,
                           reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (got < 0) return -1;
    if (address != nullptr) *address = from.sin_addr.s_addr;
    if (port != nullptr) *port = ntohs(from.sin_port);
    return static_cast<int32_t>(got);
}

bool socketWait(int32_t socket, int32_t timeoutMs) {
    if (socket < 0) return false;
    pollfd watched = {socket, POLLIN, 0};
    return poll(&watched, 1, timeoutMs < 0 ? 0 : timeoutMs) > 0 && (watched.revents & POLLIN) != 0;
}

void socketClose(int32_t socket) {
    if (socket >= 0) close(socket);
}
