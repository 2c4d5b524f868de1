// zor-meet on loopback: copies and pages meet and play through it, and hostile senders change nothing for them.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "meet/pages.h"
#include "meet/server.h"
#include "tests/net/relay/loopback_udp.h"
#include "tests/support/bound_port.h"

namespace {

// The server in a thread of this process, on ports the system picks.
struct RunningServer {
    // Clears the stop flag first, because the stop() of an earlier server in this process left it
    // set. The sockets are open before the thread starts, so a test can send as soon as the
    // constructor returns and the system holds the datagrams until meetRun reads them.
    explicit RunningServer(const MeetOptions& given = withFreePorts()) {
        meetStopRequested.store(false);
        ok = meetOpen(given, &udpPort, &pagePort);
        // When opening fails no thread runs, and stop() finds nothing to join.
        if (ok) thread = std::thread(meetRun);
    }
    // Joins even when an ASSERT leaves the test early; destroying a std::thread that is still
    // joinable would end the process.
    ~RunningServer() { stop(); }
    // May be called twice: after the first join the thread is no longer joinable. Tests call it
    // before they read meetCounters, because the server thread changes them while it runs.
    void stop() {
        meetStopRequested.store(true);
        if (thread.joinable()) thread.join();
    }
    static MeetOptions withFreePorts() {
        MeetOptions o;
        // Port 0 lets the system pick, so that tests don't collide with other programs. meetOpen
        // hands back the ports it got.
        o.udpPort = 0;
        o.pagePort = 0;
        o.statusEveryMs = 0;
        return o;
    }
    bool ok = false;
    uint16_t udpPort = 0, pagePort = 0;
    std::thread thread;
};

// A game copy as the server sees it: one UDP socket on loopback. It is bound at once so that its
// port is known before the first datagram and can be compared with the one the server reports.
struct Copy {
    Copy() {
        socket = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in any = loopback(0);
        bind(socket, reinterpret_cast<sockaddr*>(&any), sizeof any);
        port = boundPort(socket);
    }
    ~Copy() { close(socket); }
    void sendTo(uint16_t to, const uint8_t* bytes, int32_t count) const {
        sockaddr_in a = loopback(to);
        sendto(socket, bytes, static_cast<size_t>(count), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    // The next datagram within waitMs, or an empty one.
    std::vector<uint8_t> receive(int32_t waitMs = 2000) const {
        pollfd p = {socket, POLLIN, 0};
        if (poll(&p, 1, waitMs) != 1) return {};
        std::vector<uint8_t> bytes(4096);
        ssize_t got = recv(socket, bytes.data(), bytes.size(), 0);
        // An error and a datagram without bytes both come out empty, the same as a timeout.
        bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
        return bytes;
    }
    // A meet request through its challenge; the answer.
    MeetMessage ask(uint16_t server, uint8_t type, const char* code = nullptr) const {
        MeetMessage m = {};
        m.type = type;
        // The port serves as the nonce, so two copies open at once have different ones.
        m.nonce = port;
        m.bitsPerSecond = 28800;
        if (code != nullptr) std::memcpy(m.code, code, MEET_CODE_CHARS);
        uint8_t bytes[MEET_DATAGRAM_BYTES];
        MeetMessage answer = {};
        // The first round carries no cookie and is expected to bring a challenge; the second sends
        // the same request with the cookie. A second challenge is returned as the answer, and the
        // caller's check of the type then fails.
        for (int32_t round = 0; round < 2; ++round) {
            encodeMeetMessage(m, bytes);
            sendTo(server, bytes, MEET_DATAGRAM_BYTES);
            std::vector<uint8_t> got = receive();
            // A timeout leaves got empty. The caller then receives a message of zeros, whose type
            // isn't the one it waits for.
            if (!decodeMeetMessage(got.data(), static_cast<int32_t>(got.size()), &answer)) return {};
            if (answer.type != MEET_CHALLENGE) return answer;
            m.cookie = answer.cookie;
        }
        return answer;
    }
    // Owned by this object and closed in its destructor, so helpers take a Copy by reference.
    int socket;
    uint16_t port;
};

// A page's side of the WebSocket.
struct PageClient {
    explicit PageClient(uint16_t server, int32_t receiveBuffer = 0) {
        socket = ::socket(AF_INET, SOCK_STREAM, 0);
        // Set before connect(), because TCP settles how the receive window is scaled while
        // connecting; a small buffer set later may not hold the sender back.
        if (receiveBuffer > 0) setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in a = loopback(server);
        connected = connect(socket, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~PageClient() { close(socket); }
    // MSG_NOSIGNAL matters when the server has already closed the stream: the write would
    // otherwise raise SIGPIPE and end the test process.
    void write(const std::string& bytes) const { send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    bool upgrade() {
        write("GET / HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
              "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
        std::string reply;
        // TCP may deliver the reply in pieces, so it is gathered until the blank line that ends
        // the headers.
        while (reply.find("\r\n\r\n") == std::string::npos) {
            std::string more = read(2000);
            if (more.empty()) return false;
            reply += more;
        }
        // Whatever came after the headers already belongs to the first frame and is kept for
        // receive().
        pending = reply.substr(reply.find("\r\n\r\n") + 4);
        return reply.rfind("HTTP/1.1 101", 0) == 0;
    }
    // The opcode argument is the whole first byte, final-frame bit included: 0x82 is a complete
    // binary message, 0x89 a complete ping.
    void sendMessage(const uint8_t* bytes, int32_t count, uint8_t opcode = 0x82) const {
        std::string f(1, static_cast<char>(opcode));
        if (count < 126) {
            // The top bit says that a mask follows, and the other seven hold the length: 44 bytes
            // give 0xAC.
            f += static_cast<char>(0x80 | count);
        } else {
            f += static_cast<char>(0x80 | 126);
            // From 126 on, the length follows in two bytes, high byte first: 300 becomes 01 2C.
            // This form reaches to 65535.
            f += static_cast<char>(count >> 8);
            f += static_cast<char>(count & 0xFF);
        }
        const char mask[4] = {0x0F, 0x1E, 0x2D, 0x3C};
        f.append(mask, 4);
        // WebSocket clients must mask their payload. The four mask bytes repeat, and XOR with the
        // same ones at the server gives the payload back.
        for (int32_t i = 0; i < count; ++i) f += static_cast<char>(bytes[i] ^ mask[i & 3]);
        write(f);
    }
    // Empty stands for a timeout, a closed stream and an error alike; callers stop reading on any
    // of them.
    std::string read(int32_t waitMs) const {
        pollfd p = {socket, POLLIN, 0};
        if (poll(&p, 1, waitMs) != 1) return {};
        char buffer[65536];
        ssize_t got = recv(socket, buffer, sizeof buffer, 0);
        return got > 0 ? std::string(buffer, static_cast<size_t>(got)) : std::string();
    }
    // The next message from the server: its opcode and payload (opcode 0: none came).
    std::pair<uint8_t, std::vector<uint8_t>> receive(int32_t waitMs = 2000) {
        for (;;) {
            if (pending.size() >= 2) {
                // The server's frames carry no mask, so the payload begins right behind the
                // length.
                size_t length = static_cast<uint8_t>(pending[1]) & 0x7F, header = 2;
                if (length == 126 && pending.size() >= 4) {
                    length = static_cast<uint8_t>(pending[2]) << 8 | static_cast<uint8_t>(pending[3]);
                    header = 4;
                }
                // A frame is taken only when it is whole. For 300 bytes the second byte is 126 and
                // the next two are 01 2C, so 4 + 300 = 304 bytes are needed. If the length bytes
                // themselves are still missing, the header stays at 2 and the loop reads on.
                if (pending.size() >= header + length && (length < 126 || header == 4)) {
                    uint8_t opcode = static_cast<uint8_t>(pending[0]) & 0x0F;
                    std::vector<uint8_t> payload(pending.begin() + static_cast<long>(header),
                                                 pending.begin() + static_cast<long>(header + length));
                    // Removes this frame alone, since one read may have brought the start of the
                    // next.
                    pending.erase(0, header + length);
                    return {opcode, payload};
                }
            }
            // The wait applies to each read and not to the whole message.
            std::string more = read(waitMs);
            if (more.empty()) return {0, {}};
            pending += more;
        }
    }
    // True once the server has closed the stream (within waitMs).
    bool closedByServer(int32_t waitMs) const {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        while (std::chrono::steady_clock::now() < until) {
            pollfd p = {socket, POLLIN, 0};
            // Polls in slices of 100 ms, so the deadline is looked at again even when nothing
            // arrives.
            if (poll(&p, 1, 100) != 1) continue;
            char buffer[4096];
            // Data still on its way is thrown away. The end of the stream counts as closed, and so
            // does an error such as a reset.
            if (recv(socket, buffer, sizeof buffer, 0) <= 0) return true;
        }
        return false;
    }
    // A page gets no challenge, so one message out and one in are enough, unlike Copy::ask().
    MeetMessage ask(uint8_t type, const char* code = nullptr, uint32_t bitsPerSecond = 28800) {
        MeetMessage m = {};
        m.type = type;
        m.nonce = 77;
        m.bitsPerSecond = bitsPerSecond;
        if (code != nullptr) std::memcpy(m.code, code, MEET_CODE_CHARS);
        uint8_t bytes[MEET_DATAGRAM_BYTES];
        encodeMeetMessage(m, bytes);
        sendMessage(bytes, MEET_DATAGRAM_BYTES);
        auto [opcode, payload] = receive();
        MeetMessage answer = {};
        decodeMeetMessage(payload.data(), static_cast<int32_t>(payload.size()), &answer);
        return answer;
    }
    int socket;
    bool connected;
    // Bytes received but not yet handed out, shared by upgrade() and receive(). read() and
    // closedByServer() pass it by, so what they take from the socket is gone for receive().
    std::string pending;
};

// The first two bytes are those of a game datagram, so the server doesn't take it for a meet
// request; the mark tells packets apart. The length must be at least 2.
std::vector<uint8_t> statePacket(int32_t length, uint8_t mark) {
    std::vector<uint8_t> p(static_cast<size_t>(length), mark);
    p[0] = 0xCE;
    p[1] = 0x01;
    return p;
}

// Hosts at a and joins from b; true when both heard their peer.
bool pairCopies(const RunningServer& server, const Copy& a, const Copy& b) {
    MeetMessage room = a.ask(server.udpPort, MEET_HOST);
    if (room.type != MEET_ROOM) return false;
    MeetMessage joined = b.ask(server.udpPort, MEET_JOIN, room.code);
    // The host's notice waits in its socket from the moment of the join. It has to be read here,
    // or the test would take it for the first relayed datagram.
    std::vector<uint8_t> toHost = a.receive();
    MeetMessage hostHeard = {};
    decodeMeetMessage(toHost.data(), static_cast<int32_t>(toHost.size()), &hostHeard);
    // Each must have been told the other's port. A detail of 1 gives the host the leading role, 0
    // makes the joiner follow.
    return joined.type == MEET_PEER && hostHeard.type == MEET_PEER && joined.port == a.port && hostHeard.port == b.port &&
           hostHeard.detail == 1 && joined.detail == 0;
}

TEST(MeetServer, twoCopiesMeetByCodeAndTheRelayCarriesTheirDatagramsUnchanged) {
    RunningServer server;
    ASSERT_TRUE(server.ok);
    Copy a, b, stranger;
    ASSERT_TRUE(pairCopies(server, a, b));
    std::vector<uint8_t> state = statePacket(619, 0x5A), ping = {3, 1, 2, 3, 4};
    a.sendTo(server.udpPort, state.data(), static_cast<int32_t>(state.size()));
    EXPECT_EQ(b.receive(), state);
    b.sendTo(server.udpPort, ping.data(), 5);
    EXPECT_EQ(a.receive(), ping);
    // A forged member: game bytes from anyone else reach nobody.
    stranger.sendTo(server.udpPort, state.data(), static_cast<int32_t>(state.size()));
    // Silence costs the full wait, hence 200 ms here and not the 2 seconds allowed where an answer
    // is due.
    EXPECT_TRUE(a.receive(200).empty());
    EXPECT_TRUE(b.receive(200).empty());
    server.stop();
    EXPECT_EQ(meetCounters.dropped[DROP_STRANGER], 1u);
}

TEST(MeetServer, anIpv6CopyMeetsAnIpv4CopyOnTheOneSocket) {
    RunningServer server;
    ASSERT_TRUE(server.ok);
    int six = socket(AF_INET6, SOCK_DGRAM, 0);
    sockaddr_in6 local = {};
    local.sin6_family = AF_INET6;
    local.sin6_addr = in6addr_loopback;
    // A machine without an IPv6 loopback address can't bind here, and the test is skipped rather
    // than failed.
    if (six < 0 || bind(six, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) GTEST_SKIP() << "no IPv6 loopback";
    Copy four;
    MeetMessage room = four.ask(server.udpPort, MEET_HOST);
    ASSERT_EQ(room.type, MEET_ROOM);
    EXPECT_EQ(room.addressKind, MEET_ADDRESS_IPV4);
    // Keeps the family and the loopback address of local and changes just the port, so the
    // datagrams go to the server over IPv6.
    sockaddr_in6 to = local;
    to.sin6_port = htons(server.udpPort);
    MeetMessage m = {};
    m.type = MEET_JOIN;
    std::memcpy(m.code, room.code, MEET_CODE_CHARS);
    MeetMessage answer = {};
    // The same two rounds as Copy::ask(), written out because Copy speaks IPv4: the first reply is
    // the challenge, the second the peer.
    for (int32_t round = 0; round < 2; ++round) {
        uint8_t bytes[MEET_DATAGRAM_BYTES];
        encodeMeetMessage(m, bytes);
        sendto(six, bytes, sizeof bytes, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        pollfd p = {six, POLLIN, 0};
        ASSERT_EQ(poll(&p, 1, 2000), 1);
        uint8_t reply[2048];
        ssize_t got = recv(six, reply, sizeof reply, 0);
        ASSERT_TRUE(decodeMeetMessage(reply, static_cast<int32_t>(got), &answer));
        m.cookie = answer.cookie;
    }
    EXPECT_EQ(answer.type, MEET_PEER);
    EXPECT_EQ(answer.addressKind, MEET_ADDRESS_IPV4);
    EXPECT_EQ(answer.port, four.port);
    // The host's notice of the join was waiting in its socket; it must name the joiner by its IPv6
    // address.
    std::vector<uint8_t> toHost = four.receive();
    MeetMessage hostHeard = {};
    ASSERT_TRUE(decodeMeetMessage(toHost.data(), static_cast<int32_t>(toHost.size()), &hostHeard));
    EXPECT_EQ(hostHeard.addressKind, MEET_ADDRESS_IPV6);
    // All 16 bytes are compared, so an address cut short on its way would show.
    EXPECT_EQ(0, std::memcmp(hostHeard.address, &in6addr_loopback, 16));
    std::vector<uint8_t> state = statePacket(80, 0x66);
    // Arrives at the server over IPv4 and has to leave over IPv6 with its 80 bytes unchanged.
    four.sendTo(server.udpPort, state.data(), 80);
    pollfd p = {six, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 2000), 1);
    uint8_t relayed[2048];
    EXPECT_EQ(recv(six, relayed, sizeof relayed, 0), 80);
    EXPECT_EQ(0, std::memcmp(relayed, state.data(), 80));
    close(six);
}

TEST(MeetServer, aPagePlaysADesktopCopyAsTheSameBytes) {
    RunningServer server;
    ASSERT_TRUE(server.ok);
    PageClient page(server.pagePort);
    ASSERT_TRUE(page.connected);
    ASSERT_TRUE(page.upgrade());
    MeetMessage room = page.ask(MEET_HOST);
    ASSERT_EQ(room.type, MEET_ROOM);
    Copy desktop;
    MeetMessage joined = desktop.ask(server.udpPort, MEET_JOIN, room.code);
    EXPECT_EQ(joined.type, MEET_PEER);
    EXPECT_EQ(joined.addressKind, MEET_ADDRESS_NONE) << "a page is reached only through the server";
    // Takes the page's notice of the join off the stream, so that the next message it receives is
    // the relayed one.
    auto [opcode, peer] = page.receive();
    MeetMessage pageHeard = {};
    ASSERT_TRUE(decodeMeetMessage(peer.data(), static_cast<int32_t>(peer.size()), &pageHeard));
    EXPECT_EQ(pageHeard.type, MEET_PEER);
    EXPECT_EQ(pageHeard.detail, 1);

    // 300 bytes need the two-byte length in the server's frame, while 44 fit the short form in the
    // page's, so both forms are used.
    std::vector<uint8_t> fromDesktop = statePacket(300, 0x11), fromPage = statePacket(44, 0x22);
    desktop.sendTo(server.udpPort, fromDesktop.data(), static_cast<int32_t>(fromDesktop.size()));
    auto [kind, payload] = page.receive();
    // Opcode 2 is a binary message: the payload is the datagram itself with nothing added.
    EXPECT_EQ(kind, 0x2);
    EXPECT_EQ(payload, fromDesktop);
    page.sendMessage(fromPage.data(), static_cast<int32_t>(fromPage.size()));
    EXPECT_EQ(desktop.receive(), fromPage);
    // A ping frame is answered with a pong of the same bytes.
    page.sendMessage(fromPage.data(), 4, 0x89);
    auto [pong, echoed] = page.receive();
    EXPECT_EQ(pong, 0xA);
    EXPECT_EQ(echoed, std::vector<uint8_t>(fromPage.begin(), fromPage.begin() + 4));
}

TEST(MeetServer, aFloodOfHostileDatagramsLeavesAPlayingRoomAlone) {
    RunningServer server;
    ASSERT_TRUE(server.ok);
    Copy a, b, flooder;
    ASSERT_TRUE(pairCopies(server, a, b));
    // Junk of every kind: random lengths and bytes, meet datagrams with bad
    // fields or forged cookies, and game bytes naming the room's members. It
    // all fits the server's receive buffer, so whatever is lost is the server's doing.
    uint32_t seed = 12345;
    std::vector<uint8_t> junk(600);
    for (int32_t i = 0; i < 5000; ++i) {
        for (uint8_t& byte : junk) {
            seed = seed * 1103515245u + 12345u;
            // Takes bits 16 to 23, since the low bits of such a generator repeat after a short
            // cycle.
            byte = static_cast<uint8_t>(seed >> 16);
        }
        int32_t length = static_cast<int32_t>(seed % 600);
        // Every third datagram gets the magic and the right length, so it gets past those two
        // checks and its random fields are looked at.
        if (i % 3 == 0) {
            std::memcpy(junk.data(), MEET_MAGIC, 4);
            length = MEET_DATAGRAM_BYTES;
        }
        flooder.sendTo(server.udpPort, junk.data(), length);
        // Sends at i = 0, 1000, 2000, 3000 and 4000, marked 0 to 4, in the midst of the flood.
        if (i % 1000 == 0) {
            std::vector<uint8_t> state = statePacket(60, static_cast<uint8_t>(i / 1000));
            a.sendTo(server.udpPort, state.data(), 60);
        }
    }
    std::vector<uint8_t> last = statePacket(60, 0xEE);
    a.sendTo(server.udpPort, last.data(), 60);
    int32_t heard = 0;
    // Ends at the last packet, or after 2 seconds of silence if it was lost.
    for (std::vector<uint8_t> got = b.receive(); !got.empty(); got = b.receive()) {
        ++heard;
        if (got == last) break;
    }
    // The five sent during the flood and the last one.
    EXPECT_EQ(heard, 6) << "every datagram of the room gets through the flood";
    // The flooder heard nothing larger than it sent, and little at all.
    int32_t replies = 0;
    for (std::vector<uint8_t> got = flooder.receive(100); !got.empty(); got = flooder.receive(100)) {
        EXPECT_EQ(got.size(), static_cast<size_t>(MEET_DATAGRAM_BYTES));
        ++replies;
    }
    // The burst for one address, plus 20 for what the rate gives back while the flood runs.
    EXPECT_LE(replies, 2 * MeetLimits().requestsPerSecond + 20);
    server.stop();
    // At least 4901 of the 5000 junk datagrams must show up under one of these three reasons;
    // stop() comes first so that the counts are final.
    EXPECT_GT(meetCounters.dropped[DROP_STRANGER] + meetCounters.dropped[DROP_MALFORMED] + meetCounters.dropped[DROP_RATE],
              4900u);
}

TEST(MeetServer, aPageThatBreaksTheFramingIsClosed) {
    RunningServer server;
    ASSERT_TRUE(server.ok);
    // The first byte holds the opcode, the second the mask bit and the length. FE announces a
    // masked two-byte length, here 0B B8 or 3000; FF announces the eight-byte form; 02 lacks the
    // mask bit; 81 is a text message. The oversized frame sends no payload, so its header alone
    // must be enough to close the stream.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"oversized frame", std::string("\x82\xFE\x0B\xB8", 4) + std::string(4, 'm')},  // 3000 bytes announced
        {"eight-byte length", std::string("\x82\xFF", 2) + std::string(8, '\x7F')},
        {"unmasked frame", std::string("\x82\x02hi", 4)},
        {"text frame", std::string("\x81\x82", 2) + std::string(6, 'x')},
    };
    for (const Case& c : cases) {
        PageClient page(server.pagePort);
        // The upgrade must succeed first, so that the closing is owed to the frame. Each case
        // needs a new page because the last one's stream is gone.
        ASSERT_TRUE(page.upgrade()) << c.what;
        page.write(c.bytes);
        EXPECT_TRUE(page.closedByServer(2000)) << c.what;
    }
    // A plain request without the upgrade headers gets an HTTP answer before the stream is closed,
    // so the reply is read before the end is looked for.
    PageClient notWebSocket(server.pagePort);
    notWebSocket.write("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(notWebSocket.read(2000).rfind("HTTP/1.1 400", 0), 0u);
    EXPECT_TRUE(notWebSocket.closedByServer(2000));
}

TEST(MeetServer, withARequiredSiteOnlyItsPagesUpgrade) {
    // The required origin is kept for the whole process, so the destructor sets it again even when
    // an ASSERT leaves early. Declared before the server, it is set before the server starts and
    // changed again only after the server's thread has ended.
    struct Site {
        Site() { ok = pageRequireOrigin("https://zor.example"); }
        ~Site() { pageRequireOrigin(""); }
        bool ok;
    } site;
    ASSERT_TRUE(site.ok);
    RunningServer server;
    ASSERT_TRUE(server.ok);
    PageClient stranger(server.pagePort);
    stranger.write("GET / HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nOrigin: https://x.example\r\n"
                   "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
    EXPECT_EQ(stranger.read(2000).rfind("HTTP/1.1 400", 0), 0u);
    EXPECT_TRUE(stranger.closedByServer(2000));
    // The same request as the stranger's but for the Origin header, so that header alone decides
    // between 400 and 101.
    PageClient own(server.pagePort);
    own.write("GET / HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nOrigin: https://zor.example\r\n"
              "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
    EXPECT_EQ(own.read(2000).rfind("HTTP/1.1 101", 0), 0u);
}

TEST(MeetServer, slowPagesAreDroppedOrClosedWithoutHoldingUpOthers) {
    MeetOptions options = RunningServer::withFreePorts();
    // Raised so that the room's line budget doesn't drop the feed before it reaches the page's own
    // backlog.
    options.limits.maxRoomBitsPerSecond = 50000000;
    RunningServer server(options);
    ASSERT_TRUE(server.ok);
    // One that never finishes its upgrade, one byte at a time.
    PageClient dawdler(server.pagePort);
    // Stops in the middle of the request line, so the time limit for the upgrade is what has to
    // end it.
    dawdler.write("GET / HT");
    // One that upgrades, hosts and then never reads, with a small window.
    PageClient sleeper(server.pagePort, 4096);
    ASSERT_TRUE(sleeper.upgrade());
    MeetMessage room = sleeper.ask(MEET_HOST, nullptr, 50000000);  // a line fast enough to outrun it
    ASSERT_EQ(room.type, MEET_ROOM);
    Copy feeder, a, b;
    MeetMessage joined = feeder.ask(server.udpPort, MEET_JOIN, room.code);
    ASSERT_EQ(joined.type, MEET_PEER);
    std::vector<uint8_t> state = statePacket(1400, 0x33);
    // 3000 datagrams of 1400 bytes are 4.2 million bytes, far more than the page's 4096-byte
    // receive buffer takes in, so the output piles up in the server.
    for (int32_t i = 0; i < 3000; ++i) feeder.sendTo(server.udpPort, state.data(), 1400);
    // Meanwhile another room plays on.
    ASSERT_TRUE(pairCopies(server, a, b));
    std::vector<uint8_t> small = statePacket(40, 0x44);
    a.sendTo(server.udpPort, small.data(), 40);
    // Must arrive within the usual 2 seconds although the sleeper's output is stuck: a blocking
    // write to that page would hold this room up too.
    EXPECT_EQ(b.receive(), small);
    EXPECT_TRUE(dawdler.closedByServer(static_cast<int32_t>(PAGE_UPGRADE_MS) + 2000));
    // The sleeper, which reads nothing, is closed once its output has not moved for the stall time.
    std::this_thread::sleep_for(std::chrono::milliseconds(PAGE_STALL_MS - PAGE_UPGRADE_MS + 1500));
    // Waiting for the dawdler has already used up about PAGE_UPGRADE_MS, so the sleep adds the
    // rest of PAGE_STALL_MS and 1.5 seconds to spare.
    server.stop();
    EXPECT_GT(meetCounters.dropped[DROP_PAGE_BACKLOG], 0u);
    // The dawdler for its unfinished upgrade and the sleeper for its stalled output.
    EXPECT_EQ(meetCounters.pagesTimedOut, 2u);
}

}  // namespace
