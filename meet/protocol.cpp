// Meet datagrams field by field, and the room codes players read to each other.
#include "meet/protocol.h"

#include <cstring>

namespace {

// The loop stops at the terminator before comparing it, so a zero byte is never in the alphabet;
// decodeMeetMessage relies on this to refuse a partly filled code.
bool inAlphabet(char c) {
    for (int32_t i = 0; MEET_CODE_ALPHABET[i] != '\0'; ++i) {
        if (MEET_CODE_ALPHABET[i] == c) return true;
    }
    return false;
}

// Accepts types of both directions; takeRequest narrows them to host, join and bye.
bool knownType(uint8_t type) {
    switch (type) {
    case MEET_HOST: case MEET_JOIN: case MEET_BYE: case MEET_CHALLENGE:
    case MEET_ROOM: case MEET_PEER: case MEET_ERROR: case MEET_CLOSED:
        return true;
    default:
        return false;
    }
}

uint64_t read64(const uint8_t* p) {
    uint64_t v = 0;
    // Starts at the highest byte, since the wire order is least significant first: 01 02 and six
    // zeros give 0x0201.
    for (int32_t i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

void write64(uint8_t* p, uint64_t v) {
    for (int32_t i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

bool isMeetDatagram(const uint8_t* bytes, int32_t count) {
    // The length test must come first, so that memcmp never reads past a shorter datagram.
    return count == MEET_DATAGRAM_BYTES && std::memcmp(bytes, MEET_MAGIC, 4) == 0;
}

bool decodeMeetMessage(const uint8_t* bytes, int32_t count, MeetMessage* message) {
    if (!isMeetDatagram(bytes, count) || !knownType(bytes[4])) return false;
    // Fields gather in a local copy, because a bad code or address kind can still refuse the
    // datagram halfway.
    MeetMessage m;
    std::memset(&m, 0, sizeof m);
    m.type = bytes[4];
    m.detail = bytes[5];
    m.cookie = read64(bytes + 8);
    m.nonce = read64(bytes + 16);
    // A code is all alphabet or all zero (no code).
    bool anyCode = false;
    // One nonzero byte is enough to have all eight checked, so "K7QM" followed by four zeros is
    // refused.
    for (int32_t i = 0; i < MEET_CODE_CHARS; ++i) anyCode = anyCode || bytes[24 + i] != 0;
    for (int32_t i = 0; i < MEET_CODE_CHARS && anyCode; ++i) {
        char c = static_cast<char>(bytes[24 + i]);
        if (!inAlphabet(c)) return false;
        m.code[i] = c;
    }
    // Each byte is widened to unsigned before its shift; as a plain int, a top byte of 0x80 or
    // more would reach the sign bit.
    m.bitsPerSecond = static_cast<uint32_t>(bytes[32]) | static_cast<uint32_t>(bytes[33]) << 8 |
                      static_cast<uint32_t>(bytes[34]) << 16 | static_cast<uint32_t>(bytes[35]) << 24;
    m.addressKind = bytes[36];
    if (m.addressKind != MEET_ADDRESS_NONE && m.addressKind != MEET_ADDRESS_IPV4 &&
        m.addressKind != MEET_ADDRESS_IPV6) {
        return false;
    }
    m.port = static_cast<uint16_t>(bytes[38] | bytes[39] << 8);
    std::memcpy(m.address, bytes + 40, 16);
    *message = m;
    return true;
}

void encodeMeetMessage(const MeetMessage& message, uint8_t* out) {
    // Clearing first makes the unused bytes 0, whatever out held before.
    std::memset(out, 0, MEET_DATAGRAM_BYTES);
    std::memcpy(out, MEET_MAGIC, 4);
    out[4] = message.type;
    out[5] = message.detail;
    write64(out + 8, message.cookie);
    write64(out + 16, message.nonce);
    std::memcpy(out + 24, message.code, MEET_CODE_CHARS);
    // 28800 is 0x7080 and goes out as 80 70 00 00.
    for (int32_t i = 0; i < 4; ++i) out[32 + i] = static_cast<uint8_t>(message.bitsPerSecond >> (8 * i));
    out[36] = message.addressKind;
    out[38] = static_cast<uint8_t>(message.port);
    out[39] = static_cast<uint8_t>(message.port >> 8);
    std::memcpy(out + 40, message.address, 16);
}

void encodeMeetProbe(const char code[MEET_CODE_CHARS], uint8_t flags, uint8_t* out) {
    std::memset(out, 0, MEET_PROBE_BYTES);
    std::memcpy(out, MEET_PROBE_MAGIC, 4);
    out[4] = flags;
    std::memcpy(out + 8, code, MEET_CODE_CHARS);
}

int32_t decodeMeetProbe(const uint8_t* bytes, int32_t count, const char code[MEET_CODE_CHARS]) {
    if (count != MEET_PROBE_BYTES || std::memcmp(bytes, MEET_PROBE_MAGIC, 4) != 0) return -1;
    // Leaves 0 to 3 as possible results, so 0 is a valid probe with no flags set and callers must
    // compare with -1.
    if ((bytes[4] & ~(PROBE_HEARD | PROBE_REACHES)) != 0 || bytes[5] != 0 || bytes[6] != 0 || bytes[7] != 0) return -1;
    if (std::memcmp(bytes + 8, code, MEET_CODE_CHARS) != 0) return -1;
    return bytes[4];
}

// Looks at neither flags nor code, so a probe that decodeMeetProbe refuses still counts as meeting
// traffic.
bool isMeetTraffic(const uint8_t* bytes, int32_t count) {
    return isMeetDatagram(bytes, count) ||
           (count == MEET_PROBE_BYTES && std::memcmp(bytes, MEET_PROBE_MAGIC, 4) == 0);
}

bool normaliseMeetCode(const char* typed, char out[MEET_CODE_CHARS]) {
    int32_t n = 0;
    for (const char* p = typed; *p != '\0'; ++p) {
        char c = *p;
        if (c == ' ' || c == '-') continue;
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        // The count is tested before the write, so a ninth symbol fails instead of running past
        // out, while trailing blanks were already skipped. On failure out may be partly filled.
        if (n == MEET_CODE_CHARS || !inAlphabet(c)) return false;
        out[n++] = c;
    }
    return n == MEET_CODE_CHARS;
}

void meetCodeFromBits(uint64_t bits, char out[MEET_CODE_CHARS]) {
    // The lowest 5 bits pick the first character: 33 has the groups 1, 1, 0 and so on, giving
    // "33222222". The mask keeps the index within the 32 symbols, and no terminator is written.
    for (int32_t i = 0; i < MEET_CODE_CHARS; ++i) out[i] = MEET_CODE_ALPHABET[(bits >> (5 * i)) & 31];
}
