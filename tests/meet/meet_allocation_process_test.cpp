// Runs zor-meet's loop on loopback through pairing, relay both ways, a page
// and a flood, counting the heap allocations its thread makes: there must be none.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "meet/server.h"
#include "tests/net/relay/loopback_udp.h"
#include "tests/support/bound_port.h"

// Replaces the process's allocation functions with ones that count calls made on a marked thread
// and pass them on to glibc. The test opens the server on its own thread, so start-up is not
// counted, then runs the loop on a second thread that marks itself. Traffic comes in through
// loopback sockets: two paired players, a flooder and a page. The count is read before the stop is
// requested, which keeps shutdown out of it. Under AddressSanitizer the replacements are left out
// and the test is skipped.
extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void __libc_free(void*);

namespace {

// Atomic because the server thread adds while the test thread reads.
std::atomic<uint64_t> serverAllocations{0};
// One flag per thread, false at first, so allocations by the test thread and its sockets' helpers
// are not counted.
thread_local bool inServer = false;

// Runs inside malloc, so it must not allocate itself: on the marked thread that would recurse
// without end.
void countIfServer() {
    if (inServer) serverAllocations.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

#ifndef __SANITIZE_ADDRESS__
// Calls the __libc_ name because malloc here would be this function again. The standard operator
// new takes its memory from malloc and is counted too.
extern "C" void* malloc(size_t size) {
    countIfServer();
    return __libc_malloc(size);
}
extern "C" void* calloc(size_t count, size_t size) {
    countIfServer();
    return __libc_calloc(count, size);
}
extern "C" void* realloc(void* p, size_t size) {
    countIfServer();
    return __libc_realloc(p, size);
}
// Not counted, but replaced with the others so that memory returns to the allocator it came from.
extern "C" void free(void* p) { __libc_free(p); }
#endif

namespace {

int udpSocket() {
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    // Port 0 lets the system choose a free one.
    sockaddr_in any = loopback(0);
    bind(s, reinterpret_cast<sockaddr*>(&any), sizeof any);
    return s;
}

// Gives 0 when nothing arrives in time and -1 when recv fails, so callers test for more than 0.
int32_t receive(int socket, uint8_t* bytes, int32_t capacity, int32_t waitMs = 2000) {
    pollfd p = {socket, POLLIN, 0};
    if (poll(&p, 1, waitMs) != 1) return 0;
    return static_cast<int32_t>(recv(socket, bytes, static_cast<size_t>(capacity), 0));
}

MeetMessage ask(int socket, uint16_t server, uint8_t type, const char* code) {
    MeetMessage m = {};
    m.type = type;
    m.nonce = 1;
    m.bitsPerSecond = 1000000;
    if (code != nullptr) std::memcpy(m.code, code, MEET_CODE_CHARS);
    sockaddr_in to = loopback(server);
    MeetMessage answer = {};
    // Two rounds at most: the first goes without a cookie, and if a challenge comes back, the
    // second repeats the request with the cookie it carried. Another answer ends the loop at once.
    for (int32_t round = 0; round < 2; ++round) {
        uint8_t bytes[MEET_DATAGRAM_BYTES];
        encodeMeetMessage(m, bytes);
        sendto(socket, bytes, sizeof bytes, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        uint8_t reply[2048];
        int32_t got = receive(socket, reply, sizeof reply);
        if (!decodeMeetMessage(reply, got, &answer) || answer.type != MEET_CHALLENGE) break;
        m.cookie = answer.cookie;
    }
    return answer;
}

TEST(MeetAllocation, theServersLoopAllocatesNothingAfterStartUp) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the sanitizer owns malloc";
#endif
    MeetOptions options;
    options.udpPort = 0;
    options.pagePort = 0;
    options.statusEveryMs = 0;
    options.limits.maxRoomBitsPerSecond = 50000000;
    uint16_t udpPort = 0, pagePort = 0;
    // The flag is global, so it is cleared before the server thread can look at it.
    meetStopRequested.store(false);
    ASSERT_TRUE(meetOpen(options, &udpPort, &pagePort));
    std::atomic<bool> started{false};
    std::thread server([&] {
        // Set before started, so counting is on before the test sends its first datagram.
        inServer = true;
        started.store(true);
        meetRun();
    });
    while (!started.load()) std::this_thread::yield();

    int a = udpSocket(), b = udpSocket(), flooder = udpSocket();
    MeetMessage room = ask(a, udpPort, MEET_HOST, nullptr);
    ASSERT_EQ(room.type, MEET_ROOM);
    ASSERT_EQ(ask(b, udpPort, MEET_JOIN, room.code).type, MEET_PEER);
    uint8_t bytes[2048] = {0xCE, 0x01};
    sockaddr_in to = loopback(udpPort);
    int32_t relayed = 0;
    for (int32_t i = 0; i < 2000; ++i) {
        sendto(i % 2 ? a : b, bytes, 100 + i % 500, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        // Lengths from 1 to 1500, starting at the second byte, so these do not begin like the
        // players' datagrams.
        sendto(flooder, bytes + 1, 1 + i % 1500, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        if (i % 100 == 99) {
            uint8_t in[2048];
            // Ends after 20 ms of silence or when the total reaches a multiple of 50, so a pause
            // takes at most 50 datagrams.
            while (receive(i % 2 ? b : a, in, sizeof in, 20) > 0 && ++relayed % 50 != 0) {
            }
        }
    }
    // A page: upgrade, a meet request, a ping, a broken frame.
    int page = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in pageAddress = loopback(pagePort);
    ASSERT_EQ(connect(page, reinterpret_cast<sockaddr*>(&pageAddress), sizeof pageAddress), 0);
    std::string upgrade =
        "GET / HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
    send(page, upgrade.data(), upgrade.size(), 0);
    uint8_t in[4096];
    ASSERT_GT(receive(page, in, sizeof in), 0);
    // The explicit length keeps the zero bytes, which would end a C string. 0xC0 is the mask bit
    // plus length 64, and a zero mask leaves the payload unchanged.
    std::string frames("\x82\xC0\0\0\0\0", 6);  // a meet host request, mask 0
    uint8_t host[MEET_DATAGRAM_BYTES];
    MeetMessage request = {};
    request.type = MEET_HOST;
    encodeMeetMessage(request, host);
    frames.append(reinterpret_cast<char*>(host), sizeof host);
    // First an empty masked ping, then a header without the mask bit that a client's frame must
    // carry.
    frames += std::string("\x89\x80\0\0\0\0", 6) + std::string("\x82\x7F", 2);
    send(page, frames.data(), frames.size(), 0);
    receive(page, in, sizeof in);
    close(page);
    // Gives the loop time to deal with the last frames before the count is read.
    usleep(200000);
    uint64_t count = serverAllocations.load();
    meetStopRequested.store(true);
    server.join();
    close(a);
    close(b);
    close(flooder);
    // Shows that datagrams really were relayed; an idle server would also count zero.
    EXPECT_GT(relayed, 100);
    EXPECT_EQ(count, 0u);
}

}  // namespace
