// Rooms without sockets: pairing by code, the relay, and every abuse limit, on a clock the test sets.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "meet/rooms.h"

namespace {

// Drives the room logic directly: the tests build endpoints, feed datagrams to meetTakeDatagram
// through the fixture's send() and read the answers from an outbox. On top of send(), ask() adds
// the cookie round trip, host() opens a room and pair() fills one. Time is the member now, moved
// by hand, so rates, waits and cookie ages don't depend on how fast a test runs. The rooms and
// meetCounters live outside the fixture; meetStart has to run before each test because many checks
// compare counters with exact totals.
MeetEndpoint udp(uint8_t host, uint16_t port) {
    MeetEndpoint e = {};
    e.where.address = ipv4Address(10, 0, 0, host);
    e.where.port = port;
    e.page = -1;
    return e;
}

// The IPv6 endpoint whose first four bytes are those of udp(host, port).
MeetEndpoint udp6(uint8_t host, uint16_t port) {
    MeetEndpoint e = udp(host, port);
    // The bytes and the port stay those of udp(), so the two endpoints differ in family alone and
    // a lookup that ignores the family would mix them up.
    e.where.address.family = NET_IPV6;
    return e;
}

// Pages share port 40000, so the page number is what tells two pages at one address apart. ask()
// takes a number of 0 or more as a page and skips the challenge.
MeetEndpoint page(int32_t number, uint8_t host) {
    MeetEndpoint e = udp(host, 40000);
    e.page = number;
    return e;
}

// Compares the page number too, so a page and a UDP copy at the same address and port count as
// different.
bool same(const MeetEndpoint& a, const MeetEndpoint& b) {
    return a.page == b.page && a.where.port == b.where.port && sameAddress(a.where.address, b.where.address);
}

// One datagram the server sent. The bytes are copied out because the next send() fills the outbox
// again.
struct Heard {
    MeetEndpoint to;
    std::vector<uint8_t> bytes;
};

class Rooms : public testing::Test {
protected:
    // Starts with the default limits. A test that needs others calls start() again before it opens
    // its rooms.
    void SetUp() override { start(MeetLimits()); }

    void start(const MeetLimits& limits) {
        const uint8_t secret[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
        meetStart(limits, secret);
    }

    // Everything the server sends for one datagram.
    std::vector<Heard> send(const MeetEndpoint& from, const uint8_t* bytes, int32_t count) {
        // The outbox is kept between calls; without this reset, answers to an earlier datagram
        // would be read as answers to this one.
        outbox.count = 0;
        meetTakeDatagram(from, bytes, count, now, &outbox);
        std::vector<Heard> heard;
        for (int32_t i = 0; i < outbox.count; ++i) {
            const MeetSend& s = outbox.sends[i];
            heard.push_back({s.to, std::vector<uint8_t>(s.bytes, s.bytes + s.count)});
        }
        return heard;
    }

    std::vector<Heard> send(const MeetEndpoint& from, const MeetMessage& m) {
        uint8_t bytes[MEET_DATAGRAM_BYTES];
        encodeMeetMessage(m, bytes);
        return send(from, bytes, MEET_DATAGRAM_BYTES);
    }

    // The cookie stays zero, as in a first request from an address that has proven nothing; ask()
    // fills it in afterwards.
    static MeetMessage request(uint8_t type, uint64_t nonce, const char* code = nullptr, uint32_t bits = 28800) {
        MeetMessage m;
        std::memset(&m, 0, sizeof m);
        m.type = type;
        m.nonce = nonce;
        m.bitsPerSecond = bits;
        // Copies exactly MEET_CODE_CHARS bytes and needs no terminator, so the code field of a
        // decoded message can be passed as it is.
        if (code != nullptr) std::memcpy(m.code, code, MEET_CODE_CHARS);
        return m;
    }

    // Uses EXPECT and not ASSERT because gtest's ASSERT can return only from a function without a
    // result.
    static MeetMessage decoded(const Heard& h) {
        MeetMessage m;
        EXPECT_TRUE(decodeMeetMessage(h.bytes.data(), static_cast<int32_t>(h.bytes.size()), &m));
        return m;
    }

    // A request after the challenge, as a copy sends it; all that is sent in answer.
    std::vector<Heard> ask(const MeetEndpoint& from, MeetMessage m) {
        if (from.page < 0) {
            std::vector<Heard> challenge = send(from, m);
            // Anything but a single challenge is handed back as it came. That lets a test see
            // silence, for example when a rate limit swallowed the request.
            if (challenge.size() != 1 || decoded(challenge[0]).type != MEET_CHALLENGE) return challenge;
            // The second datagram repeats the first, nonce included, with the cookie added. One
            // ask() from a UDP endpoint thus sends two datagrams, which matters where request
            // rates are counted.
            m.cookie = decoded(challenge[0]).cookie;
        }
        return send(from, m);
    }

    // Expects exactly one answer, so it doesn't suit a host whose new nonce closes a paired room:
    // that gives two. Returns an empty string when nothing was heard.
    std::string host(const MeetEndpoint& from, uint64_t nonce, uint32_t bits = 28800) {
        std::vector<Heard> heard = ask(from, request(MEET_HOST, nonce, nullptr, bits));
        EXPECT_EQ(heard.size(), 1u);
        if (heard.empty()) return "";
        MeetMessage m = decoded(heard[0]);
        EXPECT_EQ(m.type, MEET_ROOM);
        return std::string(m.code, MEET_CODE_CHARS);
    }

    // Hosts at a and joins from b: a paired room.
    void pair(const MeetEndpoint& a, const MeetEndpoint& b, uint32_t bits = 28800) {
        std::string code = host(a, 1, bits);
        // The joiner keeps the default bits. The line speed test passes 1000000 for the host and
        // expects more than 28800 to get through, so the room's speed must follow the host's
        // request.
        std::vector<Heard> heard = ask(b, request(MEET_JOIN, 2, code.c_str()));
        // Both members hear of the pairing, hence two. A failed ASSERT here leaves this helper
        // only; the calling test runs on.
        ASSERT_EQ(heard.size(), 2u);
    }

    MeetOutbox outbox;
    // The server's clock in milliseconds, passed along with each datagram.
    uint32_t now = 1000;
};

TEST_F(Rooms, hostAndJoinHearEachOthersEndpointAndTheirRoles) {
    MeetEndpoint a = udp(1, 5000), b = udp(2, 6000);
    std::vector<Heard> hosted = ask(a, request(MEET_HOST, 11));
    ASSERT_EQ(hosted.size(), 1u);
    MeetMessage room = decoded(hosted[0]);
    EXPECT_EQ(room.type, MEET_ROOM);
    EXPECT_EQ(room.nonce, 11u);
    EXPECT_EQ(room.port, 5000);  // the host as the server sees it
    // One zero byte more than the code, so that it can be used as a C string below.
    char code[MEET_CODE_CHARS + 1] = {};
    std::memcpy(code, room.code, MEET_CODE_CHARS);
    char checked[MEET_CODE_CHARS];
    EXPECT_TRUE(normaliseMeetCode(code, checked)) << code;

    std::vector<Heard> joined = ask(b, request(MEET_JOIN, 22, code));
    ASSERT_EQ(joined.size(), 2u);
    for (const Heard& h : joined) {
        MeetMessage m = decoded(h);
        EXPECT_EQ(m.type, MEET_PEER);
        // The order of the two answers is left open here; each is matched to its receiver by
        // endpoint.
        bool toHost = same(h.to, a);
        EXPECT_TRUE(toHost || same(h.to, b));
        EXPECT_EQ(m.detail, toHost ? 1 : 0) << "the host leads, the joiner follows";
        // The join causes both messages, yet the host's carries 11, the nonce of its own earlier
        // request, so the server has to keep it with the room.
        EXPECT_EQ(m.nonce, toHost ? 11u : 22u);
        EXPECT_EQ(m.addressKind, MEET_ADDRESS_IPV4);
        EXPECT_EQ(m.port, toHost ? 6000 : 5000);
        EXPECT_EQ(m.address[15], toHost ? 2 : 1);
        EXPECT_EQ(std::memcmp(m.code, code, MEET_CODE_CHARS), 0);
    }
}

TEST_F(Rooms, gameBytesGoUnchangedToTheOtherMemberAndNowhereElse) {
    MeetEndpoint a = udp(1, 5000), b = udp(2, 6000), c = udp(3, 7000);
    pair(a, b);
    uint8_t state[40] = {0xCE, 0x01, 7};
    uint8_t ping[5] = {0xFF, 0x5A, 0x4D, 0x01, 9};  // a ping whose bytes start like the magic
    // The sender is known by its whole endpoint. The refused cases change one part at a time:
    // another address, another port, another family, or a member's own datagram that is one byte
    // too long.
    struct Case {
        const char* what;
        MeetEndpoint from;
        const uint8_t* bytes;
        int32_t count;
        bool relayed;
        MeetEndpoint to;
    } cases[] = {
        {"host to joiner", a, state, 40, true, b},
        {"joiner to host", b, ping, 5, true, a},
        {"a stranger", c, state, 40, false, {}},
        {"the host's address from another port", udp(1, 5001), state, 40, false, {}},
        {"the host's bytes and port as an IPv6 address", udp6(1, 5000), state, 40, false, {}},
        {"oversized", a, std::vector<uint8_t>(MEET_MAX_RELAY_BYTES + 1).data(), MEET_MAX_RELAY_BYTES + 1, false, {}},
    };
    for (const Case& t : cases) {
        std::vector<Heard> heard = send(t.from, t.bytes, t.count);
        ASSERT_EQ(heard.size(), t.relayed ? 1u : 0u) << t.what;
        if (!t.relayed) continue;
        EXPECT_TRUE(same(heard[0].to, t.to)) << t.what;
        EXPECT_EQ(heard[0].bytes, std::vector<uint8_t>(t.bytes, t.bytes + t.count)) << t.what;
    }
    // The stranger, the wrong port and the wrong family make three. The oversized datagram comes
    // from a member and is counted apart.
    EXPECT_EQ(meetCounters.dropped[DROP_STRANGER], 3u);
    EXPECT_EQ(meetCounters.dropped[DROP_OVERSIZED], 1u);
}

TEST_F(Rooms, eachCopyLearnsTheOthersEndpointInItsOwnFamily) {
    MeetEndpoint four = udp(1, 5000), six = udp6(2, 6000);
    // Sets a byte beyond the first four, so that an IPv6 address cut down to IPv4 length would
    // fail the comparison below.
    six.where.address.bytes[15] = 0x66;
    std::string code = host(four, 1);
    std::vector<Heard> joined = ask(six, request(MEET_JOIN, 2, code.c_str()));
    ASSERT_EQ(joined.size(), 2u);
    // An IPv4 address travels in its mapped form: ten zero bytes, FF FF, then 10.0.0.1.
    const uint8_t mappedFour[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 10, 0, 0, 1};
    for (const Heard& h : joined) {
        MeetMessage told = decoded(h);
        bool toFour = same(h.to, four);
        EXPECT_TRUE(toFour || same(h.to, six));
        // The kind is that of the peer's address and not the receiver's: the IPv4 copy is told an
        // IPv6 address and the other way round.
        EXPECT_EQ(told.addressKind, toFour ? MEET_ADDRESS_IPV6 : MEET_ADDRESS_IPV4);
        EXPECT_EQ(told.port, toFour ? 6000 : 5000);
        EXPECT_EQ(std::memcmp(told.address, toFour ? six.where.address.bytes : mappedFour, 16), 0);
    }
    // The relay has to cross families as well: the datagram comes from the IPv6 member and leaves
    // for the IPv4 one.
    std::vector<Heard> relayed = send(six, std::vector<uint8_t>{0xCE, 0x01, 1}.data(), 3);
    ASSERT_EQ(relayed.size(), 1u);
    EXPECT_TRUE(same(relayed[0].to, four));
}

TEST_F(Rooms, anUnprovenAddressGetsOnlyAChallengeNoLargerThanItsRequest) {
    MeetEndpoint a = udp(1, 5000);
    std::string code = host(a, 1);
    uint64_t cookieOfA = 0;
    {
        // Stops at the challenge by using send(), to get hold of a cookie that belongs to another
        // address than those in the cases.
        std::vector<Heard> c = send(a, request(MEET_HOST, 5));
        cookieOfA = decoded(c[0]).cookie;
    }
    struct Case {
        const char* what;
        uint8_t type;
        uint64_t cookie;
        // A zero cookie is an ordinary first request and adds nothing to DROP_BAD_COOKIE; a wrong
        // one that isn't zero does.
        bool badCookie;
    } cases[] = {
        {"first host", MEET_HOST, 0, false},
        {"first join", MEET_JOIN, 0, false},
        {"forged cookie", MEET_HOST, 0x123456789ull, true},
        {"another address's cookie", MEET_JOIN, cookieOfA, true},
        {"bye", MEET_BYE, 0, false},
    };
    uint8_t last = 100;
    for (const Case& c : cases) {
        // Taken anew for each case, since earlier cases and the host above have already moved the
        // counters.
        uint64_t opened = meetCounters.roomsOpened, bad = meetCounters.dropped[DROP_BAD_COOKIE];
        MeetMessage m = request(c.type, 3, code.c_str());
        m.cookie = c.cookie;
        std::vector<Heard> heard = send(udp(++last, 5000), m);
        ASSERT_EQ(heard.size(), 1u) << c.what;
        // The sender address of a UDP datagram may be made up, so the answer must not carry more
        // bytes to it than the server was sent.
        EXPECT_LE(heard[0].bytes.size(), static_cast<size_t>(MEET_DATAGRAM_BYTES)) << c.what;
        EXPECT_EQ(decoded(heard[0]).type, MEET_CHALLENGE) << c.what;
        EXPECT_EQ(meetCounters.roomsOpened, opened) << c.what;
        EXPECT_EQ(meetCounters.dropped[DROP_BAD_COOKIE] - bad, c.badCookie ? 1u : 0u) << c.what;
    }
    // The cookie still holds a minute on, and not after two.
    MeetEndpoint late = udp(200, 5000);
    std::vector<Heard> c = send(late, request(MEET_HOST, 9));
    MeetMessage again = request(MEET_HOST, 9);
    again.cookie = decoded(c[0]).cookie;
    // At 31 seconds the cookie still opens a room. After the next step it is 31 + 120 = 151
    // seconds old and brings a challenge again.
    now += 31000;
    EXPECT_EQ(decoded(send(late, again)[0]).type, MEET_ROOM);
    now += 120000;
    EXPECT_EQ(decoded(send(late, request(MEET_HOST, 10)) [0]).type, MEET_CHALLENGE);
    again.nonce = 10;
    EXPECT_EQ(decoded(send(late, again)[0]).type, MEET_CHALLENGE);
}

TEST_F(Rooms, aRepeatedRequestIsAnsweredAgainAndANewNonceStartsAfresh) {
    MeetEndpoint a = udp(1, 5000), b = udp(2, 6000);
    std::string code = host(a, 1);
    // The same endpoint and nonce mean a repeat, as when an answer was lost: the old code comes
    // back and roomsOpened stays at 1.
    EXPECT_EQ(host(a, 1), code);
    EXPECT_EQ(meetCounters.roomsOpened, 1u);
    std::vector<Heard> joined = ask(b, request(MEET_JOIN, 2, code.c_str()));
    ASSERT_EQ(joined.size(), 2u);
    std::vector<Heard> again = ask(b, request(MEET_JOIN, 2, code.c_str()));
    // One answer and not two: a repeated join is answered to the joiner alone, and the host isn't
    // told again.
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(decoded(again[0]).type, MEET_PEER);
    // A new room from the host closes the old one and tells the joiner.
    std::vector<Heard> fresh = ask(a, request(MEET_HOST, 3));
    // The new nonce replaces the room: first the old joiner hears MEET_CLOSED, then the host gets
    // its new code.
    ASSERT_EQ(fresh.size(), 2u);
    EXPECT_TRUE(same(fresh[0].to, b));
    EXPECT_EQ(decoded(fresh[0]).type, MEET_CLOSED);
    EXPECT_EQ(decoded(fresh[1]).type, MEET_ROOM);
    EXPECT_NE(std::string(decoded(fresh[1]).code, MEET_CODE_CHARS), code);
}

TEST_F(Rooms, joinsThatCannotBeHadAreRefusedWithTheReason) {
    MeetLimits limits;
    limits.maxRooms = 2;
    start(limits);
    std::string first = host(udp(1, 1), 1);
    host(udp(2, 1), 1);
    // Fills the first room. With the second still waiting, both of the two allowed rooms are
    // taken, which sets up the full-room and full-server cases.
    ask(udp(3, 1), request(MEET_JOIN, 1, first.c_str()));
    struct Case {
        const char* what;
        MeetMessage request;
        uint8_t type;
        uint8_t detail;
    } cases[] = {
        {"unknown code", request(MEET_JOIN, 4, "ZZZZZZZZ"), MEET_ERROR, MEET_NO_SUCH_ROOM},
        {"a third copy", request(MEET_JOIN, 4, first.c_str()), MEET_ERROR, MEET_ROOM_FULL},
        {"one room too many", request(MEET_HOST, 4), MEET_ERROR, MEET_SERVER_FULL},
    };
    uint8_t host = 10;
    for (const Case& c : cases) {
        std::vector<Heard> heard = ask(udp(++host, 1), c.request);
        ASSERT_EQ(heard.size(), 1u) << c.what;
        EXPECT_EQ(decoded(heard[0]).type, c.type) << c.what;
        EXPECT_EQ(decoded(heard[0]).detail, c.detail) << c.what;
    }
}

TEST_F(Rooms, guessingCodesFromManyAddressesGetsFewLookups) {
    std::string code = host(udp(250, 1), 1);
    // A thousand guesses in half a second from a thousand addresses: the
    // server's burst of misses is answered, the rest are not even looked up,
    // not even a right one.
    int32_t answered = 0;
    for (int32_t i = 0; i < 1000; ++i) {
        MeetEndpoint from = udp(static_cast<uint8_t>(i), static_cast<uint16_t>(1000 + i));
        from.where.address.bytes[2] = static_cast<uint8_t>(1 + (i >> 8));
        answered += static_cast<int32_t>(ask(from, request(MEET_JOIN, 1, "ABCDEFGH")).size());
        // Moves the clock one millisecond for every second guess, so 1000 guesses take 500 ms.
        now += i % 2;
    }
    // Each answered guess adds one. Twice the rate has to cover the burst and what half a second
    // gives back.
    EXPECT_LE(answered, 2 * MeetLimits().badCodesPerSecond);
    EXPECT_GE(meetCounters.dropped[DROP_CODE_GUESSES], 900u);
    // Neither address has asked before. The guesser also moves to a new one after each answer, so
    // the silence comes from the shared limit on misses and not from a limit on one source.
    MeetEndpoint friendOfHost = udp(251, 1), guesser = udp(252, 1);
    while (!ask(guesser, request(MEET_JOIN, 1, "ABCDEFGH")).empty()) guesser.where.address.bytes[1]++;  // until none is left
    EXPECT_TRUE(ask(friendOfHost, request(MEET_JOIN, 2, code.c_str())).empty());
    // A second later the right code gets in again, and a hit costs the rate nothing.
    now += 1000;
    EXPECT_EQ(ask(friendOfHost, request(MEET_JOIN, 2, code.c_str())).size(), 2u);
}

TEST_F(Rooms, aFloodingSourceIsHeardAtItsRateOnly) {
    MeetEndpoint a = udp(1, 5000);
    int32_t answered = 0;
    // Uses send() without a cookie, so one datagram gives at most one answer, a challenge. The
    // clock stands still, so nothing is given back between them.
    for (int32_t i = 0; i < 500; ++i) answered += static_cast<int32_t>(send(a, request(MEET_HOST, 1)).size());
    EXPECT_EQ(answered, 2 * MeetLimits().requestsPerSecond);  // the burst
    // Other ports of the same address share the limit; another address does not.
    EXPECT_TRUE(send(udp(1, 5001), request(MEET_HOST, 1)).empty());
    EXPECT_EQ(send(udp(2, 5000), request(MEET_HOST, 1)).size(), 1u);
    now += 1000;
    answered = 0;
    for (int32_t i = 0; i < 500; ++i) answered += static_cast<int32_t>(send(a, request(MEET_HOST, 1)).size());
    // The burst holds two seconds' worth, but one second gives back one second's worth.
    EXPECT_EQ(answered, MeetLimits().requestsPerSecond);
}

TEST_F(Rooms, theRelayKeepsToTheRoomsLineSpeed) {
    struct Case {
        uint32_t bits;
        int32_t datagramBytes;
    } cases[] = {{9600, 100}, {28800, 600}, {1000000, 600}};
    for (const Case& c : cases) {
        MeetLimits limits;
        limits.maxRoomBitsPerSecond = 115200;
        // A fresh start for each speed, so the drops counted below belong to that speed. From the
        // variable start on, the name no longer means this method.
        start(limits);
        MeetEndpoint a = udp(1, 5000), b = udp(2, 6000);
        pair(a, b, c.bits);
        std::vector<uint8_t> datagram(static_cast<size_t>(c.datagramBytes), 0xCE);
        // Ten seconds of a sender that ignores every budget: a datagram a millisecond.
        uint32_t start = now;
        int64_t relayedBytes = 0;
        for (int32_t ms = 0; ms < 10000; ++ms, ++now) {
            // send() returns one entry when the datagram was relayed and none when it was dropped.
            // The overhead is added because the budget is for the line, which carries headers too.
            relayedBytes += static_cast<int64_t>(send(a, datagram.data(), c.datagramBytes).size()) *
                            (c.datagramBytes + MEET_LINE_OVERHEAD_BYTES);
        }
        // In bytes a second: 9600 bits give 1200, 28800 give 3600, and 1000000 is cut to 115200,
        // which gives 14400.
        int64_t perSecond = std::min<uint32_t>(c.bits, limits.maxRoomBitsPerSecond) / 8;
        // Ten seconds at the speed plus a burst of half a second, but at least 4152 bytes: 12000 +
        // 4152 = 16152 at 9600 bits, and 144000 + 7200 = 151200 at 115200.
        int64_t allowed = perSecond * (now - start) / 1000 + std::max<int64_t>(perSecond / 2, 2 * (2048 + 28));
        EXPECT_LE(relayedBytes, allowed) << c.bits;
        // The lower bound catches a budget that is too tight: a relay that dropped everything
        // would pass the check above.
        EXPECT_GE(relayedBytes, allowed * 8 / 10) << c.bits;
        EXPECT_GT(meetCounters.dropped[DROP_BUDGET], 0u) << c.bits;
    }
}

TEST_F(Rooms, roomsCloseAfterTheirWaitOrWhenNobodySends) {
    MeetLimits limits;
    limits.waitMs = 600000;
    limits.idleMs = 60000;
    start(limits);
    MeetEndpoint waiting = udp(1, 1), kept = udp(2, 1), a = udp(3, 1), b = udp(4, 1), c = udp(5, 1), d = udp(6, 1);
    host(waiting, 1);
    host(kept, 1);
    pair(a, b);
    pair(c, d);
    uint8_t state[30] = {0xCE, 0x01};
    // A turn of 50 seconds is below the 60 seconds of idling, so a room used in each turn isn't
    // idle at the sweep. The pair a and b is 100 seconds old by the second.
    for (int32_t turn = 0; turn < 12; ++turn) {  // to just past the wait
        now += 50000;
        host(kept, 1);                  // polls while it waits
        send(c, state, sizeof state);  // keeps playing through the relay
        meetSweep(now, MEET_ROOM_CAPACITY);
    }
    int32_t w = 0, p = 0;
    meetRoomFigures(&w, &p);
    EXPECT_EQ(w, 0) << "a waiting room lives its wait at most";
    EXPECT_EQ(p, 1) << "the idle pair is gone, the playing one stays";
    // The room that was never polled, the polled one that reached its wait, and the idle pair.
    EXPECT_EQ(meetCounters.roomsExpired, 3u);
    EXPECT_EQ(send(a, state, sizeof state).size(), 0u);
    EXPECT_EQ(send(c, state, sizeof state).size(), 1u);
}

TEST_F(Rooms, aRelayOnlyServerNamesNoEndpointButRelaysAndRepeatsTheRoleAndCode) {
    MeetLimits limits;
    limits.relayOnly = true;
    start(limits);
    MeetEndpoint a = udp(1, 5000), b = udp(2, 6000);
    std::string code = host(a, 1);
    std::vector<Heard> joined = ask(b, request(MEET_JOIN, 2, code.c_str()));
    ASSERT_EQ(joined.size(), 2u);
    for (const Heard& h : joined) {
        MeetMessage m = decoded(h);
        EXPECT_EQ(m.type, MEET_PEER);
        EXPECT_EQ(m.addressKind, MEET_ADDRESS_NONE);
        EXPECT_EQ(m.port, 0);
        // Byte 15 held 1 or 2 where endpoints were named, so here it would show the address even
        // if the kind said none.
        EXPECT_EQ(m.address[15], 0) << "nothing of the other's address leaks";
        EXPECT_EQ(m.detail, same(h.to, a) ? 1 : 0);
        EXPECT_EQ(std::string(m.code, MEET_CODE_CHARS), code);
    }
    uint8_t state[30] = {0xCE, 0x01};
    std::vector<Heard> relayed = send(a, state, sizeof state);
    ASSERT_EQ(relayed.size(), 1u);
    EXPECT_TRUE(same(relayed[0].to, b));
}

TEST_F(Rooms, aPageIsReachedOnlyThroughTheServerAndItsEndClosesTheRoom) {
    MeetEndpoint p = page(7, 1), b = udp(2, 6000);
    std::vector<Heard> hosted = ask(p, request(MEET_HOST, 1));  // a page needs no cookie
    ASSERT_EQ(hosted.size(), 1u);
    MeetMessage room = decoded(hosted[0]);
    ASSERT_EQ(room.type, MEET_ROOM);
    std::vector<Heard> joined = ask(b, request(MEET_JOIN, 2, room.code));
    ASSERT_EQ(joined.size(), 2u);
    // Both sides are told no address: the page doesn't learn the UDP copy's either, so all their
    // traffic has to take the relay.
    for (const Heard& h : joined) EXPECT_EQ(decoded(h).addressKind, MEET_ADDRESS_NONE);
    uint8_t state[30] = {0xCE, 0x01};
    std::vector<Heard> relayed = send(b, state, sizeof state);
    ASSERT_EQ(relayed.size(), 1u);
    EXPECT_EQ(relayed[0].to.page, 7);
    relayed = send(page(7, 1), state, sizeof state);
    ASSERT_EQ(relayed.size(), 1u);
    EXPECT_TRUE(same(relayed[0].to, b));
    // meetPageClosed is called directly and not through send(), so the outbox has to be emptied
    // here.
    outbox.count = 0;
    meetPageClosed(7, &outbox);
    ASSERT_EQ(outbox.count, 1);
    EXPECT_TRUE(same(outbox.sends[0].to, b));
    // Reads the raw reply: the type is the byte after the four bytes of magic.
    EXPECT_EQ(outbox.sends[0].reply[4], MEET_CLOSED);
    EXPECT_TRUE(send(b, state, sizeof state).empty());
}

TEST_F(Rooms, byeClosesTheRoomAndTellsTheOther) {
    MeetEndpoint a = udp(1, 5000), b = udp(2, 6000);
    pair(a, b);
    // Leaves with nonce 2, the one pair() joined with. A bye needs a cookie like the other
    // requests, so it goes through ask().
    std::vector<Heard> heard = ask(b, request(MEET_BYE, 2));
    // The member left behind hears first, then the one that said bye gets its answer.
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_TRUE(same(heard[0].to, a));
    EXPECT_EQ(decoded(heard[0]).type, MEET_CLOSED);
    EXPECT_TRUE(same(heard[1].to, b));
    uint8_t state[30] = {0xCE, 0x01};
    EXPECT_TRUE(send(a, state, sizeof state).empty());
}

}  // namespace

namespace {

TEST_F(Rooms, everyOpenRoomStaysFindableWhileOthersCloseAroundIt) {
    // Enough rooms that the code and member indexes hold long probe runs,
    // then two of three closed in a scattered order.
    constexpr int32_t COUNT = 6000;
    auto copyAt = [](int32_t i, uint8_t side) {
        MeetEndpoint e = udp(static_cast<uint8_t>(i), static_cast<uint16_t>(2000 + side));
        e.where.address.bytes[1] = side;
        e.where.address.bytes[2] = static_cast<uint8_t>(i >> 8);
        return e;
    };
    std::vector<std::string> codes;
    for (int32_t i = 0; i < COUNT; ++i) codes.push_back(host(copyAt(i, 1), 1));
    for (int32_t k = 0; k < COUNT; ++k) {
        // 7919 and 6000 share no factor, so each room comes up exactly once, in the order 0, 1919,
        // 3838, 5757, 1676 and so on.
        int32_t i = (k * 7919) % COUNT;
        if (i % 3 != 0) {
            // Closes 4000 of the 6000 rooms. They are still waiting, so there is no other member
            // to tell and one answer comes back.
            ASSERT_EQ(ask(copyAt(i, 1), request(MEET_BYE, 1)).size(), 1u);
        }
    }
    // Joins the 2000 rooms that are left, which tests the lookup by code after the closings.
    for (int32_t i = 0; i < COUNT; i += 3) {
        std::vector<Heard> joined = ask(copyAt(i, 2), request(MEET_JOIN, 2, codes[static_cast<size_t>(i)].c_str()));
        ASSERT_EQ(joined.size(), 2u) << i;
        EXPECT_TRUE(same(joined[0].to, copyAt(i, 1))) << i;
    }
    uint8_t state[30] = {0xCE, 0x01};
    for (int32_t i = 0; i < COUNT; i += 3) {
        // Relaying finds the room by the sender's endpoint and not by code, so this pass tests the
        // other index.
        std::vector<Heard> relayed = send(copyAt(i, 2), state, sizeof state);
        ASSERT_EQ(relayed.size(), 1u) << i;
        EXPECT_TRUE(same(relayed[0].to, copyAt(i, 1))) << i;
    }
}

}  // namespace

namespace {

TEST_F(Rooms, aServerOfSeveralGivesCodesWithItsOwnPrefix) {
    MeetLimits limits;
    limits.codePrefix = 'K';
    start(limits);
    for (uint8_t i = 1; i < 50; ++i) {
        std::string code = host(udp(i, 1), 1);
        EXPECT_EQ(code[0], 'K');
        char checked[MEET_CODE_CHARS];
        // The prefix is part of the code, and the whole must still be accepted when somebody types
        // it in.
        EXPECT_TRUE(normaliseMeetCode(code.c_str(), checked)) << code;
    }
}

}  // namespace
