// Taking and merging the peer's state packets: acceptance, remote ship and shots, replay, levels and the rock merge.
#include <gtest/gtest.h>

#include <cstring>

#include "net/packets.h"
#include "meet/protocol.h"
#include "net/handshake.h"
#include "net/meet_link.h"
#include "net/peer.h"
#include "platform/sockets.h"
#include "shell/clock.h"
#include "shell/frame.h"
#include "shell/keyboard.h"
#include "sim/debris.h"
#include "sim/collide.h"
#include "sim/merge.h"
#include "sim/modes.h"
#include "sim/rocks.h"
#include "sim/shots.h"
#include "sim/ship.h"
#include "tests/sim/sim_fixture.h"
#include "tests/support/bound_port.h"

namespace {

constexpr Tick NOW = 5000;
constexpr uint32_t LEVEL = 4000;

// Network play at tick NOW on a level of two groups begun at LEVEL: large
// rocks in slots 0 and 4, their placeholders in 1..3 and 5..7.
struct PacketMerge : SimTest {
    void SetUp() override {
        SimTest::SetUp();
        prepare();
    }
    void prepare() {
        resetWorld();
        world.gameMode = MODE_PLAYING;
        world.score[0] = 4321;
        world.lives[0] = 2;
        world.rockGroupCount = 2;
        world.levelStartTick = LEVEL;
        for (int32_t i = 0; i < 8; ++i) {
            world.rocks[i] = Rock{100 * i, -100 * i, 4};
            world.rockVelocity[i] = RockVelocity{i + 1, -(i + 2)};
        }
        setNow(NOW);
        peerLink.active = true;
        peerLink.lastAcceptedTick = NOW - 100;
        peerLink.packetsReceived = peerLink.bytesReceived = 0;
    }
    // tickCount t, and our clock reads tick t too, as after a frame's catch-up.
    void setNow(Tick t) {
        tickCount = t;
        clockOffset = static_cast<uint32_t>(uint64_t{t} * 1000 / TICKS_PER_SECOND + 1) - localTime();
    }
    // The packet the peer would send for the same level, unchanged rocks.
    StatePacket peerPacket(Tick tick) const {
        StatePacket p{};
        p.tick = tick;
        p.groupCount = 2;
        p.levelStart = LEVEL;
        p.livesAndMode = 0;  // as lives[1] of a fresh world: no explosion
        p.shownScore = 777;
        p.shipX = 80;
        p.shipZ = -16;
        p.shipVx = 64;
        p.shipVz = -32;
        p.heading = 16384;
        p.controls = 0;
        for (int32_t i = 0; i < 8; ++i) p.rockCodes[i] = 3;
        return p;
    }

    void deliver(const StatePacket& p) {
        uint8_t bytes[MAX_STATE_PACKET_BYTES];
        int32_t length = encodeStatePacket(p, bytes, sizeof bytes);
        ASSERT_GT(length, 0);
        take(bytes, length);
    }
    // One datagram of the opponent, as the frame takes it: merged when accepted.
    static void take(const uint8_t* bytes, int32_t length) {
        if (const PeerState* peer = takeStateDatagram(bytes, length)) mergePeerState(*peer);
    }
};

TEST_F(PacketMerge, remoteShipAndShotsTakeThePacketsState) {
    StatePacket p = peerPacket(NOW);
    p.bulletMask = 0x05;
    p.bullets[0] = PacketBullet{8, 16, 32, -64};
    p.bullets[2] = PacketBullet{-8, 0, 0, 32};
    world.bullets[9].life = 200;  // slot 8 + 1 is not in the mask: freed
    deliver(p);
    const Ship& s = world.ships[1];
    EXPECT_EQ(s.x, 10.0f);
    EXPECT_EQ(s.z, -2.0f);
    EXPECT_EQ(s.vx, 2.0f);
    EXPECT_EQ(s.vz, -1.0f);
    EXPECT_EQ(s.heading, 16384);
    EXPECT_EQ(world.score[1], 777u);
    EXPECT_EQ(world.bullets[8].life, REMOTE_BULLET_LIFE);
    EXPECT_EQ(world.bullets[8].x, 1.0f);
    EXPECT_EQ(world.bullets[8].vz, -2.0f);
    EXPECT_EQ(world.bullets[9].life, 0);
    EXPECT_EQ(world.bullets[10].life, REMOTE_BULLET_LIFE);
    EXPECT_EQ(world.bullets[10].x, -1.0f);
    EXPECT_EQ(peerLink.lastAcceptedTick, NOW);
}

TEST_F(PacketMerge, aChangedLifeCountExplodesTheRemoteShipWhereItStood) {
    world.ships[1].x = 1234.0f;
    StatePacket p = peerPacket(NOW);
    p.livesAndMode = 3 | PEER_IDLE;
    deliver(p);
    EXPECT_EQ(world.lives[1], 3u | PEER_IDLE);
    EXPECT_EQ(world.wrecks[0].countdown, WRECK_TICKS);
    EXPECT_EQ(world.ships[WRECK_SHIP_BASE].x, 1234.0f);
    // The idle bit alone changing is no death.
    p.tick += 1;
    p.livesAndMode = 3;
    world.wrecks[0].countdown = 0;
    deliver(p);
    EXPECT_EQ(world.wrecks[0].countdown, 0);
}

TEST_F(PacketMerge, theRemoteShipIsReplayedFromThePacketsTickToOurs) {
    StatePacket p = peerPacket(NOW);
    p.controls = THRUST;
    p.bulletMask = 0x01;
    p.bullets[0] = PacketBullet{0, 0, 320, 0};
    deliver(p);
    stepShip(1);
    stepRemoteBullets();
    stepShip(1);
    stepRemoteBullets();
    Ship expected = world.ships[1];
    Bullet expectedShot = world.bullets[8];

    p.tick = NOW - 2;
    peerLink.lastAcceptedTick = 0;
    deliver(p);
    EXPECT_EQ(world.ships[1].x, expected.x);
    EXPECT_EQ(world.ships[1].z, expected.z);
    EXPECT_EQ(world.ships[1].vz, expected.vz);
    EXPECT_EQ(world.bullets[8].x, expectedShot.x);
    EXPECT_EQ(world.bullets[8].life, expectedShot.life);

    p.tick = NOW + 50;  // ahead of us: taken as it is
    deliver(p);
    EXPECT_EQ(world.ships[1].x, 10.0f);
    EXPECT_EQ(world.bullets[8].life, REMOTE_BULLET_LIFE);
}

TEST_F(PacketMerge, onlyPacketsNewerThanTheLastAcceptedOneTakeEffect) {
    StatePacket p = peerPacket(NOW - 100);  // equal to lastAcceptedTick
    p.shownScore = 1;
    deliver(p);
    p.tick = NOW - 101;  // older, arriving late
    deliver(p);
    EXPECT_EQ(world.score[1], 0u);
    EXPECT_EQ(peerLink.lastAcceptedTick, NOW - 100);
    EXPECT_EQ(peerLink.packetsReceived, 2u);  // dropped datagrams still count
    p.tick = NOW - 99;
    deliver(p);
    EXPECT_EQ(world.score[1], 1u);
}

TEST_F(PacketMerge, droppedDatagramsChangeNothingButTheCounters) {
    StatePacket p = peerPacket(NOW);
    p.groupCount = 2;
    p.rockCodes[0] = 2;
    p.rockCodes[1] = 2;
    p.bulletMask = 0x03;
    p.levelStart = LEVEL + 1;
    uint8_t bytes[MAX_STATE_PACKET_BYTES];
    int32_t length = encodeStatePacket(p, bytes, sizeof bytes);
    uint8_t tooManyGroups[MAX_STATE_PACKET_BYTES];
    std::memcpy(tooManyGroups, bytes, length);
    tooManyGroups[6] = 32;
    uint8_t badTag[MAX_STATE_PACKET_BYTES];
    std::memcpy(badTag, bytes, length);
    badTag[0] = 0xCF;
    struct Case {
        const uint8_t* bytes;
        int32_t length;
    } cases[] = {
        {bytes, 25}, {bytes, 26}, {bytes, 27}, {bytes, 28}, {bytes, 28 + 16}, {bytes, length - 1},
        {tooManyGroups, MAX_STATE_PACKET_BYTES}, {badTag, length}, {bytes, 0},
    };
    static WorldState before;
    before = world;
    uint32_t count = 0;
    uint32_t byteCount = 0;
    for (const Case& c : cases) {
        take(c.bytes, c.length);
        count += 1;
        byteCount += static_cast<uint32_t>(c.length);
        EXPECT_EQ(std::memcmp(&before, &world, sizeof world), 0) << c.length;
        EXPECT_EQ(peerLink.lastAcceptedTick, NOW - 100) << c.length;
    }
    EXPECT_EQ(peerLink.packetsReceived, count);
    EXPECT_EQ(peerLink.bytesReceived, byteCount);
}

TEST_F(PacketMerge, theSmallerSizeWinsSlotBySlot) {
    // Slot 0 large split into medium 0 and 1; group 1: large rock still.
    world.rocks[4].size = 2;
    world.rocks[5].size = 2;
    world.rocks[6].size = 0;
    struct Case {
        int32_t slot, localSize;
        uint8_t code;
        int32_t size;
        bool moved;
    } cases[] = {
        {0, 4, 2, 2, true},   // split large to medium: size and position taken
        {1, 4, 2, 2, true},   // the piece split off into the placeholder
        {4, 2, 3, 2, false},  // a larger code changes nothing
        {5, 2, 1, 1, true},   // medium to small
        {6, 0, 1, 0, false},  // a gone rock stays gone
        {7, 4, 0, 0, false},  // a placeholder the peer has as empty
    };
    StatePacket p = peerPacket(NOW - 3);
    for (const Case& c : cases) {
        world.rocks[c.slot].size = c.localSize;
        p.rockCodes[c.slot] = c.code;
        p.rockX[c.slot] = static_cast<int16_t>(-1000 - c.slot);
        p.rockZ[c.slot] = static_cast<int16_t>(2000 + c.slot);
    }
    p.rockCodes[2] = 0;
    p.rockCodes[3] = 0;
    int32_t liveBefore = world.liveRockCount;
    deliver(p);
    for (const Case& c : cases) {
        const Rock& r = world.rocks[c.slot];
        EXPECT_EQ(r.size, c.size) << c.slot;
        if (c.moved) {
            // Three ticks of its own motion after the listed position.
            EXPECT_EQ(r.x, -1000 - c.slot + 3 * rockVelocityX(c.slot)) << c.slot;
            EXPECT_EQ(r.z, 2000 + c.slot + 3 * rockVelocityZ(c.slot)) << c.slot;
        } else {
            EXPECT_EQ(r.x, 100 * c.slot) << c.slot;
        }
    }
    EXPECT_EQ(world.liveRockCount, liveBefore);
    // Slots 2 and 3 were placeholders; coded empty they become free.
    EXPECT_EQ(world.rocks[2].size, 0);
}

TEST_F(PacketMerge, slotsBeyondThePacketsGroupsAreLeftAlone) {
    // Same level, but the peer describes one group where we have two.
    StatePacket p = peerPacket(NOW);
    p.groupCount = 1;
    p.rockCodes[0] = 2;
    p.rockCodes[1] = 2;
    p.rockX[0] = p.rockZ[0] = 11;
    p.rockX[1] = p.rockZ[1] = 22;
    deliver(p);
    EXPECT_EQ(world.rocks[0].size, 2);
    EXPECT_EQ(world.rocks[1].size, 2);
    for (int32_t i = 4; i < 8; ++i) {
        EXPECT_EQ(world.rocks[i].size, 4) << i;
        EXPECT_EQ(world.rocks[i].x, 100 * i) << i;
    }
}

TEST_F(PacketMerge, aLevelClearedInsideATickIsAdoptedWhereThePeerHasIt) {
    // The peer's last rock goes in tick NOW - 20; its next level is set up in
    // that same tick and its rocks move from the tick after.
    for (int32_t i = 0; i < MAX_ROCKS; ++i) world.rocks[i].size = 0;
    tickCount = NOW - 20;
    stepRocks();
    for (tickCount = NOW - 19; tickCount < NOW; ++tickCount) stepRocks();
    static WorldState peer;
    peer = world;
    ASSERT_EQ(peer.rockGroupCount, 3u);

    prepare();
    StatePacket p = peerPacket(NOW);
    p.groupCount = static_cast<uint8_t>(peer.rockGroupCount);
    p.levelStart = peer.levelStartTick;
    for (int32_t i = 0; i < 12; ++i) p.rockCodes[i] = 3;
    deliver(p);
    for (int32_t i = 0; i < 12; ++i) {
        EXPECT_EQ(world.rocks[i].x, peer.rocks[i].x) << i;
        EXPECT_EQ(world.rocks[i].z, peer.rocks[i].z) << i;
    }
}

TEST_F(PacketMerge, aPacketFromAnOlderLevelLeavesTheRocks) {
    StatePacket p = peerPacket(NOW);
    p.levelStart = LEVEL - 1;
    p.rockCodes[0] = 0;
    deliver(p);
    EXPECT_EQ(world.rocks[0].size, 4);
    EXPECT_EQ(world.levelStartTick, LEVEL);
    EXPECT_EQ(world.score[1], 777u);  // the ship and score are still taken
}

TEST_F(PacketMerge, aNewerLevelIsAdoptedAndFourGroupsMeanANewGame) {
    struct Case {
        uint8_t groups;
        uint32_t score, lives;
    } cases[] = {{4, 0, 3}, {5, 4321, 2}};
    for (const Case& c : cases) {
        prepare();
        StatePacket p = peerPacket(NOW);
        p.groupCount = c.groups;
        p.levelStart = NOW - 10;
        for (int32_t i = 0; i < 4 * c.groups; ++i) p.rockCodes[i] = 3;
        deliver(p);
        EXPECT_EQ(world.rockGroupCount, c.groups);
        EXPECT_EQ(world.levelStartTick, NOW - 10);
        EXPECT_EQ(world.score[0], c.score);
        EXPECT_EQ(world.lives[0], c.lives);
        // The rocks were laid out from the level's seed and brought up to our tick.
        static WorldState adopted;
        adopted = world;
        resetWorld();
        world.gameMode = MODE_PLAYING;
        world.rockGroupCount = c.groups;
        world.levelStartTick = NOW - 10;
        startLevel(c.groups, NOW - 10);
        for (Tick t = NOW - 10; t < NOW; ++t) stepRocks();
        for (int32_t i = 0; i < 4 * c.groups; ++i) {
            EXPECT_EQ(adopted.rocks[i].x, world.rocks[i].x) << i;
            EXPECT_EQ(adopted.rocks[i].size, world.rocks[i].size) << i;
        }
    }
}

// Level starts are ticks: a newer one is taken when it begins no further
// ahead of our clock than a packet's tick may be; an older one, or one far
// ahead (0xFFFFFFF0 would stay "newer" than every real level), is not.
TEST_F(PacketMerge, aLevelStartIsTakenOnlyInsideTheTickWindow) {
    struct Case {
        const char* what;
        uint32_t current, levelStart;
        bool taken;
    } cases[] = {
        {"just begun", LEVEL, NOW - 10, true},
        {"at the edge of the window", LEVEL, NOW + MAX_PACKET_TICKS_AHEAD, true},
        {"past the edge", LEVEL, NOW + MAX_PACKET_TICKS_AHEAD + 1, false},
        {"just below 2^32", LEVEL, 0xFFFFFFF0u, false},
        {"older than ours", LEVEL, LEVEL - 1, false},
        {"ours", LEVEL, LEVEL, false},
        {"newer past the wrap of the level start", 0xFFFFFF00u, NOW - 10, true},
    };
    for (const Case& c : cases) {
        prepare();
        world.levelStartTick = c.current;
        StatePacket p = peerPacket(NOW);
        p.groupCount = 4;
        p.levelStart = c.levelStart;
        for (int32_t i = 0; i < 16; ++i) p.rockCodes[i] = i == 0 ? 0 : 3;
        deliver(p);
        EXPECT_EQ(world.levelStartTick, c.taken ? c.levelStart : c.current) << c.what;
        EXPECT_EQ(world.rockGroupCount, c.taken ? 4u : 2u) << c.what;
        EXPECT_EQ(world.score[0], c.taken ? 0u : 4321u) << c.what;
        // A level not taken is not merged either: its slot 0 is no news of ours.
        if (!c.taken) {
            EXPECT_EQ(world.rocks[0].size, c.levelStart == c.current ? 0 : 4) << c.what;
        }
        EXPECT_EQ(world.score[1], 777u) << c.what;  // the ship and score are taken all the same
    }
}

// One forged level start just below 2^32 must not keep the real new games of
// the peer from being taken.
TEST_F(PacketMerge, aForgedLevelStartDoesNotHoldBackTheNextRealGame) {
    StatePacket forged = peerPacket(NOW - 1);
    forged.levelStart = 0xFFFFFFF0u;
    deliver(forged);
    for (Tick start : {NOW + 1, NOW + 200}) {
        setNow(start + 1);
        world.score[0] = 55;
        StatePacket p = peerPacket(start + 1);
        p.groupCount = 4;
        p.levelStart = start;
        for (int32_t i = 0; i < 16; ++i) p.rockCodes[i] = 3;
        deliver(p);
        EXPECT_EQ(world.levelStartTick, start);
        EXPECT_EQ(world.score[0], 0u);
        EXPECT_EQ(world.lives[0], 3u);
    }
}

}  // namespace

namespace {

NetAddress loopbackAddress(uint8_t last) { return ipv4Address(127, 0, 0, last); }
uint8_t buffer[RECEIVE_BUFFER_BYTES];  // what the link's reads are read into

// A port nobody holds on 127.0.0.1 right now: tests of several developers
// on one machine must not bind each other's ports.
uint16_t freePort() {
    const int32_t s = socketOpenUdp(loopbackAddress(1), 0, nullptr);
    const uint16_t port = boundPort(s);
    socketClose(s);
    return port;
}

TEST_F(PacketMerge, onlyTheOpponentsAddressAndPortAreHeard) {
    peerLink.active = false;
    int32_t opponent = socketOpenUdp(loopbackAddress(1), 0, nullptr);
    ASSERT_NE(opponent, SOCKET_NONE);
    const uint16_t opponentPort = boundPort(opponent), ownPort = freePort();
    int32_t otherPort = socketOpenUdp(loopbackAddress(1), 0, nullptr);
    int32_t otherAddress = socketOpenUdp(loopbackAddress(2), opponentPort, nullptr);
    ASSERT_NE(otherPort, SOCKET_NONE);
    ASSERT_NE(otherAddress, SOCKET_NONE);
    openPeerLink("127.0.0.1", ownPort, "127.0.0.1", opponentPort);
    ASSERT_TRUE(peerLink.active);
    ASSERT_NE(peerLink.socket, SOCKET_NONE);
    peerLink.lastAcceptedTick = 0;
    peerLink.packetsReceived = peerLink.bytesReceived = 0;

    StatePacket p = peerPacket(NOW);
    p.shownScore = 31337;
    uint8_t bytes[MAX_STATE_PACKET_BYTES];
    int32_t length = encodeStatePacket(p, bytes, sizeof bytes);
    socketSendTo(otherPort, bytes, length, loopbackAddress(1), ownPort);
    socketSendTo(otherAddress, bytes, length, loopbackAddress(1), ownPort);
    mergeWaitingStates();
    EXPECT_EQ(peerLink.packetsReceived, 0u);
    EXPECT_EQ(peerLink.bytesReceived, 0u);
    EXPECT_EQ(world.score[1], 0u);
    EXPECT_EQ(peerLink.lastAcceptedTick, 0u);

    socketSendTo(opponent, bytes, length, loopbackAddress(1), ownPort);
    mergeWaitingStates();
    EXPECT_EQ(peerLink.packetsReceived, 1u);
    EXPECT_EQ(peerLink.bytesReceived, static_cast<uint32_t>(length));
    EXPECT_EQ(world.score[1], 31337u);

    // What this copy sends goes to the opponent's port.
    peerLink.nextSendTime = 0;
    peerLink.sendBudget = 2592;
    sendState();
    uint8_t got[RECEIVE_BUFFER_BYTES];
    NetAddress from{};
    uint16_t fromPort = 0;
    int32_t n = socketReceiveFrom(opponent, got, sizeof got, &from, &fromPort);
    EXPECT_EQ(n, static_cast<int32_t>(peerLink.bytesSent));
    EXPECT_EQ(fromPort, ownPort);

    socketClose(opponent);
    socketClose(otherPort);
    socketClose(otherAddress);
    closePeerLink();
    EXPECT_FALSE(peerLink.active);
}

// The handshake hears every port of the opponent's address (a router may
// have given it another), and nobody from another address.
TEST_F(PacketMerge, theHandshakeHearsAnyPortOfTheOpponentsAddressOnly) {
    peerLink.active = false;
    int32_t opponent = socketOpenUdp(loopbackAddress(1), 0, nullptr);
    int32_t movedPort = socketOpenUdp(loopbackAddress(1), 0, nullptr);
    int32_t otherAddress = socketOpenUdp(loopbackAddress(2), 0, nullptr);
    ASSERT_NE(movedPort, SOCKET_NONE);
    ASSERT_NE(otherAddress, SOCKET_NONE);
    const uint16_t ownPort = freePort();
    openPeerLink("127.0.0.1", ownPort, "127.0.0.1", boundPort(opponent));
    const uint8_t hello[3] = {7, 8, 9};
    struct Case {
        int32_t from;
        int32_t result;  // the length, or PEER_STRANGER
        uint16_t port;
    } cases[] = {
        {opponent, 3, boundPort(opponent)},
        {movedPort, 3, boundPort(movedPort)},
        {otherAddress, PEER_STRANGER, 0},
    };
    for (const Case& c : cases) {
        socketSendTo(c.from, hello, sizeof hello, loopbackAddress(1), ownPort);
        uint16_t port = 0;
        int32_t got = PEER_NOTHING;
        for (int32_t tries = 0; tries < 1000 && got == PEER_NOTHING; tries++)
            got = receiveFromPeerAnyPort(buffer, sizeof buffer, &port);
        EXPECT_EQ(got, c.result) << c.port;
        EXPECT_EQ(got >= 0 ? port : 0, c.port);
    }
    // Between frames only the one port is heard.
    socketSendTo(movedPort, hello, sizeof hello, loopbackAddress(1), ownPort);
    int32_t got = PEER_NOTHING;
    for (int32_t tries = 0; tries < 1000 && got == PEER_NOTHING; tries++) got = receiveFromPeer(buffer, sizeof buffer);
    EXPECT_EQ(got, PEER_STRANGER);
    socketClose(opponent);
    socketClose(movedPort);
    socketClose(otherAddress);
    closePeerLink();
}

// Met by code the opponent is the server, whose late replies to the meeting
// (a repeated "peer" answer) must never pass for the game's datagrams, in the
// handshake or after it; outside a meeting the same bytes are the opponent's.
TEST_F(PacketMerge, theMeetingServersRepliesAreNotTheGamesWhenMetByCode) {
    peerLink.active = false;
    int32_t server = socketOpenUdp(loopbackAddress(1), 0, nullptr);
    ASSERT_NE(server, SOCKET_NONE);
    const uint16_t ownPort = freePort();
    openPeerLink("127.0.0.1", ownPort, "127.0.0.1", boundPort(server));
    MeetMessage told{};
    told.type = MEET_PEER;
    uint8_t reply[MEET_DATAGRAM_BYTES];
    encodeMeetMessage(told, reply);
    struct Case {
        int32_t meetRole;
        bool anyPort;
        int32_t result;
    } cases[] = {
        {MEET_ROLE_LEAD, false, PEER_STRANGER},
        {MEET_ROLE_FOLLOW, true, PEER_STRANGER},
        {MEET_ROLE_NONE, false, MEET_DATAGRAM_BYTES},
        {MEET_ROLE_NONE, true, MEET_DATAGRAM_BYTES},
    };
    for (const Case& c : cases) {
        peerLink.meetRole = c.meetRole;
        socketSendTo(server, reply, sizeof reply, loopbackAddress(1), ownPort);
        uint16_t port = 0;
        int32_t got = PEER_NOTHING;
        for (int32_t tries = 0; tries < 1000 && got == PEER_NOTHING; tries++)
            got = c.anyPort ? receiveFromPeerAnyPort(buffer, sizeof buffer, &port)
                            : receiveFromPeer(buffer, sizeof buffer);
        EXPECT_EQ(got, c.result) << c.meetRole << " " << c.anyPort;
    }
    peerLink.meetRole = MEET_ROLE_NONE;
    socketClose(server);
    closePeerLink();
}

// Adopting a level lays out the field and places our ship anew: a frame
// merges packets until one has done that, and what waits behind it is
// merged by the next frame, in order.
TEST_F(PacketMerge, aFrameAdoptsOneLevelAndLeavesTheRestForTheNext) {
    peerLink.active = false;
    int32_t opponent = socketOpenUdp(loopbackAddress(1), 0, nullptr);
    ASSERT_NE(opponent, SOCKET_NONE);
    const uint16_t ownPort = freePort();
    openPeerLink("127.0.0.1", ownPort, "127.0.0.1", boundPort(opponent));
    ASSERT_TRUE(peerLink.active);
    peerLink.lastAcceptedTick = NOW - 100;
    struct Sent {
        Tick tick, levelStart;
        uint32_t score;
    } sent[] = {{NOW - 5, LEVEL, 1}, {NOW - 4, NOW - 20, 2}, {NOW - 3, NOW - 20, 3}, {NOW - 2, NOW - 10, 4},
                {NOW - 1, NOW - 10, 5}};
    for (const Sent& d : sent) {
        StatePacket p = peerPacket(d.tick);
        p.levelStart = d.levelStart;
        p.shownScore = d.score;
        uint8_t bytes[MAX_STATE_PACKET_BYTES];
        socketSendTo(opponent, bytes, encodeStatePacket(p, bytes, sizeof bytes), loopbackAddress(1), ownPort);
    }
    struct Frame {
        Tick levelStart;
        uint32_t score, taken;
    } frames[] = {{NOW - 20, 2, 2}, {NOW - 10, 4, 4}, {NOW - 10, 5, 5}};
    for (const Frame& f : frames) {
        // The datagrams are on loopback; a frame that finds none yet waits a little.
        for (int32_t tries = 0; tries < 1000 && peerLink.packetsReceived < f.taken; tries++) {
            mergeWaitingStates();
            if (peerLink.packetsReceived < f.taken) socketWait(peerLink.socket, 1);
        }
        EXPECT_EQ(world.levelStartTick, f.levelStart) << f.score;
        EXPECT_EQ(world.score[1], f.score);
        EXPECT_EQ(peerLink.packetsReceived, f.taken);
    }
    socketClose(opponent);
    closePeerLink();
}

TEST_F(PacketMerge, portsAboveSixteenBitsUseTheirLowBitsOnTheWire) {
    peerLink.active = false;
    int32_t opponent = socketOpenUdp(loopbackAddress(1), 0, nullptr);
    ASSERT_NE(opponent, SOCKET_NONE);
    const int32_t opponentPort = boundPort(opponent), ownPort = freePort();
    openPeerLink("127.0.0.1", 65536 + ownPort, "127.0.0.1", 65536 + opponentPort);
    EXPECT_EQ(peerLink.ownPort, 65536 + ownPort);  // the leader choice sees the full value
    peerLink.lastAcceptedTick = 0;
    peerLink.packetsReceived = 0;
    uint8_t bytes[MAX_STATE_PACKET_BYTES];
    int32_t length = encodeStatePacket(peerPacket(NOW), bytes, sizeof bytes);
    socketSendTo(opponent, bytes, length, loopbackAddress(1), static_cast<uint16_t>(ownPort));
    mergeWaitingStates();
    EXPECT_EQ(peerLink.packetsReceived, 1u);
    socketClose(opponent);
    closePeerLink();
}

}  // namespace

// Packets that name a moment ahead of ours: the pieces are moved back by the
// ticks between, so that our own coming ticks bring them where the peer's are.
TEST_F(PacketMerge, piecesFromAPacketAheadOfUsStandWhereThePeersWillAfterOurTicks) {
    for (uint32_t ahead : {1u, 2u, 5u}) {
        prepare();
        StatePacket p = peerPacket(NOW + ahead);
        p.rockCodes[0] = p.rockCodes[1] = 2;  // the peer split slot 0
        p.rockX[0] = 4090;  // folds across the edge on the way
        p.rockZ[0] = -300;
        p.rockX[1] = -4000;
        p.rockZ[1] = 700;
        deliver(p);
        for (tickCount = NOW; tickCount < NOW + ahead; ++tickCount) stepRocks();
        for (int32_t i = 0; i < 2; ++i) {
            EXPECT_EQ(world.rocks[i].size, 2) << ahead;
            EXPECT_EQ(world.rocks[i].x, p.rockX[i]) << "slot " << i << ", " << ahead << " ticks ahead";
            EXPECT_EQ(world.rocks[i].z, p.rockZ[i]) << "slot " << i << ", " << ahead << " ticks ahead";
        }
    }
}

TEST_F(PacketMerge, aLevelBegunAheadOfUsIsLaidOutWhereThePeersStandsAfterOurTicks) {
    // The peer cleared its field in tick NOW: its next level begins at NOW + 1.
    static WorldState peer;
    startLevel(3, NOW + 1);
    peer = world;
    prepare();
    StatePacket p = peerPacket(NOW + 1);
    p.groupCount = 3;
    p.levelStart = NOW + 1;
    for (int32_t i = 0; i < 12; ++i) p.rockCodes[i] = 3;
    deliver(p);
    stepRocks();  // our tick NOW
    for (int32_t i = 0; i < 12; i += 4) {
        EXPECT_EQ(world.rocks[i].x, peer.rocks[i].x) << i;
        EXPECT_EQ(world.rocks[i].z, peer.rocks[i].z) << i;
    }
}

// Both copies broke slot 0 before hearing of the other's break: equal sizes
// at different places. The clock follower takes the leader's pieces; the
// leader keeps its own, as it would with a peer that never does this. The
// role is the port rule's until the handshake settles it, then the settled one.
TEST_F(PacketMerge, onConcurrentBreaksTheFollowerTakesTheLeadersPieces) {
    struct Case {
        int32_t ownPort, opponentPort;
        bool settled, settledLeads;
        bool taken;
    } cases[] = {
        {2000, 2001, false, false, true},
        {2001, 2000, false, false, false},
        {2000, 2001, true, true, false},
        {2001, 2000, true, false, true},
    };
    for (const Case& c : cases) {
        prepare();
        peerLink.ownPort = c.ownPort;
        peerLink.opponentPort = c.opponentPort;
        handshake.settled = c.settled;
        handshake.leads = c.settledLeads;
        world.rocks[0] = Rock{10, 20, 2};
        world.rocks[1] = Rock{30, 40, 2};
        StatePacket p = peerPacket(NOW - 2);
        p.rockCodes[0] = p.rockCodes[1] = 2;
        p.rockX[0] = 500;
        p.rockZ[0] = 600;
        p.rockX[1] = -500;
        p.rockZ[1] = -600;
        deliver(p);
        for (int32_t i = 0; i < 2; ++i) {
            int32_t x = c.taken ? p.rockX[i] + 2 * rockVelocityX(i) : (i == 0 ? 10 : 30);
            EXPECT_EQ(world.rocks[i].x, x) << "slot " << i << ", own port " << c.ownPort;
            EXPECT_EQ(world.rocks[i].size, 2);
        }
    }
}

TEST_F(PacketMerge, outsidePlayThePacketCarriesTheControlsTheShipLastFlewWith) {
    world.gameMode = MODE_TITLE;
    world.ships[0].controls = THRUST | TURN_LEFT;
    stepShip(0);
    world.ships[0].controls = 0;  // as the next frame does before it runs its ticks
    StatePacket p;
    buildStatePacket(&p);
    EXPECT_EQ(p.controls, THRUST | TURN_LEFT);
}

// One forged datagram with a tick far ahead (anyone on the path can forge
// the opponent's address) must not become the last accepted tick, or every
// real packet after it would be dropped.
TEST_F(PacketMerge, aTickFarAheadOfOurClockIsDroppedAndRealPacketsGoOnBeingApplied) {
    for (uint32_t forged : {0xFFFFFFFFu, NOW + 100000u, NOW + MAX_PACKET_TICKS_AHEAD + 2}) {
        prepare();
        StatePacket f = peerPacket(forged);
        f.shownScore = 1;
        deliver(f);
        EXPECT_EQ(world.score[1], 0u) << forged;
        for (Tick t = NOW - 2; t <= NOW + 2; ++t) {
            StatePacket p = peerPacket(t);
            p.shownScore = t;
            deliver(p);
            EXPECT_EQ(world.score[1], t) << "after a forged tick " << forged;
        }
        EXPECT_EQ(peerLink.lastAcceptedTick, NOW + 2);
    }
}

TEST_F(PacketMerge, ticksCompareAsWrappingCounters) {
    peerLink.lastAcceptedTick = 0xFFFFFFF0u;
    StatePacket p = peerPacket(0xFFFFFFF8u);
    tickCount = 0xFFFFFFFAu;
    clockOffset = clockOffset + static_cast<uint32_t>((0xFFFFFFFAull - NOW) * 1000 / TICKS_PER_SECOND);
    deliver(p);
    EXPECT_EQ(peerLink.lastAcceptedTick, 0xFFFFFFF8u);
    StatePacket q = peerPacket(3);  // past the wrap: newer
    q.shownScore = 3;
    deliver(q);
    EXPECT_EQ(world.score[1], 3u);
    StatePacket r = peerPacket(0xFFFFFFF9u);  // before it: older
    r.shownScore = 9;
    deliver(r);
    EXPECT_EQ(world.score[1], 3u);
}

// The replay runs at most MAX_REPLAY_TICKS; an older packet is stale and its
// ship is taken where the packet has it.
TEST_F(PacketMerge, aPacketOlderThanTheReplayBoundIsTakenAsSent) {
    StatePacket p = peerPacket(NOW - MAX_REPLAY_TICKS - 1);
    p.controls = THRUST;
    deliver(p);
    EXPECT_EQ(world.ships[1].x, 10.0f);
    EXPECT_EQ(world.ships[1].z, -2.0f);
    EXPECT_EQ(world.ships[1].vx, 2.0f);
    prepare();
    deliver(peerPacket(NOW - MAX_REPLAY_TICKS));
    EXPECT_NE(world.ships[1].x, 10.0f);  // replayed
}

