// State packet layout: encoding, decoding, sizes, quantisation and the checks on received bytes.
#include <gtest/gtest.h>

#include <cstring>

#include "net/packets.h"

namespace {

// A packet with the given live bullet slots and rock codes (by slot); listed
// rocks get distinct positions.
StatePacket makePacket(uint8_t bulletMask, uint8_t groups, const uint8_t* codes) {
    StatePacket p{};
    p.tick = 0x01020304;
    p.groupCount = groups;
    p.levelStart = 0xA0B0C0D0;
    p.livesAndMode = 0x83;
    p.shownScore = 123456;
    p.shipX = -32768;
    p.shipZ = 32767;
    p.shipVx = -1920;
    p.shipVz = 5;
    p.heading = 0xBEEF;
    p.controls = 0x21;
    p.bulletMask = bulletMask;
    // Live slots get values that depend on the slot, so a bullet written to the wrong place shows:
    // slot 1 has x = -300, slot 7 has x = 300. Dead slots keep the zeros of the initialiser.
    for (int32_t n = 0; n < BULLETS_PER_PLAYER; ++n) {
        if ((bulletMask >> n & 1) == 0) continue;
        p.bullets[n] = PacketBullet{static_cast<int16_t>(100 * n - 400), static_cast<int16_t>(-7 * n),
                                    static_cast<int16_t>(n), static_cast<int16_t>(-n)};
    }
    // Four slots to a group. Without a code table every rock is large (code 3), which has no
    // position on the wire.
    for (int32_t i = 0; i < 4 * groups; ++i) {
        p.rockCodes[i] = codes != nullptr ? codes[i] : 3;
        // Both formulas stay inside int16_t up to the last possible slot, 123, where x is 3407 and
        // z is 2496.
        if (isListedRockCode(p.rockCodes[i])) {
            p.rockX[i] = static_cast<int16_t>(-4096 + 61 * i);
            p.rockZ[i] = static_cast<int16_t>(4095 - 13 * i);
        }
    }
    return p;
}

// Compares what the wire carries. Pass the packet that was encoded as a: its mask, group count and
// codes choose the entries compared, so dead bullets and unlisted rocks are passed over.
void expectSamePacket(const StatePacket& a, const StatePacket& b) {
    EXPECT_EQ(a.tick, b.tick);
    EXPECT_EQ(a.groupCount, b.groupCount);
    EXPECT_EQ(a.levelStart, b.levelStart);
    EXPECT_EQ(a.livesAndMode, b.livesAndMode);
    EXPECT_EQ(a.shownScore, b.shownScore);
    EXPECT_EQ(a.shipX, b.shipX);
    EXPECT_EQ(a.shipZ, b.shipZ);
    EXPECT_EQ(a.shipVx, b.shipVx);
    EXPECT_EQ(a.shipVz, b.shipVz);
    EXPECT_EQ(a.heading, b.heading);
    EXPECT_EQ(a.controls, b.controls);
    EXPECT_EQ(a.bulletMask, b.bulletMask);
    for (int32_t n = 0; n < BULLETS_PER_PLAYER; ++n) {
        if ((a.bulletMask >> n & 1) == 0) continue;
        EXPECT_EQ(a.bullets[n].x, b.bullets[n].x) << n;
        EXPECT_EQ(a.bullets[n].z, b.bullets[n].z) << n;
        EXPECT_EQ(a.bullets[n].vx, b.bullets[n].vx) << n;
        EXPECT_EQ(a.bullets[n].vz, b.bullets[n].vz) << n;
    }
    for (int32_t i = 0; i < 4 * a.groupCount; ++i) {
        EXPECT_EQ(a.rockCodes[i], b.rockCodes[i]) << i;
        if (!isListedRockCode(a.rockCodes[i])) continue;
        EXPECT_EQ(a.rockX[i], b.rockX[i]) << i;
        EXPECT_EQ(a.rockZ[i], b.rockZ[i]) << i;
    }
}

TEST(StatePacketLayout, headerFieldsSitAtTheirOffsetsLeastSignificantByteFirst) {
    StatePacket p = makePacket(0, 0, nullptr);
    uint8_t bytes[MAX_STATE_PACKET_BYTES];
    ASSERT_EQ(encodeStatePacket(p, bytes, sizeof bytes), 28);
    // In order: tag (2 bytes), tick (4), group count (1), level start (4), lives and mode (1),
    // score (4), ship place and speed (2 each), heading (2), controls (1), bullet mask (1). The
    // score 123456 is 0x0001E240, hence 40 E2 01 00; the speed -1920 is 0xF880, hence 80 F8.
    const uint8_t expected[28] = {0xCE, 0x01, 0x04, 0x03, 0x02, 0x01, 0x00, 0xD0, 0xC0, 0xB0,
                                  0xA0, 0x83, 0x40, 0xE2, 0x01, 0x00, 0x00, 0x80, 0xFF, 0x7F,
                                  0x80, 0xF8, 0x05, 0x00, 0xEF, 0xBE, 0x21, 0x00};
    EXPECT_EQ(std::memcmp(bytes, expected, sizeof expected), 0);
}

TEST(StatePacketLayout, bulletsCodesAndPositionsFollowTheHeaderInSlotOrder) {
    // Slots 0..7 of two groups: medium in 1, small in 6, large in 0 and 4, a placeholder in 2.
    const uint8_t codes[8] = {3, 2, 3, 0, 3, 0, 1, 0};
    // Mask 0x82 sets bits 1 and 7. The length is then the header, two bullets of 8 bytes, one code
    // byte per group and 4 bytes for each of the two listed rocks: 54.
    StatePacket p = makePacket(0x82, 2, codes);
    uint8_t bytes[MAX_STATE_PACKET_BYTES];
    ASSERT_EQ(encodeStatePacket(p, bytes, sizeof bytes), 28 + 16 + 2 + 8);
    // Bullet slot 1 first, then slot 7.
    EXPECT_EQ(bytes[28], static_cast<uint8_t>(-300));
    // Only the low byte of x is compared, which is enough to tell the two bullets apart: -300
    // gives 0xD4 and 300 gives 0x2C.
    EXPECT_EQ(bytes[36], static_cast<uint8_t>(300));
    // Slot i's code in byte i / 4 at bits 2 (i mod 4).
    EXPECT_EQ(bytes[44], 3 | 2 << 2 | 3 << 4 | 0 << 6);
    // Slots 4 to 7 hold 3, 0, 1, 0, so the byte is 3 + 16 = 19.
    EXPECT_EQ(bytes[45], 3 | 0 << 2 | 1 << 4 | 0 << 6);
    // Slot 1's position, then slot 6's.
    EXPECT_EQ(bytes[46] | bytes[47] << 8, static_cast<uint16_t>(-4096 + 61));
    // A position is x then z, 2 bytes each, so the next listed rock starts 4 bytes on; the slots
    // between take no room here. Slot 6 has x = -3730, read back unsigned as 61806.
    EXPECT_EQ(bytes[50] | bytes[51] << 8, static_cast<uint16_t>(-4096 + 61 * 6));
}

TEST(StatePacketLayout, lengthIsHeaderPlusBulletsGroupsAndListedRocks) {
    // 31 groups of 4 slots, each rock listed. With all eight bullets that makes 28 + 64 + 31 + 124
    // * 4 = 619 bytes.
    const uint8_t allSmall[124] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                   1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                   1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                   1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                   1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                   1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    // The two medium rocks cost 4 bytes each; the empty slot and the large rock cost no more than
    // their two bits.
    const uint8_t mixed[4] = {2, 2, 0, 3};
    struct Case {
        uint8_t mask, groups;
        const uint8_t* codes;
        int32_t length;
    } cases[] = {
        {0x00, 0, nullptr, 28},           // nothing at all
        {0x00, 4, nullptr, 28 + 4},       // a fresh level: large rocks only
        {0x01, 4, nullptr, 28 + 8 + 4},   // the pacing example's 40 bytes
        {0xFF, 1, mixed, 28 + 64 + 1 + 8},
        {0xFF, 31, allSmall, 619},        // the largest packet there is
    };
    for (const Case& c : cases) {
        StatePacket p = makePacket(c.mask, c.groups, c.codes);
        uint8_t bytes[MAX_STATE_PACKET_BYTES];
        EXPECT_EQ(statePacketLength(p), c.length);
        EXPECT_EQ(encodeStatePacket(p, bytes, sizeof bytes), c.length);
        StatePacket back{};
        // Decoding gets exactly the bytes written. A failed decode ends the test, as comparing the
        // fields after it would say nothing.
        ASSERT_TRUE(decodeStatePacket(bytes, c.length, &back)) << c.length;
        expectSamePacket(p, back);
    }
    EXPECT_EQ(MAX_STATE_PACKET_BYTES, 619);
}

TEST(StatePacketLayout, encodeRefusesABufferTooSmall) {
    StatePacket p = makePacket(0xFF, 2, nullptr);
    uint8_t bytes[MAX_STATE_PACKET_BYTES];
    // The packet needs 28 + 64 + 2 = 94 bytes and is offered 93. The array itself is larger, so it
    // is the size argument that decides; a refusal returns 0.
    EXPECT_EQ(encodeStatePacket(p, bytes, statePacketLength(p) - 1), 0);
}

TEST(StatePacketQuantisation, truncatesTowardZeroAndWrapsWithTheField) {
    struct Case {
        float value, scale;
        int16_t wire;
    } cases[] = {
        {1.99f, 8.0f, 15},        // 15.92 truncated
        {-1.99f, 8.0f, -15},      // toward zero, not down
        {-4096.0f, 8.0f, -32768},
        {4095.875f, 8.0f, 32767},
        {4096.0f, 8.0f, -32768},  // one field further is the same place
        {8192.5f, 8.0f, 4},       // an unfolded shot position wraps onto the field
        {-0.99f, 32.0f, -31},
        {59.7f, 32.0f, 1910},
        {1e30f, 8.0f, 0},         // out of any range: no undefined conversion
    };
    // Wrapping by the numbers: 4096 * 8 = 32768 is one past the largest int16_t and becomes
    // -32768; 8192.5 * 8 = 65540 loses 65536 and becomes 4.
    for (const Case& c : cases) EXPECT_EQ(quantise(c.value, c.scale), c.wire) << c.value;
    // There and back loses less than one step, always toward zero: -98.4 becomes -98, or -12.25,
    // and 9.6 becomes 9, or 9/32. Both results are exact in binary, so plain equality holds.
    EXPECT_EQ(static_cast<float>(quantise(-12.3f, POSITION_SCALE)) * POSITION_STEP, -12.25f);
    EXPECT_EQ(static_cast<float>(quantise(0.3f, VELOCITY_SCALE)) * VELOCITY_STEP, 0.28125f);
}

TEST(StatePacketRockCodes, sizesMapToTwoBitCodesAndBack) {
    const int32_t sizes[] = {0, 1, 2, 3, 4, 5};
    // Sizes 3 and 5 have no code of their own and map to 0, like an empty slot. Size 4, the large
    // rock, takes code 3, so code and size differ there.
    const uint8_t codes[] = {0, 1, 2, 0, 3, 0};
    for (int32_t k = 0; k < 6; ++k) EXPECT_EQ(rockCode(sizes[k]), codes[k]) << sizes[k];
    const int32_t back[] = {0, 1, 2, 4};
    for (uint8_t c = 0; c < 4; ++c) EXPECT_EQ(rockCodeSize(c), back[c]);
}

TEST(StatePacketChecks, lengthTagAndGroupCountDecideWhatIsRead) {
    StatePacket p = makePacket(0, 0, nullptr);
    uint8_t bytes[64];
    encodeStatePacket(p, bytes, sizeof bytes);
    StatePacket out{};
    EXPECT_EQ(checkStatePacket(bytes, 25, &out), STATE_PACKET_TOO_SHORT);
    // 26 bytes pass the length test; the header still needs 28.
    EXPECT_EQ(checkStatePacket(bytes, 26, &out), STATE_PACKET_TRUNCATED);
    EXPECT_EQ(checkStatePacket(bytes, 28, &out), STATE_PACKET_OK);
    // A null pointer is refused whatever length is claimed.
    EXPECT_EQ(checkStatePacket(nullptr, 28, &out), STATE_PACKET_TOO_SHORT);
    bytes[1] = 0x02;
    EXPECT_EQ(checkStatePacket(bytes, 28, &out), STATE_PACKET_BAD_TAG);
    bytes[1] = 0x01;
    bytes[6] = 32;
    // Long enough for 32 groups with all 128 rocks listed (32 code bytes, 512 of positions), so
    // the length cannot be the reason for the refusal, only a count above 31.
    uint8_t padded[28 + 32 + 512] = {};
    std::memcpy(padded, bytes, 28);
    EXPECT_EQ(checkStatePacket(padded, sizeof padded, &out), STATE_PACKET_TOO_MANY_GROUPS);
}

TEST(StatePacketChecks, everyCutOfAFullPacketIsRefused) {
    const uint8_t codes[12] = {2, 2, 0, 0, 1, 2, 1, 1, 3, 0, 0, 0};
    StatePacket p = makePacket(0x55, 3, codes);
    uint8_t bytes[MAX_STATE_PACKET_BYTES];
    int32_t length = encodeStatePacket(p, bytes, sizeof bytes);
    ASSERT_EQ(length, 28 + 32 + 3 + 6 * 4);
    StatePacket out{};
    // Below 26 the answer would be STATE_PACKET_TOO_SHORT. The cuts from 26 to 86 fall in the
    // header, the bullets (from 28), the codes (from 60) and the positions (from 63).
    for (int32_t cut = 26; cut < length; ++cut) {
        EXPECT_EQ(checkStatePacket(bytes, cut, &out), STATE_PACKET_TRUNCATED) << cut;
    }
    EXPECT_EQ(checkStatePacket(bytes, length, &out), STATE_PACKET_OK);
}

}  // namespace

namespace {

// The state handed up from a packet is in the simulation's units: field
// units for places and speeds, rock sizes for codes, a place only for the
// medium and small rocks, nothing beyond the packet's groups.
TEST(PeerStateDecoding, unitsAreTheSimulationsAndOnlyDescribedSlotsHoldRocks) {
    const uint8_t codes[8] = {0, 1, 2, 3, 2, 1, 0, 3};
    StatePacket p = makePacket(0x41, 2, codes);
    p.rockCodes[8] = 2;  // beyond the two groups: not described
    p.rockX[8] = 99;
    PeerState s{};
    decodePeerState(p, &s);
    EXPECT_EQ(s.tick, p.tick);
    EXPECT_EQ(s.levelStart, p.levelStart);
    EXPECT_EQ(s.groupCount, 2u);
    // The byte comes up whole, its top bit included.
    EXPECT_EQ(s.lives, 0x83u);
    EXPECT_EQ(s.shownScore, 123456u);
    // Places are eighths and speeds are 1/32 of a field unit: -32768 / 8 = -4096, -1920 / 32 =
    // -60.
    EXPECT_EQ(s.shipX, -4096.0f);
    EXPECT_EQ(s.shipZ, 4095.875f);
    EXPECT_EQ(s.shipVx, -60.0f);
    EXPECT_EQ(s.shipVz, 0.15625f);
    EXPECT_EQ(s.heading, 0xBEEF);
    EXPECT_EQ(s.controls, 0x21);
    struct Shot {
        int32_t slot;
        bool alive;
        float x, z, vx, vz;
    } shots[] = {{0, true, -50.0f, 0.0f, 0.0f, 0.0f}, {6, true, 25.0f, -5.25f, 0.1875f, -0.1875f},
                 {1, false, 0.0f, 0.0f, 0.0f, 0.0f}};
    // Mask 0x41 makes slots 0 and 6 live. Slot 6 was packed as x = 200, z = -42, speed 6 and -6.
    // Slot 1 is dead and must read as zeros.
    for (const Shot& shot : shots) {
        const PeerBullet& b = s.bullets[shot.slot];
        EXPECT_EQ(b.alive, shot.alive) << shot.slot;
        EXPECT_EQ(b.x, shot.x) << shot.slot;
        EXPECT_EQ(b.z, shot.z) << shot.slot;
        EXPECT_EQ(b.vx, shot.vx) << shot.slot;
        EXPECT_EQ(b.vz, shot.vz) << shot.slot;
    }
    // Code 3 comes up as size 4. Slot 8 lies past the two groups, so its code 2 must not appear.
    const int32_t sizes[9] = {0, 1, 2, 4, 2, 1, 0, 4, 0};
    for (int32_t i = 0; i < 9; ++i) {
        bool placed = sizes[i] == 1 || sizes[i] == 2;
        EXPECT_EQ(s.rockSize[i], sizes[i]) << i;
        EXPECT_EQ(peerRockPlaced(s.rockSize[i]), placed) << i;
        // Unlike the ship's place, a rock's is in whole field units on the wire and is not scaled:
        // slot 1 is at x = -4035 in both forms.
        EXPECT_EQ(s.rockX[i], placed ? -4096 + 61 * i : 0) << i;
        EXPECT_EQ(s.rockZ[i], placed ? 4095 - 13 * i : 0) << i;
    }
}

}  // namespace
