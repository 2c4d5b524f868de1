// The meeting protocol: the 64-byte datagrams between a game copy and zor-meet, and room codes.
#pragma once
#include <cstdint>

// Every meet datagram is exactly MEET_DATAGRAM_BYTES long and starts with
// MEET_MAGIC, requests and replies alike, so a reply is never larger than the
// request it answers. The game's own datagrams can never look like one: its
// pings are 5 bytes and its state packets start with the tag bytes CE 01.
// All fields are least significant byte first; unused bytes are 0.
//
//   0  4  magic FF 5A 4D 01 ("ZM", version 1)
//   4  1  type (MeetType)
//   5  1  detail: the role in MEET_PEER (1 leads, 0 follows), the reason in MEET_ERROR
//   6  2  0
//   8  8  cookie: 0 in a first request; the server's MEET_CHALLENGE cookie afterwards
//  16  8  nonce: chosen by the copy for one room, echoed in every reply
//  24  8  room code, 8 characters of MEET_CODE_ALPHABET (join, room, peer)
//  32  4  bits per second of the line (host: the room's relay budget)
//  36  1  address kind of the endpoint below: 0 none (only through the server), 4 IPv4, 6 IPv6
//  37  1  0
//  38  2  port of the endpoint
//  40 16  address of the endpoint (IPv4 as ::ffff:a.b.c.d)
//  56  8  0
constexpr int32_t MEET_DATAGRAM_BYTES = 64;
constexpr uint8_t MEET_MAGIC[4] = {0xFF, 0x5A, 0x4D, 0x01};
constexpr int32_t MEET_CODE_CHARS = 8;
// 32 symbols, 5 bits each: no 0/O, no 1/I.
constexpr char MEET_CODE_ALPHABET[] = "23456789ABCDEFGHJKLMNPQRSTUVWXYZ";

enum MeetType : uint8_t {
    MEET_HOST = 'H',       // copy: open a room with my line speed
    MEET_JOIN = 'J',       // copy: join the room with this code
    MEET_BYE = 'B',        // copy: I am done, close my room
    MEET_CHALLENGE = 'C',  // server: send the request again with this cookie
    MEET_ROOM = 'R',       // server: your room's code; the endpoint is you as seen here
    MEET_PEER = 'P',       // server: your opponent's endpoint and your role
    MEET_ERROR = 'E',      // server: the request failed (detail: MeetError)
    MEET_CLOSED = 'X',     // server: your room is closed
};

enum MeetError : uint8_t {
    MEET_NO_SUCH_ROOM = 1,
    MEET_ROOM_FULL = 2,
    MEET_SERVER_FULL = 3,
};

enum MeetAddressKind : uint8_t {
    MEET_ADDRESS_NONE = 0,
    MEET_ADDRESS_IPV4 = 4,
    MEET_ADDRESS_IPV6 = 6,
};

struct MeetMessage {
    uint8_t type;
    uint8_t detail;
    uint64_t cookie;
    uint64_t nonce;
    char code[MEET_CODE_CHARS];
    uint32_t bitsPerSecond;
    uint8_t addressKind;
    uint16_t port;
    uint8_t address[16];
};

// True for a datagram that has the length and the magic of a meet datagram.
bool isMeetDatagram(const uint8_t* bytes, int32_t count);

// Decodes a meet datagram; false (and *message untouched) when it is not
// one, its type is unknown or its code holds a character outside the alphabet.
bool decodeMeetMessage(const uint8_t* bytes, int32_t count, MeetMessage* message);

// Writes message as MEET_DATAGRAM_BYTES bytes into out.
void encodeMeetMessage(const MeetMessage& message, uint8_t* out);

// The probe two copies send each other straight after meeting, to learn
// whether the direct path carries their datagrams both ways; it never goes to
// the server. 16 bytes: magic FF 5A 44 01 ("ZD", version 1), one byte of
// MeetProbeFlags, three 0 bytes, then the room's code, which only the two
// members were told. Like a meet datagram it can pass for no game datagram.
constexpr int32_t MEET_PROBE_BYTES = 16;
constexpr uint8_t MEET_PROBE_MAGIC[4] = {0xFF, 0x5A, 0x44, 0x01};

enum MeetProbeFlags : uint8_t {
    PROBE_HEARD = 1,    // the sender has heard a probe of ours
    PROBE_REACHES = 2,  // the sender has heard that we hear it: its datagrams reach us directly
};

void encodeMeetProbe(const char code[MEET_CODE_CHARS], uint8_t flags, uint8_t* out);
// The flags of a well-formed probe of room code; -1 for anything else.
int32_t decodeMeetProbe(const uint8_t* bytes, int32_t count, const char code[MEET_CODE_CHARS]);
// A meet datagram or a probe: the meeting's traffic, never the game's.
bool isMeetTraffic(const uint8_t* bytes, int32_t count);

// A code as a player types it ("k7qm-3xta", blanks and dashes anywhere) into
// the 8 characters of the alphabet; false when it is not one.
bool normaliseMeetCode(const char* typed, char out[MEET_CODE_CHARS]);

// The code whose characters are the alphabet symbols picked by the low 40 bits of bits.
void meetCodeFromBits(uint64_t bits, char out[MEET_CODE_CHARS]);
