// Test tool: a slow link in front of a UDP server on loopback.
//
// A datagram a client sends to the link's port reaches the server DELAY ms
// later, from a port the link keeps for that client (so the server tells
// its clients apart, as it would behind routers), and what the server sends
// to that port reaches the client DELAY ms later again. Nothing is lost or
// reordered. Prints "slow link on UDP port N" once it listens; stops after
// --seconds, or on SIGTERM.
//
// usage: slow_link --server-port PORT --delay-ms MS [--seconds N]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "tests/net/relay/loopback_udp.h"

namespace {

constexpr int MAX_DATAGRAM = 2048;
constexpr int MAX_CLIENTS = 16;
constexpr int QUEUE = 1024;  // datagrams on the way; more are dropped and counted

struct Client {
    int port;    // the client's, on 127.0.0.1
    int socket;  // the link's own towards the server for this client
};

struct InFlight {
    uint64_t due;
    int socket;  // sent from
    int port;    // sent to
    int length;
    uint8_t bytes[MAX_DATAGRAM];
};

Client clients[MAX_CLIENTS];
int clientCount;
InFlight queue[QUEUE];
int head, count;
unsigned long carried, overflowed;
volatile sig_atomic_t stopRequested;

void requestStop(int) { stopRequested = 1; }

int openSocket() {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a = loopback(0);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        std::fprintf(stderr, "slow_link: cannot bind a port of 127.0.0.1\n");
        std::exit(2);
    }
    return fd;
}

int portOf(int fd) {
    sockaddr_in a;
    socklen_t length = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    return ntohs(a.sin_port);
}

// Queues a datagram to leave from socket `from` to port at due.
void take(uint64_t due, int from, int port, const uint8_t* bytes, int length) {
    if (count == QUEUE) {
        overflowed += 1;
        return;
    }
    InFlight& f = queue[(head + count) % QUEUE];
    f.due = due;
    f.socket = from;
    f.port = port;
    f.length = length;
    std::memcpy(f.bytes, bytes, static_cast<size_t>(length));
    count += 1;
}

Client* clientAt(int port) {
    for (int k = 0; k < clientCount; k++) {
        if (clients[k].port == port) return &clients[k];
    }
    if (clientCount == MAX_CLIENTS) return nullptr;
    clients[clientCount] = {port, openSocket()};
    return &clients[clientCount++];
}

}  // namespace

int main(int argc, char** argv) {
    int serverPort = 0, delayMs = -1, seconds = 120;
    for (int k = 1; k + 1 < argc; k += 2) {
        long value = std::strtol(argv[k + 1], nullptr, 10);
        if (std::strcmp(argv[k], "--server-port") == 0) serverPort = static_cast<int>(value);
        else if (std::strcmp(argv[k], "--delay-ms") == 0) delayMs = static_cast<int>(value);
        else if (std::strcmp(argv[k], "--seconds") == 0) seconds = static_cast<int>(value);
        else serverPort = -1;
    }
    if (serverPort <= 0 || serverPort > 65535 || delayMs < 0 || seconds <= 0 || argc % 2 == 0) {
        std::fprintf(stderr, "usage: slow_link --server-port PORT --delay-ms MS [--seconds N]\n");
        return 2;
    }
    signal(SIGTERM, requestStop);
    signal(SIGINT, requestStop);
    int listening = openSocket();
    std::printf("slow link on UDP port %d\n", portOf(listening));
    std::fflush(stdout);
    uint64_t end = nowMs() + static_cast<uint64_t>(seconds) * 1000u;
    uint8_t bytes[MAX_DATAGRAM];
    while (!stopRequested && nowMs() < end) {
        pollfd fds[1 + MAX_CLIENTS];
        fds[0] = {listening, POLLIN, 0};
        for (int k = 0; k < clientCount; k++) fds[1 + k] = {clients[k].socket, POLLIN, 0};
        uint64_t now = nowMs();
        int wait = 100;
        if (count > 0) wait = queue[head].due > now ? static_cast<int>(queue[head].due - now) : 0;
        int watched = 1 + clientCount;
        poll(fds, static_cast<nfds_t>(watched), wait);
        now = nowMs();
        for (int k = 0; k < watched; k++) {
            if ((fds[k].revents & POLLIN) == 0) continue;
            sockaddr_in from;
            socklen_t fromLength = sizeof from;
            ssize_t n = recvfrom(fds[k].fd, bytes, sizeof bytes, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from),
                                 &fromLength);
            if (n < 0) continue;
            int port = ntohs(from.sin_port);
            if (k == 0) {
                Client* c = clientAt(port);
                if (c != nullptr) take(now + static_cast<uint64_t>(delayMs), c->socket, serverPort, bytes, static_cast<int>(n));
            } else if (port == serverPort) {
                take(now + static_cast<uint64_t>(delayMs), listening, clients[k - 1].port, bytes, static_cast<int>(n));
            }
        }
        while (count > 0 && queue[head].due <= now) {
            InFlight& f = queue[head];
            sockaddr_in to = loopback(f.port);
            sendto(f.socket, f.bytes, static_cast<size_t>(f.length), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
            carried += 1;
            head = (head + 1) % QUEUE;
            count -= 1;
        }
    }
    std::printf("slow link: carried %lu datagrams, %lu dropped for a full queue, %d clients\n", carried, overflowed,
                clientCount);
    return 0;
}
