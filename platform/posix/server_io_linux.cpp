// Linux sockets, epoll and getrandom behind platform/server_io.h and platform/waiter.h.
#include "platform/server_io.h"
#include "platform/waiter.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <ctime>
#include <unistd.h>

namespace {

// Moves datagrams in batches, carries byte streams and tells the caller which sockets are ready,
// all without blocking on a socket; only waiterWait sleeps. Sockets come from openBound or
// ioAccept as plain descriptors, are registered with waiterWatch under a caller-chosen token, and
// that token comes back from waiterWait when there is something to do. Addresses cross between
// NetEndpoint and the system's form in toSockaddr and fromSockaddr. The batch and wait calls keep
// their work arrays in static storage, so two threads must not run the same one at once.
constexpr int32_t MAX_BATCH = 256;

const uint8_t MAPPED_PREFIX[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};

// The server's sockets are IPv6 ones that take IPv4 too: an IPv4 endpoint
// goes out in the mapped form.
void toSockaddr(const NetEndpoint& from, sockaddr_in6* to) {
    std::memset(to, 0, sizeof *to);
    to->sin6_family = AF_INET6;
    to->sin6_port = htons(from.port);
    uint8_t* bytes = reinterpret_cast<uint8_t*>(&to->sin6_addr);
    if (from.address.family == NET_IPV4) {
        std::memcpy(bytes, MAPPED_PREFIX, 12);
        std::memcpy(bytes + 12, from.address.bytes, 4);
    } else {
        std::memcpy(bytes, from.address.bytes, 16);
    }
}

// An unknown family is left as no address (family 0), which no member has.
void fromSockaddr(const sockaddr_storage& from, NetEndpoint* to) {
    // Clearing the whole endpoint also zeroes the 12 address bytes an IPv4 peer leaves unused, if
    // the array holds 16.
    std::memset(to, 0, sizeof *to);
    if (from.ss_family == AF_INET6) {
        const sockaddr_in6* a = reinterpret_cast<const sockaddr_in6*>(&from);
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&a->sin6_addr);
        // Undoes the mapping of toSockaddr, so an IPv4 peer shows up as IPv4 although it arrived
        // on an IPv6 socket.
        if (std::memcmp(bytes, MAPPED_PREFIX, 12) == 0) {
            to->address.family = NET_IPV4;
            std::memcpy(to->address.bytes, bytes + 12, 4);
        } else {
            to->address.family = NET_IPV6;
            std::memcpy(to->address.bytes, bytes, 16);
        }
        to->port = ntohs(a->sin6_port);
    } else if (from.ss_family == AF_INET) {
        const sockaddr_in* a = reinterpret_cast<const sockaddr_in*>(&from);
        to->address.family = NET_IPV4;
        std::memcpy(to->address.bytes, &a->sin_addr, 4);
        to->port = ntohs(a->sin_port);
    }
}

// Returns a bound, non-blocking descriptor, or -1 with nothing left open. Port 0 lets the system
// choose one, which ioBoundPort can then report.
int32_t openBound(int type, uint16_t port) {
    int fd = socket(AF_INET6, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    int off = 0, on = 1;
    // Must come before bind. The system-wide default may be IPv6 only, which would shut out IPv4
    // peers.
    setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
    // Lets a restarted server listen again while connections of the previous run still linger in
    // TIME_WAIT.
    if (type == SOCK_STREAM) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in6 any;
    std::memset(&any, 0, sizeof any);
    any.sin6_family = AF_INET6;
    any.sin6_addr = in6addr_any;
    any.sin6_port = htons(port);
    if (bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

int32_t ioOpenUdp(uint16_t port) {
    int32_t fd = openBound(SOCK_DGRAM, port);
    if (fd < 0) return -1;
    // A burst of thousands of rooms must not overflow the queue between two waits.
    int bytes = 4 << 20;
    // 4 << 20 is 4194304 bytes. This is a request: the kernel may cap it, and the socket is used
    // either way.
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
    return fd;
}

int32_t ioListenStream(uint16_t port, int32_t backlog) {
    int32_t fd = openBound(SOCK_STREAM, port);
    if (fd < 0) return -1;
    if (listen(fd, backlog) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

uint16_t ioBoundPort(int32_t socket) {
    sockaddr_storage local;
    socklen_t length = sizeof local;
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&local), &length) != 0) return 0;
    NetEndpoint address;
    fromSockaddr(local, &address);
    return address.port;
}

int32_t ioReceiveBatch(int32_t socket, DatagramSlot* slots, int32_t count) {
    static mmsghdr headers[MAX_BATCH];
    static iovec vectors[MAX_BATCH];
    static sockaddr_storage peers[MAX_BATCH];
    // Slots past the first 256 are not touched; datagrams left over stay queued for the next call.
    if (count > MAX_BATCH) count = MAX_BATCH;
    for (int32_t i = 0; i < count; ++i) {
        vectors[i].iov_base = slots[i].bytes;
        vectors[i].iov_len = static_cast<size_t>(slots[i].capacity);
        // The kernel writes the name length, flags and message length back into each header, so
        // every call has to set them up anew.
        std::memset(&headers[i], 0, sizeof headers[i]);
        headers[i].msg_hdr.msg_name = &peers[i];
        headers[i].msg_hdr.msg_namelen = sizeof peers[i];
        headers[i].msg_hdr.msg_iov = &vectors[i];
        headers[i].msg_hdr.msg_iovlen = 1;
    }
    int got = recvmmsg(socket, headers, static_cast<unsigned>(count), MSG_DONTWAIT, nullptr);
    if (got <= 0) return 0;
    for (int i = 0; i < got; ++i) {
        fromSockaddr(peers[i], &slots[i].peer);
        int32_t length = static_cast<int32_t>(headers[i].msg_len);
        // A cut datagram reports only the bytes that fitted. Returning capacity + 1 marks it as
        // too long, so a 100-byte slot gives 101.
        if ((headers[i].msg_hdr.msg_flags & MSG_TRUNC) != 0) length = slots[i].capacity + 1;
        slots[i].count = length;
    }
    return got;
}

int32_t ioSendBatch(int32_t socket, const DatagramSlot* slots, int32_t count) {
    static mmsghdr headers[MAX_BATCH];
    static iovec vectors[MAX_BATCH];
    static sockaddr_in6 peers[MAX_BATCH];
    int32_t sent = 0;
    while (sent < count) {
        // 600 datagrams go out as chunks of 256, 256 and 88 when the kernel takes each chunk
        // whole.
        int32_t chunk = count - sent < MAX_BATCH ? count - sent : MAX_BATCH;
        for (int32_t i = 0; i < chunk; ++i) {
            const DatagramSlot& slot = slots[sent + i];
            toSockaddr(slot.peer, &peers[i]);
            vectors[i].iov_base = slot.bytes;
            vectors[i].iov_len = static_cast<size_t>(slot.count);
            std::memset(&headers[i], 0, sizeof headers[i]);
            headers[i].msg_hdr.msg_name = &peers[i];
            headers[i].msg_hdr.msg_namelen = sizeof peers[i];
            headers[i].msg_hdr.msg_iov = &vectors[i];
            headers[i].msg_hdr.msg_iovlen = 1;
        }
        int done = sendmmsg(socket, headers, static_cast<unsigned>(chunk), MSG_DONTWAIT);
        if (done <= 0) {
            // One unsendable datagram (a bad address) must not hold back the rest.
            ++sent;
            continue;
        }
        // The kernel may take only the first part of a chunk; the next round rebuilds the headers
        // from the first datagram not taken.
        sent += done;
    }
    return sent;
}

int32_t ioAccept(int32_t listener, NetEndpoint* peer) {
    sockaddr_storage from;
    socklen_t length = sizeof from;
    // On Linux an accepted socket does not inherit the listener's non-blocking mode, so both flags
    // are asked for again.
    int fd = accept4(listener, reinterpret_cast<sockaddr*>(&from), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    // Any failed accept is reported the same way, not just an empty queue.
    if (fd < 0) return IO_WOULD_BLOCK;
    int on = 1;
    // Turns off Nagle's algorithm, so small writes are not held back to be merged with later ones.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    fromSockaddr(from, peer);
    return fd;
}

int32_t ioStreamRead(int32_t stream, uint8_t* bytes, int32_t capacity) {
    ssize_t got = recv(stream, bytes, static_cast<size_t>(capacity), MSG_DONTWAIT);
    if (got > 0) return static_cast<int32_t>(got);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return IO_WOULD_BLOCK;
    // Reached on a real error and also when recv gives 0, which is the peer's orderly end of
    // stream.
    return IO_CLOSED;
}

int32_t ioStreamWrite(int32_t stream, const uint8_t* bytes, int32_t count) {
    // Without MSG_NOSIGNAL, writing to a stream the peer has closed would raise SIGPIPE and by
    // default end the process. The result may be less than count; the caller sends the rest later.
    ssize_t put = send(stream, bytes, static_cast<size_t>(count), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (put > 0) return static_cast<int32_t>(put);
    if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return IO_WOULD_BLOCK;
    return IO_CLOSED;
}

void ioClose(int32_t socket) {
    if (socket >= 0) close(socket);
}

uint32_t ioMilliseconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Wraps to 0 after about 49.7 days, so compare times by unsigned subtraction, not by size.
    return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u +
                                 static_cast<uint64_t>(now.tv_nsec) / 1000000u);
}

bool ioSecureRandom(uint8_t* bytes, int32_t count) {
    int32_t filled = 0;
    while (filled < count) {
        // Large requests can be filled in part or interrupted by a signal, hence the loop.
        ssize_t got = getrandom(bytes + filled, static_cast<size_t>(count - filled), 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        filled += static_cast<int32_t>(got);
    }
    return true;
}

int32_t waiterOpen() { return epoll_create1(EPOLL_CLOEXEC); }

bool waiterWatch(int32_t waiter, int32_t socket, uint32_t token, bool wantWrite) {
    epoll_event event;
    std::memset(&event, 0, sizeof event);
    // Without EPOLLET the watch is level-triggered: a socket with unread data is reported on every
    // wait. Ask for EPOLLOUT only while output is pending, or a writable socket wakes each wait at
    // once.
    event.events = EPOLLIN | EPOLLRDHUP | (wantWrite ? EPOLLOUT : 0u);
    event.data.u32 = token;
    // Changing an existing watch is tried first and adding is the fallback, so callers use one
    // call for both cases.
    if (epoll_ctl(waiter, EPOLL_CTL_MOD, socket, &event) == 0) return true;
    return epoll_ctl(waiter, EPOLL_CTL_ADD, socket, &event) == 0;
}

void waiterForget(int32_t waiter, int32_t socket) { epoll_ctl(waiter, EPOLL_CTL_DEL, socket, nullptr); }

int32_t waiterWait(int32_t waiter, uint32_t* tokens, int32_t capacity, int32_t timeoutMs) {
    static epoll_event events[1024];
    if (capacity > 1024) capacity = 1024;
    int got = epoll_wait(waiter, events, capacity, timeoutMs);
    // A timeout, a signal and an error all look like no events.
    if (got <= 0) return 0;
    for (int i = 0; i < got; ++i) tokens[i] = events[i].data.u32;
    return got;
}
