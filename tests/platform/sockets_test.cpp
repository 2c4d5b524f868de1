// POSIX UDP sockets on the loopback interface.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <cstring>
#include <sys/socket.h>

#include "platform/sockets.h"
#include "tests/support/bound_port.h"

namespace {

// Tests name resolution and UDP sockets against the real system, with the traffic kept on the
// loopback interface. Sockets are opened on port 0, so the system picks a free port, and boundPort
// then tells the tests which one to send to or to expect as sender. Receiving does not wait, so a
// test polls until a datagram arrives. Failures are expected as return values, with a reason from
// opening a socket.
NetAddress loopback() { return ipv4Address(127, 0, 0, 1); }

TEST(Sockets, resolveLiteralsOfBothKindsAndNames) {
    ASSERT_TRUE(socketStartup());
    struct Case {
        const char* host;
        int32_t count;  // at least this many; 0: exactly none
        uint8_t family;
        uint8_t first, last;  // the first and last byte of the first address
    } cases[] = {
        {"127.0.0.1", 1, NET_IPV4, 127, 1},
        {"10.1.2.3", 1, NET_IPV4, 10, 3},
        {"127.1", 1, NET_IPV4, 127, 1},  // the classic short dotted form
        {"0.0.0.0", 1, NET_IPV4, 0, 0},
        {"::1", 1, NET_IPV6, 0, 1},
        {"[::1]", 1, NET_IPV6, 0, 1},
        {"[2001:db8::7]", 1, NET_IPV6, 0x20, 7},
        {"::", 1, NET_IPV6, 0, 0},
        {"localhost", 1, 0, 0, 0},
        {"", 0, 0, 0, 0},
        {"[]", 0, 0, 0, 0},
        {"[::1", 0, 0, 0, 0},
        {"no-such-host.invalid", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        NetAddress found[MAX_RESOLVED_ADDRESSES];
        int32_t n = socketResolve(c.host, found, MAX_RESOLVED_ADDRESSES);
        if (c.count == 0) {
            EXPECT_EQ(n, 0) << c.host;
            continue;
        }
        ASSERT_GE(n, c.count) << c.host;
        // Whether localhost resolves first to IPv4 or IPv6 depends on the machine, so only the
        // presence of an address is checked.
        if (c.family == 0) continue;
        EXPECT_EQ(found[0].family, c.family) << c.host;
        EXPECT_EQ(found[0].bytes[0], c.first) << c.host;
        // The position of the last byte depends on the family: index 3 for an IPv4 address, 15 for
        // IPv6.
        EXPECT_EQ(found[0].bytes[addressBytes(found[0]) - 1], c.last) << c.host;
    }
    NetAddress one;
    EXPECT_EQ(socketResolve(nullptr, &one, 1), 0);
}

TEST(Sockets, datagramsCarryTheSenderAddress) {
    int32_t a = socketOpenUdp(loopback(), 0, nullptr);
    int32_t b = socketOpenUdp(loopback(), 0, nullptr);
    ASSERT_NE(a, SOCKET_NONE);
    ASSERT_NE(b, SOCKET_NONE);
    uint8_t buffer[64];
    NetAddress from{};
    uint16_t fromPort = 0;
    // With nothing sent yet, the call must report -1 instead of blocking.
    EXPECT_EQ(socketReceiveFrom(b, buffer, sizeof buffer, &from, &fromPort), -1);

    const uint8_t message[5] = {1, 2, 3, 4, 5};
    ASSERT_EQ(socketSendTo(a, message, 5, loopback(), boundPort(b)), 5);
    int32_t got = -1;
    // The datagram may not be there at the first try; the limit of 1000 tries turns a lost one
    // into a failure instead of an endless loop.
    for (int32_t tries = 0; tries < 1000 && got < 0; tries++) got = socketReceiveFrom(b, buffer, sizeof buffer, &from, &fromPort);
    ASSERT_EQ(got, 5);
    EXPECT_EQ(std::memcmp(buffer, message, 5), 0);
    EXPECT_TRUE(sameAddress(from, loopback()));
    EXPECT_EQ(fromPort, boundPort(a));
    // The datagram was taken by the receive above, so the queue is empty again.
    EXPECT_EQ(socketReceiveFrom(b, buffer, sizeof buffer, &from, &fromPort), -1);

    // A datagram longer than the buffer is cut to it, never written past it.
    uint8_t big[100];
    std::memset(big, 0xAB, sizeof big);
    ASSERT_EQ(socketSendTo(a, big, sizeof big, loopback(), boundPort(b)), 100);
    // Only 16 bytes are offered to the receive; the four behind them stay zero unless it writes
    // too far, which the check of small[16] would show.
    uint8_t small[16 + 4];
    std::memset(small, 0, sizeof small);
    got = -1;
    for (int32_t tries = 0; tries < 1000 && got < 0; tries++) got = socketReceiveFrom(b, small, 16, &from, &fromPort);
    EXPECT_EQ(got, 16);
    EXPECT_EQ(small[16], 0);
    socketClose(a);
    socketClose(b);
    socketCleanup();
}

TEST(Sockets, badArgumentsFailQuietly) {
    uint8_t buffer[8] = {};
    EXPECT_EQ(socketSendTo(SOCKET_NONE, buffer, 8, loopback(), 9), -1);
    EXPECT_EQ(socketReceiveFrom(SOCKET_NONE, buffer, 8, nullptr, nullptr), -1);
    int32_t s = socketOpenUdp(loopback(), 0, nullptr);
    ASSERT_NE(s, SOCKET_NONE);
    // A buffer of length 0 is refused even on an open socket, as is the negative length below.
    EXPECT_EQ(socketReceiveFrom(s, buffer, 0, nullptr, nullptr), -1);
    EXPECT_EQ(socketSendTo(s, buffer, -1, loopback(), 9), -1);
    // A port already taken cannot be bound again, and an address of no
    // interface here cannot be bound at all: each says why.
    SocketFailure failure = SOCKET_OK;
    // The socket s is still open here and holds the port, so it must not be closed before this
    // check.
    EXPECT_EQ(socketOpenUdp(loopback(), boundPort(s), &failure), SOCKET_NONE);
    EXPECT_EQ(failure, SOCKET_PORT_IN_USE);
    // The address comes from a block reserved for documentation, so no interface should carry it.
    // The port is 0 to leave the address as the only cause of failure.
    EXPECT_EQ(socketOpenUdp(ipv4Address(192, 0, 2, 77), 0, &failure), SOCKET_NONE);
    EXPECT_EQ(failure, SOCKET_ADDRESS_NOT_HERE);
    socketClose(s);
    // Closing SOCKET_NONE must be harmless, so clean-up code can pass on the result of a failed
    // open.
    socketClose(SOCKET_NONE);
}

}  // namespace
