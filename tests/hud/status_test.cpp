// The status line: single and network texts, the diagnostics lines, the credit chord.
#include "hud/status.h"

#include <gtest/gtest.h>

#include "content/objects.h"
#include "hud_support.h"
#include "net/packets.h"
#include "net/meet_link.h"
#include "net/peer.h"
#include "platform/headless/headless.h"
#include "platform/keys.h"
#include "platform/window.h"
#include "shell/clock.h"
#include "core/settings.h"
#include "core/world.h"

using namespace hudtest;

namespace {

// Puts the status line's inputs into a known state, has the line chosen again, and checks which
// text was picked and what its digit fields hold. Most tests run on the fixture, which saves the
// shared world, link and bullet count, sets up quiet single play, and restores them afterwards. A
// test sets globals, holds keys on the headless backend, calls the update, then compares the
// address in statusText or reads digits back out of the glyphs. Counters, clock and keys must be
// set before the update, because the checks read what that call left behind.
class StatusLine : public ::testing::Test {
protected:
    void SetUp() override {
        // The copies come before resetWorld and the link changes; taken later, they would hand the
        // test's own state on to the next test.
        savedWorld = world;
        savedLink = peerLink;
        savedBullets = liveBulletCount;
        resetWorld();
        peerLink.active = false;
        // Without a meet role the F2 line is 53 glyphs long; a link met by code adds two more.
        peerLink.meetRole = MEET_ROLE_NONE;
        peerLink.packetsSent = peerLink.bytesSent = peerLink.packetsReceived = peerLink.bytesReceived = 0;
        peerLink.minimumRoundTrip = 2147483647u;  // not measured in single play
        // A function-local static is initialised once, so the tests share one window instead of
        // opening one each.
        static bool windowOpen = windowCreate(512, 384, nullptr);  // keys are read only with a window
        (void)windowOpen;
        headlessReleaseAllKeys();
    }
    void TearDown() override {
        headlessReleaseAllKeys();
        world = savedWorld;
        peerLink = savedLink;
        liveBulletCount = savedBullets;
    }
    // Adds to the keys already held and releases none, so a chord can be built up over several
    // calls.
    static void hold(std::initializer_list<int32_t> keys) {
        for (int32_t k : keys) headlessSetKey(k, true);
    }
    WorldState savedWorld{};
    PeerLink savedLink{};
    int32_t savedBullets = 0;
};

// The digits of a field of the current line, read back as a number.
uint32_t fieldValue(int32_t start, int32_t digits) {
    uint32_t v = 0;
    for (int32_t k = 0; k < digits; k++) {
        // Looks the glyph up among the ten digit glyphs. If none matches, d ends at 10 and the
        // check below reports the position.
        int32_t d = 0;
        while (d < 10 && DIGIT_GLYPHS[d] != statusText[start + k]) d++;
        EXPECT_LT(d, 10) << "not a digit at " << start + k;
        // Most significant digit first: the glyphs 0, 1, 6 give 0, then 1, then 16. Eight digits,
        // the widest field read here, fit in 32 bits.
        v = v * 10 + static_cast<uint32_t>(d);
    }
    return v;
}

// For texts held in different arrays, where comparing addresses would fail. The lengths must match
// first, so a text that merely begins like the other is not equal. memcmp counts bytes, so this
// relies on a glyph being one byte.
bool sameText(const SegmentGlyph* a, const SegmentGlyph* b) {
    int32_t n = textLength(a);
    return n == textLength(b) && std::memcmp(a, b, static_cast<size_t>(n)) == 0;
}

TEST_F(StatusLine, PlainLinesTellSingleFromNetworkPlay) {
    EXPECT_EQ(textLength(DEFAULT_STATUS), 3);
    updateStatusLine();
    // Compares addresses, not glyphs: statusText must point at the constant itself.
    EXPECT_EQ(statusText, STATUS_SINGLE);
    EXPECT_EQ(textLength(STATUS_SINGLE), 4);
    peerLink.active = true;
    updateStatusLine();
    EXPECT_EQ(statusText, STATUS_WAITING);
    EXPECT_EQ(textLength(STATUS_WAITING), 15);
    // One counted packet is enough to turn waiting into receiving.
    peerLink.packetsReceived = 1;
    updateStatusLine();
    EXPECT_EQ(statusText, STATUS_RECEIVING);
    EXPECT_EQ(textLength(STATUS_RECEIVING), 14);
}

// PAUSED while paused; a notice of the player's keys for its moment, then
// the play status again; the diagnostics keys go before both.
TEST_F(StatusLine, PauseAndNoticesComeBetweenDiagnosticsAndPlayStatus) {
    const SegmentGlyph SOUND_4[] = {0x37, 0x7D, 0x79, 0x7C, 0x7D, GLYPH_BLANK, DIGIT_GLYPHS[4], 0};
    const SegmentGlyph SOUND_OFF[] = {0x37, 0x7D, 0x79, 0x7C, 0x7D, GLYPH_BLANK, 0x7D, 0x2E, 0x2E, 0};
    const SegmentGlyph SOFT_FLASH[] = {0x37, 0x7D, 0x2E, 0x84, GLYPH_BLANK, 0x2E, 0x29, 0x7E, 0x37, 0x7A, 0};
    struct Case {
        bool paused;
        PlayerNotice notice;
        int32_t noticeMsLeft;
        Settings settings;
        bool f1;
        const SegmentGlyph* expected;  // null: the F1 line
    };
    // Rows 1 to 3 put the pause above a running notice and F1 above the pause. In the volume rows
    // the first setting gives the number shown, and a 1 in the second replaces it with the off
    // text. The last two rows let an expired notice fall back to the play status and put F1 above
    // a running notice.
    const Case cases[] = {
        {true, NOTICE_NONE, 0, DEFAULT_SETTINGS, false, STATUS_PAUSED},
        {true, NOTICE_VOLUME, 1000, DEFAULT_SETTINGS, false, STATUS_PAUSED},
        {true, NOTICE_NONE, 0, DEFAULT_SETTINGS, true, nullptr},
        {false, NOTICE_VOLUME, 1000, {4, 0, 0, 0}, false, SOUND_4},
        {false, NOTICE_VOLUME, 1000, {4, 1, 0, 0}, false, SOUND_OFF},
        {false, NOTICE_FLASHES, 1000, {8, 0, 0, 1}, false, SOFT_FLASH},
        {false, NOTICE_NO_PAUSE, 1000, DEFAULT_SETTINGS, false, STATUS_NO_PAUSE},
        {false, NOTICE_VOLUME, 0, {4, 0, 0, 0}, false, STATUS_SINGLE},
        {false, NOTICE_VOLUME, 1000, {4, 0, 0, 0}, true, nullptr},
    };
    for (const Case& c : cases) {
        // Otherwise the F1 held for the third row would still be down in the fourth.
        headlessReleaseAllKeys();
        if (c.f1) hold({KEY_CODE_F1});
        gamePaused = c.paused;
        playerNotice = c.notice;
        // With 0 left the end equals the clock's present reading, which already counts as over.
        playerNoticeEnd = localTime() + static_cast<uint32_t>(c.noticeMsLeft);
        settings = c.settings;
        updateStatusLine();
        if (c.expected == nullptr) {
            EXPECT_EQ(statusText, diagnosticsLine);
            EXPECT_EQ(textLength(statusText), 42);
        } else {
            EXPECT_TRUE(sameText(statusText, c.expected)) << c.paused << " " << c.notice << " " << c.noticeMsLeft;
        }
    }
    // SetUp and TearDown do not cover these three, so the test puts them back itself.
    gamePaused = false;
    playerNotice = NOTICE_NONE;
    settings = DEFAULT_SETTINGS;
}

TEST_F(StatusLine, FirstFunctionKeyWinsAndFieldsShowTheirLowestDigits) {
    world.rockGroupCount = 16;
    // Nine digits in a field of eight: the leading 1 is dropped and 23456789 shows. Likewise 1234
    // rocks show as 234.
    world.levelStartTick = 123456789;
    world.liveRockCount = 1234;
    liveBulletCount = 16;
    // F2 is pressed before F1, so a line that followed the order of pressing would fail.
    hold({KEY_CODE_F2, KEY_CODE_F1});
    updateStatusLine();
    ASSERT_EQ(statusText, diagnosticsLine);
    // Stops the test on a wrong length, since the reads below index up to glyph 41.
    ASSERT_EQ(textLength(statusText), 42);
    // Fields: rate 3, groups 3, level start 8, rocks 3, shots 2, ticks due 8, round trip 8.
    EXPECT_EQ(fieldValue(0, 3), frameRateEstimate % 1000);
    EXPECT_EQ(fieldValue(4, 3), 16u);
    EXPECT_EQ(fieldValue(8, 8), 23456789u);
    EXPECT_EQ(fieldValue(17, 3), 234u);
    EXPECT_EQ(fieldValue(21, 2), 16u);
    EXPECT_EQ(fieldValue(24, 8), ticksDue % 100000000u);
    // The fixture's 2147483647 cut to its lowest eight digits.
    EXPECT_EQ(fieldValue(33, 8), 47483647u);
    // One blank follows each field, the last included: 33 + 8 = 41, hence 42 glyphs.
    for (int32_t blank : {3, 7, 16, 20, 23, 32, 41}) EXPECT_EQ(statusText[blank], GLYPH_BLANK) << blank;
}

TEST_F(StatusLine, TrafficLineCountsPacketsAndBytes) {
    peerLink.packetsSent = 12345678;  // eight digits: only seven show
    peerLink.bytesSent = 999;
    peerLink.packetsReceived = 0;
    peerLink.bytesReceived = 31;
    hold({KEY_CODE_F2, KEY_CODE_F3});
    updateStatusLine();
    ASSERT_EQ(textLength(statusText), 53);
    EXPECT_EQ(fieldValue(0, 7), 2345678u);
    // Fields start 8 apart: seven digits and a blank.
    EXPECT_EQ(fieldValue(16, 7), 999u);
    EXPECT_EQ(fieldValue(24, 7), 0u);
    EXPECT_EQ(fieldValue(32, 7), 0u);  // no packets received: no rate
    EXPECT_EQ(fieldValue(40, 7), 31u);
}

// The rate fields are packets per second of local time since start-up,
// truncated: counts set from the clock's own reading show known rates.
TEST_F(StatusLine, TrafficLineRatesArePacketsPerSecondOfLocalTime) {
    // The expected rates need a clock that is even and at least 2000. At an odd reading ms / 2
    // loses half a packet and the rate comes out as 499.
    if (localTime() < 2000) headlessAdvanceClock(2000);
    if (localTime() % 2 != 0) headlessAdvanceClock(1);
    const uint32_t ms = localTime();
    struct Case {
        uint32_t sent, received;
        uint32_t sentRate, receivedRate;
    } cases[] = {
        {3 * ms, ms / 2, 3000, 500},
        {ms - 1, 2 * ms + 1, 999, 2000},  // truncated, not rounded
    };
    hold({KEY_CODE_F2});
    for (const Case& c : cases) {
        peerLink.packetsSent = c.sent;
        peerLink.packetsReceived = c.received;
        updateStatusLine();
        // The expected rates hold only at the reading they were computed from.
        ASSERT_EQ(localTime(), ms);
        EXPECT_EQ(fieldValue(8, 7), c.sentRate) << c.sent;
        EXPECT_EQ(fieldValue(32, 7), c.receivedRate) << c.received;
    }
}

TEST_F(StatusLine, TrafficLineOfALinkMetByCodeSaysWhetherItIsRelayed) {
    peerLink.active = true;
    peerLink.meetRole = MEET_ROLE_FOLLOW;
    peerLink.bytesReceived = 31;
    hold({KEY_CODE_F2});
    for (bool relayed : {true, false}) {
        peerLink.relayed = relayed;
        updateStatusLine();
        // The relay digit and its blank are appended to the 53 glyphs, so the earlier fields keep
        // their places.
        ASSERT_EQ(textLength(statusText), 55);
        EXPECT_EQ(fieldValue(40, 7), 31u);
        EXPECT_EQ(fieldValue(53, 1), relayed ? 1u : 0u);
    }
}

// Every glyph of the longest line lies inside the frame, and short lines
// keep the usual size.
TEST(StatusLineSize, theLongestLineFitsTheFrameAndShortOnesKeepTheirSize) {
    // 49 is the longest length that must keep the usual size; longer lines may shrink to fit.
    // Length 0 must give the usual size as well. The last entry leaves room for the terminator.
    for (int32_t length : {0, 4, 15, 49, 53, DIAGNOSTICS_CAPACITY - 1}) {
        float size = statusGlyphSize(length);
        EXPECT_LE(static_cast<float>(length) * size, STATUS_LINE_ROOM + 1e-6f) << length;
        if (length <= 49) {
            EXPECT_EQ(size, STATUS_GLYPH_SIZE) << length;
        }
    }
}

TEST_F(StatusLine, AveragePacketSizesAreZeroWithoutPackets) {
    hold({KEY_CODE_F3});
    updateStatusLine();
    ASSERT_EQ(textLength(statusText), 27);
    EXPECT_EQ(fieldValue(0, 8), rockChecksum() % 100000000u);
    // No packets must give 0, not a division by zero.
    EXPECT_EQ(fieldValue(9, 8), 0u);
    EXPECT_EQ(fieldValue(18, 8), 0u);
    peerLink.packetsSent = 4;
    peerLink.bytesSent = 402;
    peerLink.packetsReceived = 3;
    peerLink.bytesReceived = 91;
    updateStatusLine();
    // Truncated averages: 402 / 4 is 100.5 and shows 100, 91 / 3 is 30.3 and shows 30.
    EXPECT_EQ(fieldValue(9, 8), 100u);
    EXPECT_EQ(fieldValue(18, 8), 30u);
}

// The glyphs of the letters the credit text uses.
SegmentGlyph letterGlyph(char c) {
    // A letter without a case turns into a blank, as the space does, so a new credit text may need
    // new cases here.
    switch (c) {
        case 'A': return 0x7E;
        case 'D': return 0x5B;
        case 'E': return 0x2F;
        case 'F': return 0x2E;
        case 'G': return 0x3D;
        case 'H': return 0x7A;
        case 'I': return 0x80;
        case 'L': return 0x29;
        case 'N': return 0x7C;
        case 'O': return 0x7D;
        case 'R': return 0x0A;
        case 'S': return 0x37;
        case 'T': return 0x84;
        case 'W': return 0xF9;
        case 'Y': return 0x73;
        case 'Z': return 0x4F;
        default: return GLYPH_BLANK;
    }
}

TEST_F(StatusLine, CreditChordShowsTheTextOnlyWithAllFourKeys) {
    // Sets the single-play text first, so that the check after three keys shows the credit code
    // left it alone.
    updateStatusLine();
    hold({'K', 'M', '7'});
    checkCreditKeys();
    EXPECT_EQ(statusText, STATUS_SINGLE);
    EXPECT_EQ(creditText[0], 0);

    hold({'3'});
    checkCreditKeys();
    ASSERT_EQ(statusText, creditText);
    const char* plain = "ZOR   FLY LOW  SHOOT STRAIGHT  HOLD THE LINE";
    SegmentGlyph expected[CREDIT_CAPACITY];
    int32_t n = 0;
    for (; plain[n] != 0; n++) expected[n] = letterGlyph(plain[n]);
    expected[n] = 0;
    // 44 characters, spaces included.
    EXPECT_EQ(n, CREDIT_GLYPHS);
    EXPECT_TRUE(sameText(creditText, expected));
    checkCreditKeys();  // shown again each frame while held
    EXPECT_TRUE(sameText(creditText, expected));

    // Letting go of one key must empty the credit text; the next update then brings back the play
    // status.
    headlessSetKey('M', false);
    checkCreditKeys();
    EXPECT_EQ(creditText[0], 0);
    updateStatusLine();
    EXPECT_EQ(statusText, STATUS_SINGLE);
}

TEST_F(StatusLine, CreditStreamRestartsAtEachReset) {
    uint8_t first[3], second[3];
    nextCreditByte(true);
    for (uint8_t& b : first) b = nextCreditByte(false);
    nextCreditByte(true);
    for (uint8_t& b : second) b = nextCreditByte(false);
    EXPECT_EQ(std::memcmp(first, second, 3), 0);
    // A stream that repeated one byte would pass the comparison above, so that is ruled out here.
    EXPECT_FALSE(first[0] == first[1] && first[1] == first[2]);
}

// A link that goes quiet: datagrams were counted, but no state packet of the
// peer has been taken for a while. The line waits again, and F2 tells for
// how many seconds, until a packet is taken.
TEST_F(StatusLine, NetworkLineWaitsAgainWhenNoStatePacketIsTakenForAWhile) {
    peerLink.active = true;
    peerLink.lastAcceptedTick = 0;
    const uint8_t garbage[30] = {};
    takeStateDatagram(garbage, sizeof garbage);  // counted, not taken
    // The advances add up. Silence of exactly LINK_QUIET_MS still reads as receiving, one
    // millisecond more as waiting, and 4000 more takes the seconds from 3 to 7. A taken packet
    // sets them back to 0.
    struct Step { uint32_t advanceMs; bool takePacket; const SegmentGlyph* text; uint32_t quietSeconds; } steps[] = {
        {0, false, STATUS_RECEIVING, 0},
        {LINK_QUIET_MS, false, STATUS_RECEIVING, 3},
        {1, false, STATUS_WAITING, 3},
        {4000, false, STATUS_WAITING, 7},
        {0, true, STATUS_RECEIVING, 0},
    };
    for (const Step& step : steps) {
        headlessAdvanceClock(step.advanceMs);
        if (step.takePacket) {
            StatePacket p{};
            p.tick = ticksNow() + 1;
            uint8_t bytes[MAX_STATE_PACKET_BYTES];
            takeStateDatagram(bytes, encodeStatePacket(p, bytes, sizeof bytes));
        }
        // F2 is still down from the previous step and would hide the plain text that is checked
        // first.
        headlessReleaseAllKeys();
        updateStatusLine();
        EXPECT_EQ(statusText, step.text) << step.advanceMs;
        hold({KEY_CODE_F2});
        updateStatusLine();
        ASSERT_EQ(textLength(statusText), 53);
        EXPECT_EQ(fieldValue(48, 4), step.quietSeconds) << step.advanceMs;
    }
}

}  // namespace
