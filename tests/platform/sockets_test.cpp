// POSIX UDP sockets on the loopback interface.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <cstring>
#include <sys/socket.h>

#include "platform/sockets.h"
#include "tests/support/bound_port.h"

namespace {

uint32_t loopback() { return htonl(INADDR_LOOPBACK); }

TEST(Sockets, resolveDottedAndNames) {
    ASSERT_TRUE(socketStartup());
    uint32_t address = 0;
    ASSERT_TRUE(socketResolve("127.0.0.1", &address));
    EXPECT_EQ(address, loopback());
    const uint8_t* octets = reinterpret_cast<const uint8_t*>(&address);
    EXPECT_EQ(octets[0], 127);
    EXPECT_EQ(octets[3], 1);
    ASSERT_TRUE(socketResolve("10.1.2.3", &address));
    EXPECT_EQ(address, htonl(0x0A010203u));
    address = 0;
    ASSERT_TRUE(socketResolve("localhost", &address));
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(&address)[0], 127);
    EXPECT_FALSE(socketResolve("", &address));
    EXPECT_FALSE(socketResolve(nullptr, &address));
    EXPECT_FALSE(socketResolve("no-such-host.invalid", &address));
}

TEST(Sockets, datagramsCarryTheSenderAddress) {
    int32_t a = socketOpenUdp(loopback(), 0);
    int32_t b = socketOpenUdp(loopback(), 0);
    ASSERT_NE(a, SOCKET_NONE);
    ASSERT_NE(b, SOCKET_NONE);
    uint8_t buffer[64];
    uint32_t from = 0;
    uint16_t fromPort = 0;
    EXPECT_EQ(socketReceiveFrom(b, buffer, sizeof buffer, &from, &fromPort), -1);

    const uint8_t message[5] = {1, 2, 3, 4, 5};
    ASSERT_EQ(socketSendTo(a, message, 5, loopback(), boundPort(b)), 5);
    int32_t got = -1;
    for (int32_t tries = 0; tries < 1000 && got < 0; tries++) got = socketReceiveFrom(b, buffer, sizeof buffer, &from, &fromPort);
    ASSERT_EQ(got, 5);
    EXPECT_EQ(std::memcmp(buffer, message, 5), 0);
    EXPECT_EQ(from, loopback());
    EXPECT_EQ(fromPort, boundPort(a));
    EXPECT_EQ(socketReceiveFrom(b, buffer, sizeof buffer, &from, &fromPort), -1);

    // A datagram longer than the buffer is cut to it, never written past it.
    uint8_t big[100];
    std::memset(big, 0xAB, sizeof big);
    ASSERT_EQ(socketSendTo(a, big, sizeof big, loopback(), boundPort(b)), 100);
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
    int32_t s = socketOpenUdp(loopback(), 0);
    ASSERT_NE(s, SOCKET_NONE);
    EXPECT_EQ(socketReceiveFrom(s, buffer, 0, nullptr, nullptr), -1);
    EXPECT_EQ(socketSendTo(s, buffer, -1, loopback(), 9), -1);
    // A port already taken cannot be bound again.
    EXPECT_EQ(socketOpenUdp(loopback(), boundPort(s)), SOCKET_NONE);
    socketClose(s);
    socketClose(SOCKET_NONE);
}

}  // namespace
