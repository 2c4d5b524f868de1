// Fuzz target: a stream of datagrams from a few senders, UDP and page, into the rooms, on a clock the input moves.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "meet/rooms.h"

namespace {

MeetOutbox outbox;

MeetEndpoint sender(uint8_t pick) {
    MeetEndpoint e = {};
    e.where.address = ipv4Address(10, 0, 0, static_cast<uint8_t>(pick & 3));
    if ((pick & 32) != 0) e.where.address.family = NET_IPV6;
    e.where.port = static_cast<uint16_t>(5000 + (pick >> 2 & 1));
    // Pages need no cookie, so they reach every room state.
    e.page = (pick & 8) != 0 ? (pick >> 4 & 1) : -1;
    return e;
}

}  // namespace

// Each record: sender, milliseconds to advance, length (two bytes), then the datagram.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const uint8_t secret[16] = {};
    MeetLimits limits;
    limits.maxRooms = 4;
    limits.relayOnly = size % 2 == 1;
    meetStart(limits, secret);
    uint32_t now = 1000;
    size_t at = 0;
    while (at + 4 <= size) {
        MeetEndpoint from = sender(data[at]);
        now += static_cast<uint32_t>(data[at + 1]) * 50;
        size_t length = data[at + 2] | static_cast<size_t>(data[at + 3] & 0x0F) << 8;
        at += 4;
        if (length > size - at) length = size - at;
        outbox.count = 0;
        meetTakeDatagram(from, data + at, static_cast<int32_t>(length), now, &outbox);
        // Everything sent must be a member's bytes or a reply no larger than a request.
        for (int32_t i = 0; i < outbox.count; ++i) {
            const MeetSend& s = outbox.sends[i];
            if (s.count > MEET_MAX_RELAY_BYTES) __builtin_trap();
            if (s.bytes == s.reply && s.count != MEET_DATAGRAM_BYTES) __builtin_trap();
            if (s.bytes != s.reply && (s.bytes != data + at || s.count != static_cast<int32_t>(length))) __builtin_trap();
            // A relay-only server names nobody's endpoint.
            if (limits.relayOnly && s.bytes == s.reply && s.reply[4] == MEET_PEER && s.reply[36] != MEET_ADDRESS_NONE) {
                __builtin_trap();
            }
        }
        // A copy reads the same bytes as a probe of some room.
        static const char code[MEET_CODE_CHARS] = {'2', '2', '2', '2', '2', '2', '2', '2'};
        int32_t flags = decodeMeetProbe(data + at, static_cast<int32_t>(length), code);
        if (flags > (PROBE_HEARD | PROBE_REACHES) || (flags >= 0 && !isMeetTraffic(data + at, static_cast<int32_t>(length)))) {
            __builtin_trap();
        }
        at += length;
        if ((data[at - 1 < size ? at - 1 : 0] & 0x1F) == 0) meetSweep(now, MEET_ROOM_CAPACITY / 64);
        if (from.page >= 0 && (data[at - 4 < size ? at - 4 : 0] & 0x80) != 0) {
            outbox.count = 0;
            meetPageClosed(from.page, &outbox);
        }
    }
    return 0;
}
