// Upgrade requests and frames of the page's WebSocket, checked before every read.
#include "meet/websocket.h"

#include <cstring>

namespace {

// Turns the raw bytes of a page's stream into an accepted upgrade and then into single frames, and
// writes the matching reply and frame headers. parseUpgradeRequest hashes the page's key joined
// with this fixed string through sha1, and base64 turns the digest into the text that
// writeUpgradeReply sends back. Nothing is kept between calls: the caller owns the buffer and, on
// WS_NEED_MORE, calls again with the same bytes and more behind them. Frames are read by
// parseFrame once the upgrade is done.
constexpr char HANDSHAKE_GUID[] = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
constexpr int32_t WS_KEY_CHARS = 24;  // base64 of 16 bytes

// n must be 1 to 31: with 0 the right shift would be by 32 bits, which is undefined.
uint32_t rotl(uint32_t v, int32_t n) { return (v << n) | (v >> (32 - n)); }

// Mixes one 64-byte block into state, so blocks must be given in order, each starting from the
// result of the one before.
void sha1Block(uint32_t state[5], const uint8_t* block) {
    uint32_t w[80];
    for (int32_t i = 0; i < 16; ++i) {
        // SHA-1 reads words with the high byte first. The casts keep a byte of 0x80 or more from
        // being shifted into the sign of an int.
        w[i] = static_cast<uint32_t>(block[4 * i]) << 24 | static_cast<uint32_t>(block[4 * i + 1]) << 16 |
               static_cast<uint32_t>(block[4 * i + 2]) << 8 | block[4 * i + 3];
    }
    for (int32_t i = 16; i < 80; ++i) w[i] = rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    for (int32_t i = 0; i < 80; ++i) {
        uint32_t f, k;
        if (i < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999;
        } else if (i < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1;
        } else if (i < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDC;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6;
        }
        uint32_t t = rotl(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = rotl(b, 30);
        b = a;
        a = t;
    }
    // The block's result is added to the old state, not stored over it; this chains the blocks
    // together.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}

// Writes four symbols for every three bytes started, with no terminator. The 20-byte digest makes
// 7 groups, or 28 characters, which is WS_ACCEPT_CHARS; its last group holds two bytes and so ends
// in one '='.
void base64(const uint8_t* bytes, int32_t count, char* out) {
    static const char symbols[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    int32_t o = 0;
    for (int32_t i = 0; i < count; i += 3) {
        uint32_t v = static_cast<uint32_t>(bytes[i]) << 16;
        if (i + 1 < count) v |= static_cast<uint32_t>(bytes[i + 1]) << 8;
        if (i + 2 < count) v |= bytes[i + 2];
        out[o++] = symbols[(v >> 18) & 63];
        out[o++] = symbols[(v >> 12) & 63];
        out[o++] = i + 1 < count ? symbols[(v >> 6) & 63] : '=';
        out[o++] = i + 2 < count ? symbols[v & 63] : '=';
    }
}

// Changes ASCII letters alone, whatever the locale, as header names need.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool startsWithNoCase(const uint8_t* line, int32_t length, const char* word) {
    int32_t n = static_cast<int32_t>(std::strlen(word));
    if (length < n) return false;
    for (int32_t i = 0; i < n; ++i) {
        if (lower(static_cast<char>(line[i])) != lower(word[i])) return false;
    }
    return true;
}

// True when the comma-separated header value holds token (any case).
bool valueHasToken(const uint8_t* value, int32_t length, const char* token) {
    int32_t n = static_cast<int32_t>(std::strlen(token));
    // A match counts only as a whole item. In "keep-alive, Upgrade" the token upgrade is found at
    // 12, after a space and up to the end; in "notupgrade" the letter before it rules it out.
    for (int32_t start = 0; start + n <= length; ++start) {
        if (!startsWithNoCase(value + start, length - start, token)) continue;
        bool before = start == 0 || value[start - 1] == ',' || value[start - 1] == ' ';
        bool after = start + n == length || value[start + n] == ',' || value[start + n] == ' ';
        if (before && after) return true;
    }
    return false;
}

bool base64Symbol(uint8_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
           c == '=';
}

}  // namespace

// Hashes the whole blocks in place, then a padded copy of the rest: a 0x80 byte, zeros, and the
// length in bits in the last 8 bytes.
void sha1(const uint8_t* bytes, int32_t count, uint8_t digest[20]) {
    uint32_t state[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    int32_t whole = count / 64;
    for (int32_t i = 0; i < whole; ++i) sha1Block(state, bytes + 64 * i);
    uint8_t tail[128] = {};
    int32_t rest = count - 64 * whole;
    std::memcpy(tail, bytes + 64 * whole, static_cast<size_t>(rest));
    tail[rest] = 0x80;
    // The padding needs 9 bytes, so up to 55 left-over bytes fit one block and 56 or more take
    // two. The handshake's 60 bytes need 69, hence 128, with a length field of 480 bits.
    int32_t tailBytes = rest + 1 + 8 <= 64 ? 64 : 128;
    uint64_t bits = static_cast<uint64_t>(count) * 8;
    for (int32_t i = 0; i < 8; ++i) tail[tailBytes - 1 - i] = static_cast<uint8_t>(bits >> (8 * i));
    for (int32_t i = 0; i < tailBytes; i += 64) sha1Block(state, tail + i);
    for (int32_t i = 0; i < 20; ++i) digest[i] = static_cast<uint8_t>(state[i / 4] >> (24 - 8 * (i % 4)));
}

// Finds the blank line first and reads headers only within that end, so a request arriving in
// pieces is judged once complete. Headers may come in any order. used and accept are written on
// WS_DONE alone, and bytes after *used are left for the caller.
int32_t parseUpgradeRequest(const uint8_t* bytes, int32_t count, int32_t* used, char accept[WS_ACCEPT_CHARS],
                            const char* origin) {
    bool anyOrigin = origin == nullptr || origin[0] == '\0';
    int32_t originLength = anyOrigin ? 0 : static_cast<int32_t>(std::strlen(origin));
    // Starts false when an origin is required, so a request without an Origin header is refused.
    bool originFits = anyOrigin;
    bool originSeen = false;  // a second Origin header is not trusted either
    int32_t end = -1;
    for (int32_t i = 0; i + 3 < count; ++i) {
        if (bytes[i] == '\r' && bytes[i + 1] == '\n' && bytes[i + 2] == '\r' && bytes[i + 3] == '\n') {
            end = i + 4;
            break;
        }
    }
    // Without a blank line, fewer than 2048 bytes may still be completed; from 2048 on, waiting
    // cannot make the request fit the limit.
    if (end < 0) return count >= WS_MAX_REQUEST_BYTES ? WS_TOO_BIG : WS_NEED_MORE;
    if (end > WS_MAX_REQUEST_BYTES) return WS_TOO_BIG;
    if (!startsWithNoCase(bytes, end, "GET ")) return WS_BAD;

    bool upgrade = false, connection = false, version = false;
    const uint8_t* key = nullptr;
    int32_t keyLength = 0;
    // Header lines after the request line; each ends in CR LF.
    int32_t line = 0;
    while (line < end && !(bytes[line] == '\r' && line + 1 < end && bytes[line + 1] == '\n')) ++line;
    line += 2;
    while (line < end - 2) {
        int32_t stop = line;
        while (stop + 1 < end && !(bytes[stop] == '\r' && bytes[stop + 1] == '\n')) ++stop;
        int32_t length = stop - line;
        int32_t colon = 0;
        while (colon < length && bytes[line + colon] != ':') ++colon;
        // A line without a colon is passed over, not refused.
        if (colon < length) {
            int32_t v = colon + 1;
            while (v < length && bytes[line + v] == ' ') ++v;
            int32_t ve = length;
            while (ve > v && bytes[line + ve - 1] == ' ') --ve;
            const uint8_t* value = bytes + line + v;
            int32_t valueLength = ve - v;
            const uint8_t* name = bytes + line;
            // The colon's position fixes the name's length, which turns the prefix comparison into
            // an exact one: "Upgrade-Insecure-Requests" has its colon at 25 and does not match.
            if (colon == 7 && startsWithNoCase(name, colon, "upgrade")) {
                upgrade = valueHasToken(value, valueLength, "websocket");
            } else if (colon == 10 && startsWithNoCase(name, colon, "connection")) {
                connection = valueHasToken(value, valueLength, "upgrade");
            } else if (colon == 21 && startsWithNoCase(name, colon, "sec-websocket-version")) {
                version = valueLength == 2 && value[0] == '1' && value[1] == '3';
            } else if (colon == 6 && startsWithNoCase(name, colon, "origin")) {
                // Equal length plus a matching prefix means the whole value is equal, so an origin
                // that merely begins with the required one fails.
                originFits = anyOrigin || (!originSeen && valueLength == originLength &&
                                           startsWithNoCase(value, valueLength, origin));
                originSeen = true;
            } else if (colon == 17 && startsWithNoCase(name, colon, "sec-websocket-key")) {
                // Points into the request itself, so bytes must stay unchanged until the key has
                // been copied below.
                key = value;
                keyLength = valueLength;
            }
        }
        line = stop + 2;
    }
    if (!upgrade || !connection || !version || !originFits || key == nullptr || keyLength != WS_KEY_CHARS) return WS_BAD;
    for (int32_t i = 0; i < keyLength; ++i) {
        if (!base64Symbol(key[i])) return WS_BAD;
    }

    // Holds the 24 key characters and the 36 of the fixed string. The string's terminator has room
    // here but is neither copied nor hashed.
    uint8_t joined[WS_KEY_CHARS + sizeof HANDSHAKE_GUID];
    std::memcpy(joined, key, WS_KEY_CHARS);
    std::memcpy(joined + WS_KEY_CHARS, HANDSHAKE_GUID, sizeof HANDSHAKE_GUID - 1);
    uint8_t digest[20];
    sha1(joined, WS_KEY_CHARS + static_cast<int32_t>(sizeof HANDSHAKE_GUID) - 1, digest);
    base64(digest, 20, accept);
    *used = end;
    return WS_DONE;
}

// Writes 97 bytes of head, 28 of accept value and 4 to end the headers, 129 in all, without a
// terminator.
int32_t writeUpgradeReply(const char accept[WS_ACCEPT_CHARS], uint8_t* out) {
    static const char head[] =
        "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: ";
    int32_t n = static_cast<int32_t>(sizeof head) - 1;
    std::memcpy(out, head, static_cast<size_t>(n));
    std::memcpy(out + n, accept, WS_ACCEPT_CHARS);
    n += WS_ACCEPT_CHARS;
    std::memcpy(out + n, "\r\n\r\n", 4);
    return n + 4;
}

// Judges the first two bytes before anything else, so a frame that can never be valid is refused
// without waiting for the rest. frame is filled on WS_DONE alone.
int32_t parseFrame(uint8_t* bytes, int32_t count, WsFrame* frame) {
    if (count < 2) return WS_NEED_MORE;
    bool fin = (bytes[0] & 0x80) != 0;
    uint8_t opcode = bytes[0] & 0x0F;
    if ((bytes[0] & 0x70) != 0 || (bytes[1] & 0x80) == 0) return WS_BAD;  // reserved bits, or not masked
    bool control = (opcode & 0x08) != 0;
    if (opcode != WS_BINARY && opcode != WS_CLOSE && opcode != WS_PING && opcode != WS_PONG) return WS_BAD;
    if (!fin) return WS_BAD;
    // Up to 125 this is the length itself; 126 says that two bytes follow, high byte first. For
    // 300 they are 0x01 0x2C, the header is 4 bytes plus 4 of mask, and the frame is complete at
    // 308.
    int32_t length = bytes[1] & 0x7F;
    int32_t header = 2;
    if (length == 126) {
        if (count < 4) return WS_NEED_MORE;
        length = bytes[2] << 8 | bytes[3];
        header = 4;
    } else if (length == 127) {
        if (count < 10) return WS_NEED_MORE;
        // Anything that needs the 8-byte form is far over the limit.
        return control ? WS_BAD : WS_TOO_BIG;
    }
    if (control && length > 125) return WS_BAD;
    // The length comes from the page and can be up to 65535, so it is bounded before the caller is
    // asked to gather that much.
    if (length > WS_MAX_PAYLOAD_BYTES) return WS_TOO_BIG;
    header += 4;
    if (count < header + length) return WS_NEED_MORE;
    const uint8_t* mask = bytes + header - 4;
    uint8_t* payload = bytes + header;
    // Runs only once the whole frame is there, so a call that returns WS_NEED_MORE leaves the
    // bytes as they came. A second call on a finished frame would mask the payload again.
    for (int32_t i = 0; i < length; ++i) payload[i] ^= mask[i & 3];
    frame->opcode = opcode;
    frame->headerBytes = header;
    frame->payloadBytes = length;
    return WS_DONE;
}

// payloadBytes must not exceed 65535, as there is no 8-byte form. A binary message of 300 bytes
// gets 0x82, 126, 0x01, 0x2C; the top bit of the first byte marks a complete message.
int32_t writeFrameHeader(uint8_t opcode, int32_t payloadBytes, uint8_t* out) {
    out[0] = static_cast<uint8_t>(0x80 | opcode);
    if (payloadBytes < 126) {
        out[1] = static_cast<uint8_t>(payloadBytes);
        return 2;
    }
    out[1] = 126;
    out[2] = static_cast<uint8_t>(payloadBytes >> 8);
    out[3] = static_cast<uint8_t>(payloadBytes);
    return 4;
}
