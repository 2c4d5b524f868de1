// Meet datagrams and room codes: what is taken, what is refused, and that the game's datagrams are never taken.
#include <gtest/gtest.h>

#include <cstring>

#include "meet/protocol.h"
#include "meet/websocket.h"

namespace {

// Feeds fixed inputs to the meet wire format, the room codes and SHA-1, and compares the results
// byte by byte. One filled message serves both the round trip and the refusals; each refusal
// encodes it afresh and spoils one byte or the length, so the refusal comes from that change. The
// game's datagrams and the probes are checked against the same recognisers, which must tell the
// kinds apart. The message is zeroed before it is filled because the round trip compares whole
// structs, padding included.
MeetMessage sample() {
    MeetMessage m;
    std::memset(&m, 0, sizeof m);
    m.type = MEET_PEER;
    m.detail = 1;
    m.cookie = 0x1122334455667788ull;
    m.nonce = 0x99AABBCCDDEEFF01ull;
    std::memcpy(m.code, "K7QM3XTA", 8);
    m.bitsPerSecond = 28800;
    m.addressKind = MEET_ADDRESS_IPV4;
    m.port = 50123;
    m.address[10] = m.address[11] = 0xFF;
    m.address[12] = 203;
    m.address[15] = 9;
    return m;
}

TEST(MeetProtocol, aMessageSurvivesTheWireFieldByFieldLeastSignificantByteFirst) {
    uint8_t bytes[MEET_DATAGRAM_BYTES];
    encodeMeetMessage(sample(), bytes);
    EXPECT_EQ(0, std::memcmp(bytes, MEET_MAGIC, 4));
    // The cookie's lowest byte comes first. In the same way 28800 is 0x7080 and puts 0x80 at 32,
    // and 50123 is 0xC3CB and puts 0xCB at 38.
    EXPECT_EQ(bytes[8], 0x88);
    EXPECT_EQ(bytes[32], 28800 & 0xFF);
    EXPECT_EQ(bytes[38], 50123 & 0xFF);
    // Left uninitialised, so the comparison below also shows that decoding fills the whole struct.
    MeetMessage back;
    ASSERT_TRUE(decodeMeetMessage(bytes, MEET_DATAGRAM_BYTES, &back));
    MeetMessage want = sample();
    EXPECT_EQ(0, std::memcmp(&back, &want, sizeof back));
}

TEST(MeetProtocol, refusesWhatIsNotAWellFormedMeetDatagram) {
    struct Case {
        const char* what;
        int32_t offset;
        uint8_t value;
        int32_t length;
    } cases[] = {
        {"one byte short", -1, 0, MEET_DATAGRAM_BYTES - 1},
        {"one byte long", -1, 0, MEET_DATAGRAM_BYTES + 1},
        {"another version", 3, 0x02, MEET_DATAGRAM_BYTES},
        {"unknown type", 4, 'Q', MEET_DATAGRAM_BYTES},
        {"code with a zero digit", 26, '0', MEET_DATAGRAM_BYTES},
        {"code with a letter O", 26, 'O', MEET_DATAGRAM_BYTES},
        {"code with a one", 24, '1', MEET_DATAGRAM_BYTES},
        {"code with a letter I", 31, 'I', MEET_DATAGRAM_BYTES},
        {"lower-case code", 25, 'k', MEET_DATAGRAM_BYTES},
        {"unknown address kind", 36, 5, MEET_DATAGRAM_BYTES},
    };
    // Offset -1 leaves the bytes alone and varies the length. The code lies at 24 to 31, so offset
    // 26 is its third character.
    for (const Case& c : cases) {
        // One byte more than a datagram, so the case that is too long still stays inside the
        // array.
        uint8_t bytes[MEET_DATAGRAM_BYTES + 1] = {};
        encodeMeetMessage(sample(), bytes);
        if (c.offset >= 0) bytes[c.offset] = c.value;
        MeetMessage m;
        // A refused datagram must leave the caller's type as it was, which the second check
        // confirms.
        m.type = 0;
        EXPECT_FALSE(decodeMeetMessage(bytes, c.length, &m)) << c.what;
        EXPECT_EQ(m.type, 0) << c.what;
    }
}

TEST(MeetProtocol, theGamesOwnDatagramsAreNeverMeetDatagrams) {
    // A ping whose sequence byte is FF, and state packets of every length the
    // game sends, 64 included, all start differently or are shorter.
    uint8_t ping[5] = {0xFF, 0x5A, 0x4D, 0x01, 0x00};
    EXPECT_FALSE(isMeetDatagram(ping, 5));
    uint8_t state[619] = {0xCE, 0x01};
    // At length 64 the size alone would pass, so the first bytes have to decide.
    for (int32_t length = 26; length <= 619; ++length) EXPECT_FALSE(isMeetDatagram(state, length)) << length;
    // Nor meet traffic of any kind, probes included; the hello is 8 bytes.
    EXPECT_FALSE(isMeetTraffic(ping, 5));
    uint8_t hello[8] = {'Z', 'H', 1, 0, 1, 2, 3, 0x80};
    EXPECT_FALSE(isMeetTraffic(hello, 8));
    for (int32_t length = 26; length <= 619; ++length) EXPECT_FALSE(isMeetTraffic(state, length)) << length;
}

TEST(MeetProtocol, aProbeCountsOnlyWhenWellFormedAndOfTheRoom) {
    const char code[MEET_CODE_CHARS] = {'K', '7', 'Q', 'M', '3', 'X', 'T', 'A'};
    const char other[MEET_CODE_CHARS] = {'K', '7', 'Q', 'M', '3', 'X', 'T', 'B'};
    // 0 is a valid set of flags, which is why a refusal is -1 and callers cannot test for zero.
    for (int32_t flags : {0, 1, 2, 3}) {  // PROBE_HEARD, PROBE_REACHES, both
        uint8_t bytes[MEET_PROBE_BYTES];
        encodeMeetProbe(code, static_cast<uint8_t>(flags), bytes);
        EXPECT_EQ(decodeMeetProbe(bytes, MEET_PROBE_BYTES, code), flags);
        // The two codes differ in the last character alone, so all eight must be compared.
        EXPECT_EQ(decodeMeetProbe(bytes, MEET_PROBE_BYTES, other), -1) << "another room's probe";
        EXPECT_TRUE(isMeetTraffic(bytes, MEET_PROBE_BYTES));
        EXPECT_FALSE(isMeetDatagram(bytes, MEET_PROBE_BYTES));
    }
    struct Case {
        const char* what;
        int32_t length;
        int32_t offset;  // the byte changed, or -1
        uint8_t value;
    } cases[] = {
        {"short", MEET_PROBE_BYTES - 1, -1, 0},
        {"long", MEET_PROBE_BYTES + 1, -1, 0},
        {"other magic", MEET_PROBE_BYTES, 2, 0x4D},
        {"other version", MEET_PROBE_BYTES, 3, 2},
        {"unknown flag", MEET_PROBE_BYTES, 4, 4},
        {"padding set", MEET_PROBE_BYTES, 6, 1},
        {"code changed", MEET_PROBE_BYTES, 15, 'B'},
    };
    // Flag value 4 is the first bit above the two known ones. The code takes bytes 8 to 15, so the
    // last row turns its final A into B.
    for (const Case& c : cases) {
        uint8_t bytes[MEET_PROBE_BYTES + 1] = {};
        encodeMeetProbe(code, PROBE_HEARD, bytes);
        if (c.offset >= 0) bytes[c.offset] = c.value;
        EXPECT_EQ(decodeMeetProbe(bytes, c.length, code), -1) << c.what;
    }
}

TEST(MeetCodes, aTypedCodeIsReadAsAPlayerMeansIt) {
    struct Case {
        const char* typed;
        const char* code;  // nullptr: refused
    } cases[] = {
        {"K7QM3XTA", "K7QM3XTA"},
        {"k7qm-3xta", "K7QM3XTA"},
        {" K7QM 3XTA ", "K7QM3XTA"},
        {"K7QM3XT", nullptr},      // too short
        {"K7QM3XTAB", nullptr},    // too long
        {"K7QM3XT0", nullptr},     // zero is not in the alphabet
        {"K7QMOXTA", nullptr},     // nor O
        {"K7QM1XTA", nullptr},     // nor one
        {"K7QMiXTA", nullptr},     // nor I in any case
        {"K7QM_XTA", nullptr},
        {"", nullptr},
    };
    // Spaces and dashes are dropped and letters raised, so k7qm-3xta gives K7QM3XTA, while an
    // underscore is refused. The rows with 0, O, 1 and i have eight characters, so it is the
    // alphabet that refuses them, not the length.
    for (const Case& c : cases) {
        char out[MEET_CODE_CHARS];
        bool ok = normaliseMeetCode(c.typed, out);
        EXPECT_EQ(ok, c.code != nullptr) << c.typed;
        if (ok && c.code != nullptr) {
            EXPECT_EQ(0, std::memcmp(out, c.code, MEET_CODE_CHARS)) << c.typed;
        }
    }
}

TEST(MeetCodes, everyFiveBitsPickOneSymbolSoEveryCodeIsReadable) {
    // The subtraction leaves out the string's terminator. 32 symbols take five bits each, so eight
    // of them use 40 bits.
    ASSERT_EQ(sizeof MEET_CODE_ALPHABET - 1, 32u);
    char code[MEET_CODE_CHARS];
    meetCodeFromBits(0, code);
    EXPECT_EQ(0, std::memcmp(code, "22222222", 8));
    // All 40 bits set: each group of five is 31, the last symbol.
    meetCodeFromBits(0xFFFFFFFFFFull, code);
    EXPECT_EQ(0, std::memcmp(code, "ZZZZZZZZ", 8));
    // The lowest five bits give the first character: 9 picks B. Bit 35 starts the eighth group,
    // where 1 picks 3.
    meetCodeFromBits(1ull << 35 | 9, code);  // symbol 9 first, symbol 1 last
    EXPECT_EQ(0, std::memcmp(code, "B2222223", 8));
}

TEST(Sha1, matchesTheStandardDigests) {
    struct Case {
        const char* text;
        const char* hex;
    } cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {"The quick brown fox jumps over the lazy dog", "2fd4e1c67a2d28fced849ee1bb76e7391b93eb12"},
    };
    // The third text is 56 bytes long. SHA-1 adds at least 9 bytes of padding, which no longer fit
    // its 64-byte block, so a second block is needed; the other texts fit in one.
    for (const Case& c : cases) {
        uint8_t digest[20];
        sha1(reinterpret_cast<const uint8_t*>(c.text), static_cast<int32_t>(std::strlen(c.text)), digest);
        char hex[41];
        // Each call writes two digits and a terminator that the next call overwrites; the last one
        // lands in hex[40].
        for (int32_t i = 0; i < 20; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
        EXPECT_STREQ(hex, c.hex) << c.text;
    }
}

}  // namespace
