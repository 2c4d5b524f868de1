// The server side of WebSocket as a page speaks it: the upgrade request and binary frames.
#pragma once
#include <cstdint>

// Only what a page's game needs: one binary message per datagram, no
// extensions, no fragments, no text. Frames from the page are masked.
constexpr int32_t WS_MAX_REQUEST_BYTES = 2048;  // a longer upgrade request is refused
constexpr int32_t WS_MAX_PAYLOAD_BYTES = 2048;  // a game datagram never exceeds the game's buffer
constexpr int32_t WS_MAX_HEADER_BYTES = 14;
constexpr int32_t WS_ACCEPT_CHARS = 28;

enum WsParse : int32_t {
    WS_NEED_MORE = 0,  // a complete request or frame has not arrived yet
    WS_DONE = 1,
    WS_BAD = -1,       // not what a page sends: close the stream
    WS_TOO_BIG = -2,   // more than the limit: close the stream
};

// Reads an upgrade request from the first count bytes of a stream. On
// WS_DONE, *used is the request's length and accept holds the
// Sec-WebSocket-Accept value for the reply. With an origin (not null, not
// empty) the request must carry that Origin, letters in any case: the page
// of another site is WS_BAD.
int32_t parseUpgradeRequest(const uint8_t* bytes, int32_t count, int32_t* used, char accept[WS_ACCEPT_CHARS],
                            const char* origin = nullptr);

// The reply that completes an upgrade; returns its length (at most 160).
int32_t writeUpgradeReply(const char accept[WS_ACCEPT_CHARS], uint8_t* out);

enum WsOpcode : uint8_t {
    WS_CONTINUATION = 0x0,
    WS_TEXT = 0x1,
    WS_BINARY = 0x2,
    WS_CLOSE = 0x8,
    WS_PING = 0x9,
    WS_PONG = 0xA,
};

struct WsFrame {
    uint8_t opcode;
    int32_t headerBytes;
    int32_t payloadBytes;
};

// Reads one frame from the front of bytes. On WS_DONE the payload (at
// bytes + headerBytes) is unmasked in place. Unmasked, fragmented, reserved
// or unknown frames are WS_BAD; payloads over WS_MAX_PAYLOAD_BYTES WS_TOO_BIG
// (control frames over 125 bytes WS_BAD), before any of the payload is waited for.
int32_t parseFrame(uint8_t* bytes, int32_t count, WsFrame* frame);

// Writes the header of an unmasked server frame; returns its length (2 or 4).
int32_t writeFrameHeader(uint8_t opcode, int32_t payloadBytes, uint8_t* out);

// SHA-1 of count bytes into 20 bytes: the upgrade's accept value needs it.
void sha1(const uint8_t* bytes, int32_t count, uint8_t digest[20]);
