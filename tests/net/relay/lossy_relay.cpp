// Test tool: a UDP relay on loopback between two game copies that drops, duplicates and reorders datagrams.
//
// Copy A is started with the relay's A-side port as its opponent and copy B
// with the B-side port; the relay forwards A's datagrams to B from its B-side
// socket and B's to A from its A-side one, so each copy sees its opponent's
// address and port. It stops by itself after the given time, or on SIGTERM.
//
// With --move-b-after-ms MS --moved-port P the relay acts as a router that
// rebinds B's port after MS: from then on B's datagrams reach A from port P,
// and only what A sends to P reaches B (the old port is gone).
//
// "lossy_relay --free-ports N" prints N distinct UDP ports on 127.0.0.1 that
// nobody holds right now, so that test runs of several developers on one
// machine do not bind each other's ports.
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

constexpr int32_t MAX_DATAGRAM = 2048;
constexpr int32_t HOLD_MS = 40;  // a held datagram goes out after the next one, or after this long

struct Options {
    int listenA = 0, copyA = 0, listenB = 0, copyB = 0;
    int dropPercent = 20, duplicatePercent = 5, reorderPercent = 5;
    int seconds = 60;
    uint32_t seed = 1;
    int moveBAfterMs = 0, movedPort = 0;
};

struct Direction {
    int from;         // socket the datagrams arrive on
    int to;           // socket they leave from
    int sourcePort;   // the copy that sends them
    int targetPort;   // the copy that receives them
    uint8_t held[MAX_DATAGRAM];
    int heldLength = -1;
    uint64_t heldSince = 0;
    unsigned long received = 0, dropped = 0, duplicated = 0, reordered = 0, forwarded = 0;
};

uint32_t randomState;
volatile sig_atomic_t stopRequested;

void requestStop(int) { stopRequested = 1; }

uint32_t nextRandom() {
    randomState = randomState * 1664525u + 1013904223u;
    return randomState >> 8;
}

bool chance(int percent) { return static_cast<int>(nextRandom() % 100u) < percent; }

int openSocket(int port) {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a = loopback(port);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        std::fprintf(stderr, "lossy_relay: cannot bind 127.0.0.1:%d\n", port);
        std::exit(2);
    }
    return fd;
}

void forward(Direction& d, const uint8_t* bytes, int length) {
    sockaddr_in to = loopback(d.targetPort);
    sendto(d.to, bytes, static_cast<size_t>(length), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    d.forwarded += 1;
}

void releaseHeld(Direction& d) {
    if (d.heldLength < 0) return;
    forward(d, d.held, d.heldLength);
    d.heldLength = -1;
}

Options options;

void take(Direction& d) {
    uint8_t bytes[MAX_DATAGRAM];
    sockaddr_in from;
    socklen_t fromLength = sizeof from;
    ssize_t n = recvfrom(d.from, bytes, sizeof bytes, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (n < 0 || ntohs(from.sin_port) != d.sourcePort) return;
    int length = static_cast<int>(n);
    d.received += 1;
    if (chance(options.dropPercent)) {
        d.dropped += 1;
        return;
    }
    if (d.heldLength < 0 && chance(options.reorderPercent)) {
        std::memcpy(d.held, bytes, static_cast<size_t>(length));
        d.heldLength = length;
        d.heldSince = nowMs();
        d.reordered += 1;
        return;
    }
    forward(d, bytes, length);
    if (chance(options.duplicatePercent)) {
        forward(d, bytes, length);
        d.duplicated += 1;
    }
    releaseHeld(d);  // the held one now arrives after a younger one
}

bool readOptions(int argc, char** argv) {
    for (int k = 1; k + 1 < argc; k += 2) {
        const char* name = argv[k];
        long value = std::strtol(argv[k + 1], nullptr, 10);
        if (std::strcmp(name, "--listen-a") == 0) options.listenA = static_cast<int>(value);
        else if (std::strcmp(name, "--copy-a") == 0) options.copyA = static_cast<int>(value);
        else if (std::strcmp(name, "--listen-b") == 0) options.listenB = static_cast<int>(value);
        else if (std::strcmp(name, "--copy-b") == 0) options.copyB = static_cast<int>(value);
        else if (std::strcmp(name, "--drop") == 0) options.dropPercent = static_cast<int>(value);
        else if (std::strcmp(name, "--duplicate") == 0) options.duplicatePercent = static_cast<int>(value);
        else if (std::strcmp(name, "--reorder") == 0) options.reorderPercent = static_cast<int>(value);
        else if (std::strcmp(name, "--seconds") == 0) options.seconds = static_cast<int>(value);
        else if (std::strcmp(name, "--seed") == 0) options.seed = static_cast<uint32_t>(value);
        else if (std::strcmp(name, "--move-b-after-ms") == 0) options.moveBAfterMs = static_cast<int>(value);
        else if (std::strcmp(name, "--moved-port") == 0) options.movedPort = static_cast<int>(value);
        else return false;
    }
    return options.listenA > 0 && options.copyA > 0 && options.listenB > 0 && options.copyB > 0 &&
           options.seconds > 0 && (options.moveBAfterMs <= 0 || options.movedPort > 0);
}

void report(const char* name, const Direction& d) {
    std::printf("%s: received %lu dropped %lu duplicated %lu reordered %lu forwarded %lu\n", name, d.received,
                d.dropped, d.duplicated, d.reordered, d.forwarded);
}

// Binds n sockets to port 0 at once (so the ports differ), prints their ports.
int printFreePorts(int n) {
    if (n < 1 || n > 16) return 2;
    int fds[16];
    for (int k = 0; k < n; k++) {
        fds[k] = openSocket(0);
        sockaddr_in a;
        socklen_t length = sizeof a;
        if (getsockname(fds[k], reinterpret_cast<sockaddr*>(&a), &length) != 0) return 2;
        std::printf("%s%d", k > 0 ? " " : "", ntohs(a.sin_port));
    }
    std::printf("\n");
    for (int k = 0; k < n; k++) close(fds[k]);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--free-ports") == 0) return printFreePorts(std::atoi(argv[2]));
    if (!readOptions(argc, argv)) {
        std::fprintf(stderr,
                     "usage: lossy_relay --listen-a PORT --copy-a PORT --listen-b PORT --copy-b PORT "
                     "[--drop PCT] [--duplicate PCT] [--reorder PCT] [--seconds N] [--seed S] "
                     "[--move-b-after-ms MS --moved-port PORT]\n"
                     "       lossy_relay --free-ports N\n");
        return 2;
    }
    randomState = options.seed;
    int socketA = openSocket(options.listenA);
    int socketB = openSocket(options.listenB);
    static Direction aToB;
    static Direction bToA;
    aToB.from = socketA;
    aToB.to = socketB;
    aToB.sourcePort = options.copyA;
    aToB.targetPort = options.copyB;
    bToA.from = socketB;
    bToA.to = socketA;
    bToA.sourcePort = options.copyB;
    bToA.targetPort = options.copyA;

    uint64_t start = nowMs();
    uint64_t end = start + static_cast<uint64_t>(options.seconds) * 1000u;
    int movedSocket = -1;
    // Stopped early by the test script, it still reports what it did.
    signal(SIGTERM, requestStop);
    signal(SIGINT, requestStop);
    while (nowMs() < end && stopRequested == 0) {
        if (options.moveBAfterMs > 0 && movedSocket < 0 && nowMs() - start >= static_cast<uint64_t>(options.moveBAfterMs)) {
            movedSocket = openSocket(options.movedPort);
            bToA.to = movedSocket;
            aToB.from = movedSocket;
            std::printf("b's port moved to %d\n", options.movedPort);
        }
        pollfd waiting[2] = {{aToB.from, POLLIN, 0}, {socketB, POLLIN, 0}};
        poll(waiting, 2, 10);
        if (waiting[0].revents & POLLIN) take(aToB);
        if (waiting[1].revents & POLLIN) take(bToA);
        uint64_t now = nowMs();
        if (aToB.heldLength >= 0 && now - aToB.heldSince > HOLD_MS) releaseHeld(aToB);
        if (bToA.heldLength >= 0 && now - bToA.heldSince > HOLD_MS) releaseHeld(bToA);
    }
    releaseHeld(aToB);
    releaseHeld(bToA);
    report("a->b", aToB);
    report("b->a", bToA);
    close(socketA);
    close(socketB);
    if (movedSocket >= 0) close(movedSocket);
    return 0;
}
