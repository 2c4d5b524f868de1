// POSIX UDP sockets behind platform/sockets.h, IPv4 and IPv6.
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

#include "platform/socket_addresses.h"

using namespace socket_addresses;

// Nothing to start on POSIX: the socket calls are always there.
bool socketStartup() { return true; }

void socketCleanup() {}

// Returns how many addresses were stored, 0 when there are none. Numeric IPv4 text is settled here
// with one entry; anything else goes on to resolveIpv6OrName.
int32_t socketResolve(const char* host, NetAddress* addresses, int32_t capacity) {
    if (host == nullptr || host[0] == '\0' || addresses == nullptr || capacity <= 0) return 0;
    char text[256];
    if (!unbracket(host, text, sizeof text)) return 0;
    NetAddress literal{};
    in_addr dotted;
    // The classic dotted forms ("10.0.0.1", also "127.1" and hex parts) need no lookup.
    if (inet_aton(text, &dotted) != 0) {
        literal.family = NET_IPV4;
        // inet_aton already gives network byte order, so the bytes are copied as they stand:
        // "127.1" is stored as 127, 0, 0, 1.
        std::memcpy(literal.bytes, &dotted, 4);
        addresses[0] = literal;
        return 1;
    }
    return resolveIpv6OrName(text, addresses, capacity);
}

bool socketRoutes(const NetAddress& address) {
    if (address.family != NET_IPV4 && address.family != NET_IPV6) return false;
    int fd = socket(familyOf(address), SOCK_DGRAM, 0);
    if (fd < 0) return false;
    sockaddr_storage to;
    socklen_t length = toSockaddr(address, 9, &to);
    // Connecting a datagram socket only picks the route; nothing is sent.
    bool routes = connect(fd, reinterpret_cast<const sockaddr*>(&to), length) == 0;
    close(fd);
    return routes;
}

int32_t socketOpenUdp(const NetAddress& address, uint16_t port, SocketFailure* failure) {
    // Stands for every failure that bind does not explain more closely, such as an unknown family
    // or no free descriptor.
    SocketFailure why = SOCKET_OTHER_FAILURE;
    int fd = -1;
    if (address.family == NET_IPV4 || address.family == NET_IPV6) fd = socket(familyOf(address), SOCK_DGRAM, 0);
    if (fd >= 0) {
        int flags = fcntl(fd, F_GETFL, 0);
        sockaddr_storage own;
        socklen_t length = toSockaddr(address, port, &own);
        // All flags are set before bind, so a descriptor that reaches the caller is non-blocking
        // and is not passed on to programs started with exec.
        if (flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) >= 0 && fcntl(fd, F_SETFD, FD_CLOEXEC) >= 0) {
            if (bind(fd, reinterpret_cast<const sockaddr*>(&own), length) == 0) {
                if (failure != nullptr) *failure = SOCKET_OK;
                return fd;
            }
            // errno is read before the close below, which could overwrite it.
            if (errno == EADDRNOTAVAIL) why = SOCKET_ADDRESS_NOT_HERE;
            if (errno == EADDRINUSE) why = SOCKET_PORT_IN_USE;
        }
        close(fd);
    }
    if (failure != nullptr) *failure = why;
    return SOCKET_NONE;
}

// A count of 0 is allowed and sends an empty datagram, so 0 is a success and only -1 a failure.
int32_t socketSendTo(int32_t socket, const uint8_t* bytes, int32_t count, const NetAddress& address, uint16_t port) {
    if (socket < 0 || bytes == nullptr || count < 0) return -1;
    sockaddr_storage to;
    socklen_t length = toSockaddr(address, port, &to);
    ssize_t sent = sendto(socket, bytes, static_cast<size_t>(count), MSG_NOSIGNAL,
                          reinterpret_cast<const sockaddr*>(&to), length);
    return sent < 0 ? -1 : static_cast<int32_t>(sent);
}

int32_t socketReceiveFrom(int32_t socket, uint8_t* bytes, int32_t capacity, NetAddress* address, uint16_t* port) {
    if (socket < 0 || bytes == nullptr || capacity <= 0) return -1;
    sockaddr_storage from;
    std::memset(&from, 0, sizeof from);
    socklen_t fromLength = sizeof from;
    // A datagram longer than capacity is cut to capacity; the rest is discarded.
    ssize_t got = recvfrom(socket, bytes, static_cast<size_t>(capacity), MSG_DONTWAIT,
                           reinterpret_cast<sockaddr*>(&from), &fromLength);
    // An empty queue and a real error both give -1, while 0 means an empty datagram arrived. The
    // address and port are stored only when something was received.
    if (got < 0) return -1;
    storeSender(from, static_cast<socklen_t>(fromLength), address, port);
    return static_cast<int32_t>(got);
}

bool socketWait(int32_t socket, int32_t timeoutMs) {
    if (socket < 0) return false;
    pollfd watched = {socket, POLLIN, 0};
    // poll takes a negative timeout as waiting without end, so it is turned into 0, a mere look.
    // The POLLIN test is needed because poll also returns above 0 for error conditions alone. A
    // signal can end the wait early with false.
    return poll(&watched, 1, timeoutMs < 0 ? 0 : timeoutMs) > 0 && (watched.revents & POLLIN) != 0;
}

void socketClose(int32_t socket) {
    // Negative handles are ignored, so only a real descriptor reaches close.
    if (socket >= 0) close(socket);
}
