// Rooms, members, cookies and rate limits of the meeting server, in fixed tables.
#include "meet/rooms.h"

#include <cstring>

MeetCounters meetCounters;

namespace {

constexpr int32_t NO_ROOM = -1;
constexpr int32_t CODE_INDEX_SIZE = 2 * MEET_ROOM_CAPACITY;      // open addressing, at most half full
constexpr int32_t MEMBER_INDEX_SIZE = 4 * MEET_ROOM_CAPACITY;    // two members a room, at most half full
constexpr int32_t SOURCE_TABLE_SIZE = MEET_ROOM_CAPACITY;
constexpr uint32_t COOKIE_EPOCH_MS = 30000;                      // a cookie is good for 30 to 60 s
constexpr uint32_t SOURCE_FORGET_MS = 10000;                     // a source slot unused this long may be taken
constexpr int64_t REQUEST_COST = 1;
constexpr int64_t BAD_CODE_COST = 4;                             // a wrong code costs its source more
constexpr uint32_t DEFAULT_ROOM_BITS_PER_SECOND = 28800;

enum RoomState : uint8_t { ROOM_FREE = 0, ROOM_WAITING = 1, ROOM_PAIRED = 2 };

// A token bucket, in thousandths of a token so that a refill every
// millisecond loses nothing: refilled at perSecond up to burst.
struct Bucket {
    int64_t milliTokens;
    uint32_t time;
};

struct Member {
    MeetEndpoint where;
    uint64_t nonce;
    uint32_t lastHeard;
    Bucket budget;
};

struct Room {
    uint8_t state;
    uint64_t code;  // the 8 code characters, first in the lowest byte
    uint32_t created;
    uint32_t bytesPerSecond;
    Member members[2];  // 0 hosts and leads, 1 joined and follows
};

struct Source {
    bool used;
    NetAddress address;
    Bucket requests;
};

MeetLimits limits;
uint64_t secretKey[2];
Room rooms[MEET_ROOM_CAPACITY];
int32_t roomCount;
int32_t codeIndex[CODE_INDEX_SIZE];      // room number, or NO_ROOM
int32_t memberIndex[MEMBER_INDEX_SIZE];  // room number × 2 + member slot, or NO_ROOM (UDP members only)
int32_t pageMember[MEET_PAGE_CAPACITY];  // the same for page members
Source sources[SOURCE_TABLE_SIZE];
Bucket relayTotal;
Bucket badCodes;
int32_t sweepCursor;
int32_t nextFreeRoom;

uint64_t rotl(uint64_t v, int32_t n) { return (v << n) | (v >> (64 - n)); }

// SipHash-2-4 over count bytes under the secret: cookies and table slots that
// a sender cannot steer.
uint64_t keyedHash(const uint8_t* bytes, int32_t count) {
    uint64_t v0 = 0x736f6d6570736575ull ^ secretKey[0], v1 = 0x646f72616e646f6dull ^ secretKey[1];
    uint64_t v2 = 0x6c7967656e657261ull ^ secretKey[0], v3 = 0x7465646279746573ull ^ secretKey[1];
    auto round = [&] {
        v0 += v1; v1 = rotl(v1, 13); v1 ^= v0; v0 = rotl(v0, 32);
        v2 += v3; v3 = rotl(v3, 16); v3 ^= v2;
        v0 += v3; v3 = rotl(v3, 21); v3 ^= v0;
        v2 += v1; v1 = rotl(v1, 17); v1 ^= v2; v2 = rotl(v2, 32);
    };
    int32_t whole = count / 8 * 8;
    for (int32_t i = 0; i < whole; i += 8) {
        uint64_t m = 0;
        for (int32_t b = 7; b >= 0; --b) m = (m << 8) | bytes[i + b];
        v3 ^= m;
        round();
        round();
        v0 ^= m;
    }
    uint64_t last = static_cast<uint64_t>(count & 0xFF) << 56;
    for (int32_t b = 0; b < count - whole; ++b) last |= static_cast<uint64_t>(bytes[whole + b]) << (8 * b);
    v3 ^= last;
    round();
    round();
    v0 ^= last;
    v2 ^= 0xFF;
    round();
    round();
    round();
    round();
    return v0 ^ v1 ^ v2 ^ v3;
}

// The family, the bytes of the address that belong to it, the port and the salt.
uint64_t endpointHash(const NetEndpoint& a, uint32_t salt) {
    uint8_t bytes[23] = {};
    int32_t length = addressBytes(a.address);
    bytes[0] = a.address.family;
    std::memcpy(bytes + 1, a.address.bytes, static_cast<size_t>(length));
    bytes[17] = static_cast<uint8_t>(a.port);
    bytes[18] = static_cast<uint8_t>(a.port >> 8);
    for (int32_t i = 0; i < 4; ++i) bytes[19 + i] = static_cast<uint8_t>(salt >> (8 * i));
    return keyedHash(bytes, 23);
}

uint64_t cookieFor(const NetEndpoint& a, uint32_t epoch) {
    // Never 0: 0 stands for "no cookie yet".
    return endpointHash(a, epoch) | 1;
}

bool sameEndpoint(const MeetEndpoint& a, const MeetEndpoint& b) {
    if (a.page >= 0 || b.page >= 0) return a.page == b.page;
    return a.where.port == b.where.port && sameAddress(a.where.address, b.where.address);
}

// Refills bucket for the time since it was last used and takes cost if it can.
bool takeTokens(Bucket* bucket, int64_t cost, int64_t perSecond, int64_t burst, uint32_t now) {
    uint32_t elapsed = now - bucket->time;
    bucket->time = now;
    if (elapsed > 60000) elapsed = 60000;
    bucket->milliTokens += perSecond * elapsed;
    if (bucket->milliTokens > burst * 1000) bucket->milliTokens = burst * 1000;
    if (bucket->milliTokens < cost * 1000) return false;
    bucket->milliTokens -= cost * 1000;
    return true;
}

Bucket fullBucket(int64_t burst, uint32_t now) { return {burst * 1000, now}; }

bool takeSourceTokens(const NetEndpoint& a, int64_t cost, uint32_t now) {
    NetEndpoint hostOnly = a;
    hostOnly.port = 0;
    Source& s = sources[endpointHash(hostOnly, 0) & (SOURCE_TABLE_SIZE - 1)];
    int64_t perSecond = limits.requestsPerSecond;
    if (!s.used || !sameAddress(s.address, a.address)) {
        // Another address shares this slot: take it over only once it is forgotten.
        if (s.used && now - s.requests.time < SOURCE_FORGET_MS) {
            return takeTokens(&s.requests, cost, perSecond, 2 * perSecond, now);
        }
        s.used = true;
        s.address = a.address;
        s.requests = fullBucket(2 * perSecond, now);
    }
    return takeTokens(&s.requests, cost, perSecond, 2 * perSecond, now);
}

// --- the two indexes: linear probing over room numbers, deletion by shifting back.

// An index of values (room numbers, or member entries) by the slot their key hashes to.
struct Index {
    int32_t* slots;
    int32_t mask;
    int32_t (*home)(int32_t value);
};

void indexInsert(const Index& index, int32_t value) {
    int32_t i = index.home(value);
    while (index.slots[i] != NO_ROOM) i = (i + 1) & index.mask;
    index.slots[i] = value;
}

void indexRemove(const Index& index, int32_t value) {
    int32_t i = index.home(value);
    while (index.slots[i] != value) i = (i + 1) & index.mask;
    index.slots[i] = NO_ROOM;
    for (int32_t j = (i + 1) & index.mask; index.slots[j] != NO_ROOM; j = (j + 1) & index.mask) {
        int32_t home = index.home(index.slots[j]);
        // Move j back into the hole at i unless its home lies in (i, j].
        bool between = i <= j ? (home > i && home <= j) : (home > i || home <= j);
        if (!between) {
            index.slots[i] = index.slots[j];
            index.slots[j] = NO_ROOM;
            i = j;
        }
    }
}

int32_t codeSlot(uint64_t code) {
    return static_cast<int32_t>(keyedHash(reinterpret_cast<const uint8_t*>(&code), 8) & (CODE_INDEX_SIZE - 1));
}

int32_t memberSlot(const NetEndpoint& a) { return static_cast<int32_t>(endpointHash(a, 1) & (MEMBER_INDEX_SIZE - 1)); }

const MeetEndpoint& memberAt(int32_t entry) { return rooms[entry >> 1].members[entry & 1].where; }

const Index CODES = {codeIndex, CODE_INDEX_SIZE - 1, [](int32_t room) { return codeSlot(rooms[room].code); }};
const Index MEMBERS = {memberIndex, MEMBER_INDEX_SIZE - 1, [](int32_t entry) { return memberSlot(memberAt(entry).where); }};

int32_t findRoomByCode(uint64_t code) {
    for (int32_t i = codeSlot(code);; i = (i + 1) & CODES.mask) {
        int32_t r = codeIndex[i];
        if (r == NO_ROOM || rooms[r].code == code) return r;
    }
}

int32_t findMember(const MeetEndpoint& e) {
    if (e.page >= 0) return e.page < MEET_PAGE_CAPACITY ? pageMember[e.page] : NO_ROOM;
    for (int32_t i = memberSlot(e.where);; i = (i + 1) & MEMBERS.mask) {
        int32_t m = memberIndex[i];
        if (m == NO_ROOM || sameEndpoint(memberAt(m), e)) return m;
    }
}

void indexMember(int32_t entry) {
    if (memberAt(entry).page >= 0) {
        pageMember[memberAt(entry).page] = entry;
    } else {
        indexInsert(MEMBERS, entry);
    }
}

void unindexMember(int32_t entry) {
    if (memberAt(entry).page >= 0) {
        pageMember[memberAt(entry).page] = NO_ROOM;
    } else {
        indexRemove(MEMBERS, entry);
    }
}

// --- replies

MeetSend* newSend(MeetOutbox* out, const MeetEndpoint& to) {
    if (out->count == MEET_OUTBOX_CAPACITY) {
        ++meetCounters.dropped[DROP_OUTBOX];
        return nullptr;
    }
    MeetSend* s = &out->sends[out->count++];
    s->to = to;
    return s;
}

void reply(MeetOutbox* out, const MeetEndpoint& to, const MeetMessage& m) {
    MeetSend* s = newSend(out, to);
    if (s == nullptr) return;
    encodeMeetMessage(m, s->reply);
    s->bytes = s->reply;
    s->count = MEET_DATAGRAM_BYTES;
    ++meetCounters.replies;
}

MeetMessage blank(uint8_t type, uint64_t nonce) {
    MeetMessage m;
    std::memset(&m, 0, sizeof m);
    m.type = type;
    m.nonce = nonce;
    return m;
}

void putEndpoint(MeetMessage* m, const MeetEndpoint& e) {
    if (e.page >= 0) {
        m->addressKind = MEET_ADDRESS_NONE;
        return;
    }
    // On the wire an IPv4 address is written in the mapped form ::ffff:a.b.c.d.
    m->port = e.where.port;
    if (e.where.address.family == NET_IPV4) {
        m->addressKind = MEET_ADDRESS_IPV4;
        m->address[10] = m->address[11] = 0xFF;
        std::memcpy(m->address + 12, e.where.address.bytes, 4);
    } else {
        m->addressKind = MEET_ADDRESS_IPV6;
        std::memcpy(m->address, e.where.address.bytes, 16);
    }
}

void putCode(MeetMessage* m, uint64_t code) {
    for (int32_t i = 0; i < MEET_CODE_CHARS; ++i) m->code[i] = static_cast<char>(code >> (8 * i));
}

uint64_t packCode(const char code[MEET_CODE_CHARS]) {
    uint64_t v = 0;
    for (int32_t i = MEET_CODE_CHARS - 1; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(code[i]);
    return v;
}

// The state of member entry's room as that member should hear it: the
// code while it waits, the opponent and the role once paired.
void replyState(MeetOutbox* out, int32_t entry) {
    const Room& room = rooms[entry >> 1];
    const Member& self = room.members[entry & 1];
    if (room.state == ROOM_WAITING) {
        MeetMessage m = blank(MEET_ROOM, self.nonce);
        putCode(&m, room.code);
        m.bitsPerSecond = room.bytesPerSecond * 8;
        putEndpoint(&m, self.where);
        reply(out, self.where, m);
        return;
    }
    const Member& other = room.members[1 - (entry & 1)];
    MeetMessage m = blank(MEET_PEER, self.nonce);
    m.detail = (entry & 1) == 0 ? 1 : 0;
    putCode(&m, room.code);
    m.bitsPerSecond = room.bytesPerSecond * 8;
    // A page has no address of its own: its opponent reaches it only
    // through the server, and a page cannot use one either. Without an
    // endpoint (MEET_ADDRESS_NONE) a copy relays at once.
    if (self.where.page < 0 && !limits.relayOnly) putEndpoint(&m, other.where);
    reply(out, self.where, m);
}

void closeRoom(int32_t room, MeetOutbox* out, bool tellOthers, const MeetEndpoint* except) {
    Room& r = rooms[room];
    int32_t members = r.state == ROOM_PAIRED ? 2 : 1;
    for (int32_t i = 0; i < members; ++i) {
        if (tellOthers && out != nullptr && (except == nullptr || !sameEndpoint(*except, r.members[i].where))) {
            reply(out, r.members[i].where, blank(MEET_CLOSED, r.members[i].nonce));
        }
        unindexMember(room * 2 + i);
    }
    indexRemove(CODES, room);
    r.state = ROOM_FREE;
    --roomCount;
    ++meetCounters.roomsClosed;
}

// Starts where the last search ended, so a full stretch is not walked again.
int32_t freeRoom() {
    for (int32_t i = 0; i < MEET_ROOM_CAPACITY; ++i) {
        int32_t r = (nextFreeRoom + i) & (MEET_ROOM_CAPACITY - 1);
        if (rooms[r].state == ROOM_FREE) {
            nextFreeRoom = (r + 1) & (MEET_ROOM_CAPACITY - 1);
            return r;
        }
    }
    return NO_ROOM;
}

// Half a second of the line as a burst, but never less than two of the largest datagrams.
int64_t relayBurst(int64_t bytesPerSecond) {
    int64_t least = 2 * (MEET_MAX_RELAY_BYTES + MEET_LINE_OVERHEAD_BYTES);
    return bytesPerSecond / 2 > least ? bytesPerSecond / 2 : least;
}

void initMember(Member* m, const MeetEndpoint& from, uint64_t nonce, uint32_t now, uint32_t bytesPerSecond) {
    m->where = from;
    m->nonce = nonce;
    m->lastHeard = now;
    m->budget = fullBucket(relayBurst(bytesPerSecond), now);
}

void openRoom(const MeetEndpoint& from, const MeetMessage& request, uint32_t now, MeetOutbox* out) {
    int32_t room = roomCount < limits.maxRooms ? freeRoom() : NO_ROOM;
    if (room == NO_ROOM) {
        MeetMessage m = blank(MEET_ERROR, request.nonce);
        m.detail = MEET_SERVER_FULL;
        reply(out, from, m);
        return;
    }
    Room& r = rooms[room];
    uint64_t code;
    do {
        uint8_t random[8];
        if (!ioSecureRandom(random, 8)) return;
        uint64_t bits = 0;
        for (int32_t i = 0; i < 8; ++i) bits = (bits << 8) | random[i];
        char text[MEET_CODE_CHARS];
        meetCodeFromBits(bits, text);
        if (limits.codePrefix != '\0') text[0] = limits.codePrefix;
        code = packCode(text);
    } while (findRoomByCode(code) != NO_ROOM);
    uint32_t bits = request.bitsPerSecond == 0 ? DEFAULT_ROOM_BITS_PER_SECOND : request.bitsPerSecond;
    if (bits > limits.maxRoomBitsPerSecond) bits = limits.maxRoomBitsPerSecond;
    if (bits < 8) bits = 8;
    r.state = ROOM_WAITING;
    r.code = code;
    r.created = now;
    r.bytesPerSecond = bits / 8;
    initMember(&r.members[0], from, request.nonce, now, r.bytesPerSecond);
    ++roomCount;
    ++meetCounters.roomsOpened;
    indexInsert(CODES, room);
    indexMember(room * 2);
    replyState(out, room * 2);
}

void joinRoom(const MeetEndpoint& from, const MeetMessage& request, uint32_t now, MeetOutbox* out) {
    // Every lookup holds a token of the server's miss rate, given back on a
    // hit: while guesses come faster than that rate, no code is looked up at
    // all, and a guess that is not looked up cannot hit.
    if (!takeTokens(&badCodes, 1, limits.badCodesPerSecond, limits.badCodesPerSecond, now)) {
        ++meetCounters.dropped[DROP_CODE_GUESSES];
        return;
    }
    int32_t room = findRoomByCode(packCode(request.code));
    if (room == NO_ROOM) {
        takeSourceTokens(from.where, BAD_CODE_COST, now);  // a wrong code costs its sender more
        MeetMessage m = blank(MEET_ERROR, request.nonce);
        m.detail = MEET_NO_SUCH_ROOM;
        reply(out, from, m);
        return;
    }
    badCodes.milliTokens += 1000;
    Room& r = rooms[room];
    if (r.state != ROOM_WAITING) {
        MeetMessage m = blank(MEET_ERROR, request.nonce);
        m.detail = MEET_ROOM_FULL;
        reply(out, from, m);
        return;
    }
    initMember(&r.members[1], from, request.nonce, now, r.bytesPerSecond);
    r.members[0].budget.time = now;
    r.state = ROOM_PAIRED;
    ++meetCounters.roomsPaired;
    indexMember(room * 2 + 1);
    // Both hear at once, so both start sending to each other at once.
    replyState(out, room * 2);
    replyState(out, room * 2 + 1);
}

void takeRequest(const MeetEndpoint& from, const uint8_t* bytes, int32_t count, uint32_t now, MeetOutbox* out) {
    MeetMessage request;
    if (!decodeMeetMessage(bytes, count, &request) ||
        (request.type != MEET_HOST && request.type != MEET_JOIN && request.type != MEET_BYE)) {
        ++meetCounters.dropped[DROP_MALFORMED];
        return;
    }
    if (!takeSourceTokens(from.where, REQUEST_COST, now)) {
        ++meetCounters.dropped[DROP_RATE];
        return;
    }
    // A UDP source proves its address by echoing a cookie only it could have
    // received there; until then its only answer is a challenge of the same size.
    if (from.page < 0) {
        uint32_t epoch = now / COOKIE_EPOCH_MS;
        uint64_t current = cookieFor(from.where, epoch);
        if (request.cookie != current && request.cookie != cookieFor(from.where, epoch - 1)) {
            if (request.cookie != 0) ++meetCounters.dropped[DROP_BAD_COOKIE];
            MeetMessage m = blank(MEET_CHALLENGE, request.nonce);
            m.cookie = current;
            reply(out, from, m);
            return;
        }
    }
    int32_t entry = findMember(from);
    if (entry != NO_ROOM) {
        Member& self = rooms[entry >> 1].members[entry & 1];
        bool sameRoom = self.nonce == request.nonce &&
                        (request.type != MEET_JOIN || rooms[entry >> 1].code == packCode(request.code));
        if (sameRoom && request.type != MEET_BYE) {
            // A repeated request: the copy missed the reply, or keeps its router's port open.
            self.lastHeard = now;
            replyState(out, entry);
            return;
        }
        closeRoom(entry >> 1, out, true, &from);
    }
    switch (request.type) {
    case MEET_HOST: openRoom(from, request, now, out); break;
    case MEET_JOIN: joinRoom(from, request, now, out); break;
    default: reply(out, from, blank(MEET_CLOSED, request.nonce)); break;
    }
}

void relay(const MeetEndpoint& from, const uint8_t* bytes, int32_t count, uint32_t now, MeetOutbox* out) {
    int32_t entry = findMember(from);
    if (entry == NO_ROOM) {
        ++meetCounters.dropped[DROP_STRANGER];
        return;
    }
    Room& room = rooms[entry >> 1];
    Member& self = room.members[entry & 1];
    if (room.state != ROOM_PAIRED) {
        ++meetCounters.dropped[DROP_UNPAIRED];
        return;
    }
    if (count > MEET_MAX_RELAY_BYTES) {
        ++meetCounters.dropped[DROP_OVERSIZED];
        return;
    }
    self.lastHeard = now;
    int64_t cost = count + MEET_LINE_OVERHEAD_BYTES;
    if (!takeTokens(&self.budget, cost, room.bytesPerSecond, relayBurst(room.bytesPerSecond), now)) {
        ++meetCounters.dropped[DROP_BUDGET];
        return;
    }
    int64_t total = limits.maxRelayBitsPerSecond / 8;
    if (!takeTokens(&relayTotal, cost, total, total, now)) {
        ++meetCounters.dropped[DROP_RELAY_CAP];
        return;
    }
    MeetSend* s = newSend(out, room.members[1 - (entry & 1)].where);
    if (s == nullptr) return;
    s->bytes = bytes;
    s->count = count;
    ++meetCounters.relayedDatagrams;
    meetCounters.relayedBytes += static_cast<uint64_t>(count);
}

}  // namespace

void meetStart(const MeetLimits& given, const uint8_t secret[16]) {
    limits = given;
    if (limits.maxRooms > MEET_ROOM_CAPACITY) limits.maxRooms = MEET_ROOM_CAPACITY;
    std::memcpy(secretKey, secret, 16);
    std::memset(rooms, 0, sizeof rooms);
    std::memset(sources, 0, sizeof sources);
    std::memset(&meetCounters, 0, sizeof meetCounters);
    for (int32_t& c : codeIndex) c = NO_ROOM;
    for (int32_t& m : memberIndex) m = NO_ROOM;
    for (int32_t& p : pageMember) p = NO_ROOM;
    roomCount = 0;
    sweepCursor = 0;
    nextFreeRoom = 0;
    relayTotal = fullBucket(limits.maxRelayBitsPerSecond / 8, 0);
    badCodes = fullBucket(limits.badCodesPerSecond, 0);
}

void meetTakeDatagram(const MeetEndpoint& from, const uint8_t* bytes, int32_t count, uint32_t nowMs, MeetOutbox* out) {
    ++meetCounters.datagramsIn;
    meetCounters.bytesIn += static_cast<uint64_t>(count);
    if (isMeetDatagram(bytes, count)) {
        takeRequest(from, bytes, count, nowMs, out);
    } else {
        relay(from, bytes, count, nowMs, out);
    }
}

void meetPageClosed(int32_t page, MeetOutbox* out) {
    if (page < 0 || page >= MEET_PAGE_CAPACITY || pageMember[page] == NO_ROOM) return;
    MeetEndpoint self = {{}, page};
    closeRoom(pageMember[page] >> 1, out, true, &self);
}

bool meetAdmitSource(const NetEndpoint& address, uint32_t nowMs) {
    if (takeSourceTokens(address, REQUEST_COST, nowMs)) return true;
    ++meetCounters.dropped[DROP_RATE];
    return false;
}

void meetSweep(uint32_t nowMs, int32_t count) {
    for (int32_t n = 0; n < count; ++n) {
        int32_t i = sweepCursor;
        sweepCursor = (sweepCursor + 1) & (MEET_ROOM_CAPACITY - 1);
        Room& r = rooms[i];
        if (r.state == ROOM_FREE) continue;
        // A waiting host may sit in front of its notice for minutes without a
        // word, so a waiting room lives its whole wait; a paired one until both are quiet.
        uint32_t quiet = nowMs - r.members[0].lastHeard;
        if (r.state == ROOM_PAIRED && nowMs - r.members[1].lastHeard < quiet) quiet = nowMs - r.members[1].lastHeard;
        bool expired = r.state == ROOM_WAITING ? nowMs - r.created >= limits.waitMs : quiet >= limits.idleMs;
        if (expired) {
            closeRoom(i, nullptr, false, nullptr);
            ++meetCounters.roomsExpired;
        }
    }
}

void meetRoomFigures(int32_t* waiting, int32_t* paired) {
    int32_t w = 0, p = 0;
    for (const Room& r : rooms) {
        w += r.state == ROOM_WAITING;
        p += r.state == ROOM_PAIRED;
    }
    *waiting = w;
    *paired = p;
}

const char* meetDropName(int32_t kind) {
    static const char* const names[MEET_DROP_KINDS] = {
        "malformed", "rate", "stranger", "unpaired", "oversized", "budget",
        "relay-cap", "bad-cookie", "code-guesses", "page-backlog", "page-protocol", "outbox",
    };
    return kind >= 0 && kind < MEET_DROP_KINDS ? names[kind] : "?";
}
